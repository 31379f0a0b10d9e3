#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace orvex {

// A failed SQLite call: SQLite's own message and its primary result code
// (SQLITE_FULL, SQLITE_CORRUPT, ...), so that callers can tell a full disk
// from a damaged file.
class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }
  // The primary result code, without the extended bits.
  int primaryCode() const { return code_ & 0xFF; }
  // True for a file that is not a database or whose pages do not hold together.
  bool isDamage() const;

 private:
  int code_;
};

// One prepared statement. Binds count from 1, columns from 0 (as SQLite does).
// Reset before each use by bind-and-step callers.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  SqliteStatement& bind(int index, std::int64_t value);
  SqliteStatement& bindNull(int index);
  SqliteStatement& bind(int index, std::span<const std::uint8_t> blob);
  SqliteStatement& bind(int index, const QString& text);
  SqliteStatement& bind(int index, const QByteArray& utf8);

  // True while a row is there; false when done.
  bool step();
  // Runs a statement that returns no rows, then resets it.
  void run();
  void reset();

  std::int64_t int64(int column) const;
  bool isNull(int column) const;
  // The text of a column exactly as stored (UTF-8), a leading U+FEFF kept.
  QString text(int column) const;
  // The UTF-8 bytes of a text column, valid until the next step or reset.
  QByteArrayView utf8(int column) const;
  std::span<const std::uint8_t> blob(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// One connection to a database file. Not shared between threads.
class SqliteConnection {
 public:
  // Opens (creating when `create`) the file. Throws SqliteError.
  SqliteConnection(const QString& path, bool create);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  sqlite3* handle() const { return db_; }
  // Runs one or more statements that return no rows. Throws SqliteError.
  void exec(const char* sql);
  // The first column of the first row of `sql` as an integer, 0 without a row.
  std::int64_t queryInt(const char* sql);
  // The first column of the first row as text, empty without a row.
  QString queryText(const char* sql);
  std::int64_t lastInsertRowId() const;

  // Throws the connection's last error with `code`.
  [[noreturn]] void fail(int code) const;

 private:
  sqlite3* db_ = nullptr;
};

// RAII transaction: BEGIN IMMEDIATE on construction, ROLLBACK unless committed.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteConnection& db);
  ~SqliteTransaction();
  void commit();

 private:
  SqliteConnection& db_;
  bool open_ = true;
};

}  // namespace orvex
