/*
 * Keeps the log's LogTable and shows it to a view with table row 0 as the horizontal header, so
 * each view row is one table row further down. Ticks, replayed ticks and ticks kept during a load
 * all follow one rule: write into the trailing empty row, appending one first when the last row is
 * the header or holds text, then append a fresh empty row. revision_ rises with each logged row
 * and savedRevision_ marks how far a save reached; unsavedRowsChanged fires when the comparison
 * between them flips. beginLoad comes before finishLoad or abortLoad, so ticks taken meanwhile are
 * kept and put back after the loaded rows.
 */
#include "log/measurement_log.h"

#include <algorithm>

namespace orvex {

// The fonts are built once here, so data() and headerData() return the stored copies.
MeasurementLog::MeasurementLog(QObject* parent)
    : QAbstractTableModel(parent),
      table_(LogTable::NewLog()),
      dataFont_(DataFont()),
      headerFont_(HeaderFont()) {}

QFont MeasurementLog::DataFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(16);
  return font;
}

QFont MeasurementLog::HeaderFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(13);
  font.setBold(true);
  return font;
}

QColor MeasurementLog::HeaderColor() { return QColor(0x80, 0x00, 0x00); }

// The new table row's index equals the old table row count, which is view row rowCount() - 1, so
// the insertion is announced at that view row before the table grows.
void MeasurementLog::appendRow() {
  const int viewRow = table_.rowCount() - 1;
  beginInsertRows(QModelIndex(), viewRow, viewRow);
  table_.appendRow();
  endInsertRows();
}

void MeasurementLog::writeTickRow(const TickCells& cells) {
  int row = table_.rowCount() - 1;
  // With table rows 0 to 5 and row 5 filled, row 6 is appended, the tick goes there, and row 7 is
  // appended empty.
  if (row == 0 || !table_.rowIsEmpty(row)) {
    appendRow();
    ++row;
  }
  table_.setRow(row, cells);
  // dataChanged takes view indices, hence row - 1 for table row `row`.
  Q_EMIT dataChanged(index(row - 1, 0), index(row - 1, table_.columnCount() - 1));
  appendRow();
}

void MeasurementLog::LogTick(const TickCells& cells) {
  writeTickRow(cells);
  ++loggedRows_;
  // The cells are copied so that finishLoad can write them after the loaded rows.
  if (loading_) ticksDuringLoad_.push_back(cells);
  // Read before revision_ rises, so the signal fires only on the step from saved to unsaved.
  const bool wasUnsaved = hasUnsavedRows();
  ++revision_;
  if (!wasUnsaved) Q_EMIT unsavedRowsChanged(true);
  Q_EMIT tickLogged(cells);
}

void MeasurementLog::setSavedRevision(std::uint64_t revision) {
  const bool wasUnsaved = hasUnsavedRows();
  // The mark may move down as well as up; the signal fires only when hasUnsavedRows() changes.
  savedRevision_ = revision;
  if (hasUnsavedRows() != wasUnsaved) Q_EMIT unsavedRowsChanged(hasUnsavedRows());
}

void MeasurementLog::markSaved(std::uint64_t revision) {
  // Older marks are ignored and the mark never passes revision_: with the mark at 5 and revision
  // 9, markSaved(7) gives 7, markSaved(12) gives 9, and markSaved(3) does nothing.
  if (revision > savedRevision_) setSavedRevision(std::min(revision, revision_));
}

void MeasurementLog::ReplayTicks(const std::function<bool(Utf8Cells&)>& next) {
  // A single reset covers all replayed rows, so no per-row insert signals are sent; `record` is a
  // buffer reused for each row's encoding.
  beginResetModel();
  Utf8Cells cells;
  std::vector<char> record;
  std::uint64_t replayed = 0;
  while (next(cells)) {
    int row = table_.rowCount() - 1;
    if (row == 0 || !table_.rowIsEmpty(row)) {
      table_.appendRow();
      ++row;
    }
    // As setRow: cells beyond the column count are dropped.
    const auto count = std::min<std::size_t>(cells.size(), std::size_t(table_.columnCount()));
    // With a table of 8 columns, only cells 0 to 7 of the eleven are encoded.
    RowRecord::EncodeUtf8(std::span<const QByteArrayView>(cells).first(count), record);
    table_.setRowRecord(row, QByteArrayView(record.data(), qsizetype(record.size())));
    table_.appendRow();
    ++loggedRows_;
    ++replayed;
  }
  endResetModel();
  // Taken back from the record, not from a file: not saved.
  if (replayed > 0) {
    const bool wasUnsaved = hasUnsavedRows();
    revision_ += replayed;
    if (!wasUnsaved) Q_EMIT unsavedRowsChanged(true);
  }
}

