/*
 * Stores a log as one encoded record per row in a CellStore, together with per-column widths. It
 * also builds the default log, whose row 0 holds the Date, Time and channel headers. Rows outside
 * the table read as empty and writes to them are ignored. nextStoredRow lets writers and
 * operator== skip whole unallocated blocks of rows.
 */
#include "log/log_table.h"

#include "core/channels.h"

#include <array>

namespace orvex {

namespace {

// "Date", "Time", then one column per channel.
static_assert(LogTable::kLogColumns == 2 + kChannelCount);
// Each channel's header goes to the slot given by IndexOf, so the order of kChannels does not
// matter.
const std::array<QString, LogTable::kLogColumns> kHeaders = [] {
  std::array<QString, LogTable::kLogColumns> headers;
  headers[0] = QStringLiteral("Date");
  headers[1] = QStringLiteral("Time");
  for (const ChannelInfo& channel : kChannels) {
    headers[2 + IndexOf(channel.id)] = channel.logHeader.toString();
  }
  return headers;
}();

constexpr std::array<int, LogTable::kLogColumns> kWidths = {111, 112, 104, 120, 114, 110,
                                                            109, 106, 104, 103, 110};

}  // namespace

std::span<const QString> LogTable::LogHeaders() { return kHeaders; }

LogTable LogTable::NewLog() {
  LogTable table(kLogColumns, 2);
  for (int column = 0; column < kLogColumns; ++column) {
    table.setColumnWidth(column, kWidths[std::size_t(column)]);
  }
  table.setRow(0, kHeaders);
  return table;
}

// A table always has at least one column and one row: LogTable(0, 0) has 1 of each.
LogTable::LogTable(int columnCount, int rowCount)
    : widths_(std::size_t(std::max(columnCount, 1)), kDefaultColumnWidth),
      rowCount_(std::max(rowCount, 1)) {}

LogTable::LogTable(const LogShape& shape)
    : widths_(shape.columnWidths), rowCount_(std::max(shape.rowCount, 1)) {
  if (widths_.empty()) widths_.push_back(kDefaultColumnWidth);
}

RowRecord LogTable::row(int row) const {
  if (row < 0 || row >= rowCount_) return RowRecord();
  return store_.record(row);
}

QByteArrayView LogTable::cellUtf8(int column, int row) const {
  if (column < 0 || column >= columnCount()) return {};
  return this->row(row).cell(column);
}

QString LogTable::cell(int column, int row) const { return CellText(cellUtf8(column, row)); }

// Cells beyond the column count are dropped; scratch_ is reused for every encoding.
void LogTable::setRow(int row, std::span<const QString> cells) {
  if (row < 0 || row >= rowCount_) return;
  RowRecord::Encode(cells.first(std::min(cells.size(), widths_.size())), scratch_);
  store_.setRecord(row, QByteArrayView(scratch_.data(), qsizetype(scratch_.size())));
}

void LogTable::setRowRecord(int row, QByteArrayView record) {
  if (row < 0 || row >= rowCount_) return;
  store_.setRecord(row, record);
}

// Returns the first row at or after `row` in an allocated block, or rowCount_ when there is none.
// A row in an unallocated block jumps to the start of the next block: kRowsPerBlock + 5 moves to 2
// * kRowsPerBlock.
int LogTable::nextStoredRow(int row) const {
  row = std::max(row, 0);
  const int limit = std::min(rowCount_, store_.rowLimit());
  while (row < limit && !store_.blockAllocated(row)) {
    row = (row / CellStore::kRowsPerBlock + 1) * CellStore::kRowsPerBlock;
  }
  return row < limit ? row : rowCount_;
}

// Rows are compared from the first row either table stores, and at each block boundary the loop
// jumps to the next block either table has allocated.
bool LogTable::operator==(const LogTable& other) const {
  if (rowCount_ != other.rowCount_ || widths_ != other.widths_) return false;
  for (int r = std::min(nextStoredRow(0), other.nextStoredRow(0)); r < rowCount_; ++r) {
    if (row(r).bytes() != other.row(r).bytes()) return false;
    if (r + 1 < rowCount_ && (r + 1) % CellStore::kRowsPerBlock == 0) {
      r = std::min(nextStoredRow(r + 1), other.nextStoredRow(r + 1)) - 1;
    }
  }
  return true;
}

}  // namespace orvex
