// libFuzzer target for the .log reader and writer: any bytes must read without
// a crash, a hang or a sanitizer report, and what reads must behave consistently.
#include "log/log_reader.h"
#include "log/log_table.h"
#include "log/log_writer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

bool SameTable(const std::optional<orvex::LogTable>& a, const std::optional<orvex::LogTable>& b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

// Whether the file format holds `text` exactly: the reader turns U+0008 into
// LF, and in a text holding U+0008 also U+0009 into CR and U+0001 into U+0000,
// while the writer substitutes only texts with a line break.
bool HasExactForm(const QString& text) {
  if (text.contains(u'\b')) return false;
  if (text.contains(u'\n')) return !text.contains(u'\t') && !text.contains(u'\x01');
  return !text.contains(u'\r');
}

// The input's bytes as UTF-16 code units, cut into the eleven cells of row 1
// at every '|'.
orvex::LogTable TableOfTexts(QByteArrayView bytes) {
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  std::vector<QString> cells;
  for (const QStringView cell : QStringView(text).split(u'|')) {
    if (cells.size() == orvex::LogTable::kLogColumns) break;
    cells.push_back(cell.toString());
  }
  orvex::LogTable table = orvex::LogTable::NewLog();
  table.setRow(1, cells);
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const std::optional<orvex::LogTable> whole = orvex::ParseLog(bytes);

  // Read in two pieces, cut where the first byte says: the same table.
  if (size > 0) {
    const auto cut = qsizetype(std::size_t(data[0]) * size / 256);
    orvex::LogReader reader;
    reader.feed(bytes.first(cut));
    reader.feed(bytes.sliced(cut));
    if (!SameTable(whole, reader.finish())) std::abort();

    // Cut at line breaks into parts of a few bytes, as a file is read on
    // several threads, and put together again: the same table.
    const auto partBytes = qsizetype(1 + data[size / 2] % 48);
    if (!SameTable(whole, orvex::ParseLogInParts(bytes, partBytes, 1))) std::abort();
  }

  // Every table read from a file writes and reads back exactly: every text
  // the reader gives has an exact form in the file.
  if (whole) {
    const QByteArray written = orvex::EncodeLog(*whole);
    const std::optional<orvex::LogTable> back = orvex::ParseLog(written);
    if (!SameTable(whole, back)) std::abort();
    if (orvex::EncodeLog(*back) != written) std::abort();
  }

  // Any texts: those with an exact form come back exactly, the others as the
  // reader gives them, and one save and reload settles the table.
  const orvex::LogTable texts = TableOfTexts(bytes);
  const std::optional<orvex::LogTable> once = orvex::ParseLog(orvex::EncodeLog(texts));
  if (!once) std::abort();
  for (int column = 0; column < texts.columnCount(); ++column) {
    const QString text = texts.cell(column, 1);
    if (HasExactForm(text) && once->cell(column, 1) != text) std::abort();
  }
  const std::optional<orvex::LogTable> twice = orvex::ParseLog(orvex::EncodeLog(*once));
  if (!SameTable(once, twice)) std::abort();
  return 0;
}
