#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <variant>
#include <vector>

namespace orvex {

// What the recorder keeps, as plain values that the GUI thread hands over and
// the recorder's worker writes. Times are UTC milliseconds since the epoch.

inline constexpr std::size_t kRecordedFrameSize = 18;
inline constexpr std::size_t kRecordedLogColumns = 11;

// One whole frame exactly as it was received and taken in: its bytes, its
// receive time, and the enable flags and parity it was computed with. Together
// with the frame context in effect it is enough to compute the frame again.
struct RecordedFrame {
  std::array<std::uint8_t, kRecordedFrameSize> bytes{};
  std::int64_t receivedUtcMs = 0;
  // Bits 0 to 8: the enable flag of each channel in channel order; bit 9: the
  // parity the frame was computed with.
  std::uint16_t flags = 0;

  static constexpr std::uint16_t kParityBit = 1u << 9;
};

// What a frame's computation read besides its bytes and flags: the offset
// texts of the two thermometers and the number conventions of the locale.
// Recorded once per change; every later frame refers to it.
struct FrameContext {
  QString temperature1Offset;
  QString temperature2Offset;
  QString locale;  // the locale's name, such as "de_DE"
  QString decimalPoint;
  QString negativeSign;
  QString positiveSign;

  bool operator==(const FrameContext&) const = default;
};

// One row the log tick wrote: its cells as they stood, the row index it wrote
// (LoggedRows), the tick time and the age of the newest frame behind it
// (none when no frame had come since the program started).
struct RecordedLogRow {
  std::int64_t tickUtcMs = 0;
  std::int32_t rowIndex = 0;
  std::optional<std::int64_t> dataAgeMs;
  std::array<QString, kRecordedLogColumns> cells;
};

enum class RecordedEventKind {
  LinkUp,
  LinkDown,    // detail: the reason
  StaleStart,  // detail: the stale time in effect
  StaleEnd,
  LogCleared,
  LogOpened,  // detail: the file name
  LogSaved,   // detail: the file name
  Alarm,      // detail: what was raised, the value and the limit
};

// The kind's stored text, such as "link down".
QString RecordedEventKindText(RecordedEventKind kind);

struct RecordedEvent {
  std::int64_t utcMs = 0;
  RecordedEventKind kind = RecordedEventKind::LinkUp;
  QString detail;
};

using RecorderItem = std::variant<RecordedFrame, FrameContext, RecordedLogRow, RecordedEvent>;

// The end of an earlier run that did not close normally and left log rows.
struct UncleanRun {
  std::int64_t runId = 0;
  std::int64_t rows = 0;  // rows its log had taken in, counting those it had restored
  std::int64_t firstTickUtcMs = 0;
  std::int64_t lastTickUtcMs = 0;
};

// Decodes UTF-8 keeping a leading U+FEFF, which QString::fromUtf8 would take
// for a byte-order mark and drop.
QString TextFromUtf8(QByteArrayView utf8);

// How to build a run's log table again: the changes it made to the table, in
// their order, from the table of a fresh start. The cells of the ticks are kept
// as UTF-8 in one buffer, so that a million rows come back without a million
// allocations.
struct LogReplay {
  struct Step {
    enum class Kind { Tick, Clear, Open };
    Kind kind = Kind::Tick;
    QString fileName;         // Open
    std::size_t cellsAt = 0;  // Tick: where its cells begin in `cellBytes`
  };
  using Cells = std::array<QByteArrayView, kRecordedLogColumns>;

  std::int64_t runId = 0;
  std::vector<Step> steps;
  // Per tick, each cell's byte count (4 bytes, native order) and its UTF-8 text.
  QByteArray cellBytes;

  // Appends a tick whose cells `cellText(column)` gives as UTF-8.
  template <typename CellText>
  void addTick(CellText cellText) {
    steps.push_back({Step::Kind::Tick, {}, std::size_t(cellBytes.size())});
    for (std::size_t column = 0; column < kRecordedLogColumns; ++column) {
      const QByteArrayView text = cellText(int(column));
      const auto size = std::uint32_t(text.size());
      cellBytes.append(reinterpret_cast<const char*>(&size), sizeof size);
      cellBytes.append(text);
    }
  }
  Cells cells(const Step& step) const;
  std::array<QString, kRecordedLogColumns> cellTexts(const Step& step) const;
};

}  // namespace orvex