void MeasurementLog::Clear() {
  // A two-row table keeps the column count, the widths and the header row's bytes, and replaces
  // the old table under one reset.
  LogTable cleared(table_.columnCount(), 2);
  for (int column = 0; column < table_.columnCount(); ++column) {
    cleared.setColumnWidth(column, table_.columnWidth(column));
  }
  cleared.setRowRecord(0, table_.row(0).bytes());
  beginResetModel();
  table_ = std::move(cleared);
  endResetModel();
  loggedRows_ = 0;
  ticksDuringLoad_.clear();
  // A load still under way will mark saved only up to this point, and its kept ticks are dropped.
  loadRevision_ = revision_;
  setSavedRevision(revision_);
  ReleaseFreedMemory();
  Q_EMIT logCleared();
}

void MeasurementLog::replaceTable(LogTable table) {
  beginResetModel();
  table_ = std::move(table);
  endResetModel();
  // The new table counts as saved at the current revision.
  setSavedRevision(revision_);
  ReleaseFreedMemory();
}

void MeasurementLog::beginLoad() {
  loading_ = true;
  ticksDuringLoad_.clear();
  // finishLoad marks saved only up to here, so ticks taken during the load stay unsaved.
  loadRevision_ = revision_;
}

void MeasurementLog::finishLoad(LogTable loaded) {
  loading_ = false;
  beginResetModel();
  table_ = std::move(loaded);
  for (const TickCells& cells : ticksDuringLoad_) {
    int row = table_.rowCount() - 1;
    if (row == 0 || !table_.rowIsEmpty(row)) {
      table_.appendRow();
      ++row;
    }
    table_.setRow(row, cells);
    table_.appendRow();
  }
  endResetModel();
  ticksDuringLoad_.clear();
  // The file holds what was loaded; ticks since the load began follow it.
  setSavedRevision(loadRevision_);
  ReleaseFreedMemory();
  Q_EMIT loadFinished();
}

void MeasurementLog::abortLoad() {
  loading_ = false;
  // The shown table already holds the ticks taken during the load, so only the kept copies go.
  ticksDuringLoad_.clear();
  Q_EMIT loadAbandoned();
}

void MeasurementLog::setColumnWidth(int column, int width) {
  // Negative widths and out-of-range columns are ignored.
  if (column >= 0 && column < table_.columnCount() && width >= 0) {
    table_.setColumnWidth(column, width);
  }
}

int MeasurementLog::rowCount(const QModelIndex& parent) const {
  // One row fewer than the table, because row 0 is the header; the model is flat, so valid parents
  // have no children.
  return parent.isValid() ? 0 : table_.rowCount() - 1;
}

int MeasurementLog::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_.columnCount();
}

QVariant MeasurementLog::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
      // LogTable::cell takes the column first, then the row.
      return table_.cell(index.column(), index.row() + 1);
    case Qt::FontRole:
      return dataFont_;
    case Qt::ForegroundRole:
      return QColor(Qt::black);
    default:
      return QVariant();
  }
}

QVariant MeasurementLog::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal)
    return QAbstractTableModel::headerData(section, orientation, role);
  switch (role) {
    case Qt::DisplayRole:
      return table_.cell(section, 0);
    case Qt::FontRole:
      return headerFont_;
    case Qt::ForegroundRole:
      return HeaderColor();
    default:
      return QVariant();
  }
}

Qt::ItemFlags MeasurementLog::flags(const QModelIndex& index) const {
  // Cells can be selected but not edited.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace orvex
