#pragma once

#include "log/log_table.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvex {

// The measurement log behind the table `Log`: the LogTable, the tick and
// "Clear log" rules, and the LoggedRows counter. Owned by the main window.
//
// As a model it shows table row 0, the header row, as the horizontal header and
// table rows 1 and up as its rows: view row v is table row v + 1. GUI thread only.
class MeasurementLog : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Date, time and the nine read-outs (or "Disabled"), in column order.
  using TickCells = std::array<QString, LogTable::kLogColumns>;

  explicit MeasurementLog(QObject* parent = nullptr);

  static QFont DataFont();
  static QFont HeaderFont();
  static QColor HeaderColor();

  const LogTable& table() const { return table_; }
  // A copy of the table as it is now, for work on another thread while ticks
  // go on (LogTable: a copy shares the texts).
  LogTable snapshot() const { return table_; }
  // Ticks since the start or the last "Clear log"; a file load leaves it alone.
  int loggedRows() const { return loggedRows_; }

  // One tick: the row goes into the table's trailing empty row, then a new
  // empty row is appended. When the last row is the header row or holds texts
  // (a loaded file without the trailing empty row), an empty row is appended
  // first, so a tick never overwrites earlier rows. Cells beyond the column
  // count are dropped; columns beyond the eleven stay empty.
  void LogTick(const TickCells& cells);

  // "Clear log": the header row and one empty row remain; LoggedRows is 0.
  void Clear();

  // Replaces the table (a loaded file); LoggedRows keeps its value.
  void replaceTable(LogTable table);

  // While a file loads on a worker: ticks go on into the shown table and are
  // also kept, so that finishLoad() appends them after the loaded rows.
  void beginLoad();
  void finishLoad(LogTable loaded);
  void abortLoad();
  bool loading() const { return loading_; }

  // A width the user gave a column in the view; saved with the table.
  void setColumnWidth(int column, int width);

  // Whether rows were logged since the table was last saved or loaded. After
  // "Clear log" the table holds none.
  bool hasUnsavedRows() const { return revision_ > savedRevision_; }
  // Counts the rows logged so far; a save of a snapshot taken at revision r
  // holds the rows logged up to then.
  std::uint64_t revision() const { return revision_; }
  // A snapshot taken at `revision` was saved.
  void markSaved(std::uint64_t revision);

  // Ticks taken back from a record of the log (a restore after a crash): the
  // same rule and LoggedRows count as LogTick, one model reset for them all.
  // `next` fills the cells of the next tick as UTF-8 and returns false when
  // there is none. Announces no tick (tickLogged); the rows count as not yet
  // saved.
  using Utf8Cells = std::array<QByteArrayView, LogTable::kLogColumns>;
  void ReplayTicks(const std::function<bool(Utf8Cells&)>& next);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 Q_SIGNALS:
  // hasUnsavedRows() changed.
  void unsavedRowsChanged(bool unsaved);
  // A tick wrote `cells` as row loggedRows().
  void tickLogged(const orvex::MeasurementLog::TickCells& cells);
  void logCleared();
  // A file's table replaced the log's (finishLoad), or the load was given up.
  void loadFinished();
  void loadAbandoned();

 private:
  void setSavedRevision(std::uint64_t revision);

  void appendRow();
  void writeTickRow(const TickCells& cells);

  LogTable table_;
  int loggedRows_ = 0;
  bool loading_ = false;
  std::vector<TickCells> ticksDuringLoad_;
  std::uint64_t revision_ = 0;
  std::uint64_t savedRevision_ = 0;
  std::uint64_t loadRevision_ = 0;  // when the load under way began
  QFont dataFont_;
  QFont headerFont_;
};

}  // namespace orvex
