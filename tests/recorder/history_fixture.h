#pragma once

#include "recorder/history_database.h"
#include "recorder/records.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace orvex::test {

// A folder of its own for each test's database files.
struct HistoryFolder {
  QTemporaryDir dir;
  QString path(const QString& name = QStringLiteral("history.sqlite3")) const {
    return dir.filePath(name);
  }
};

// A frame with recognisable bytes.
inline RecordedFrame FrameAt(std::int64_t utcMs, std::uint8_t seed, std::uint16_t flags = 0x1FF) {
  RecordedFrame frame;
  frame.receivedUtcMs = utcMs;
  frame.flags = flags;
  for (std::size_t i = 0; i < frame.bytes.size(); ++i) {
    frame.bytes[i] = static_cast<std::uint8_t>(seed + i);
  }
  return frame;
}

inline RecordedLogRow RowAt(std::int64_t tickUtcMs, int rowIndex, const QString& mark) {
  RecordedLogRow row;
  row.tickUtcMs = tickUtcMs;
  row.rowIndex = rowIndex;
  row.dataAgeMs = 400;
  for (std::size_t column = 0; column < row.cells.size(); ++column) {
    row.cells[column] = mark + QString::number(column);
  }
  return row;
}

// A second, plain connection to a database file, as a user's tool would open it.
class PlainConnection {
 public:
  explicit PlainConnection(const QString& path) {
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
  }
  ~PlainConnection() { sqlite3_close(db_); }
  PlainConnection(const PlainConnection&) = delete;
  PlainConnection& operator=(const PlainConnection&) = delete;

  // The first column of the first row as text; the error text when it fails.
  std::string text(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      return std::string("error: ") + sqlite3_errmsg(db_);
    }
    std::string result;
    const int code = sqlite3_step(statement);
    if (code == SQLITE_ROW) {
      const auto* value = sqlite3_column_text(statement, 0);
      result = value ? reinterpret_cast<const char*>(value) : "";
    } else if (code != SQLITE_DONE) {
      result = std::string("error: ") + sqlite3_errmsg(db_);
    }
    sqlite3_finalize(statement);
    return result;
  }
  std::int64_t number(const std::string& sql) { return std::stoll("0" + text(sql)); }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace orvex::test
