/*
 * Wraps the SQLite C interface in small classes that throw SqliteError on any failure, with
 * SQLite's extended result code and message. A statement is prepared once, then bound, stepped row
 * by row and reset for reuse. The connection opens the file and runs plain SQL and single-value
 * queries. A transaction begins on construction and rolls back on destruction unless commit() ran.
 */
#include "sqlite_connection.h"

#include "recorder/records.h"

#include <sqlite3.h>

namespace orvex {

namespace {

[[noreturn]] void Throw(sqlite3* db, int code) {
  // With a connection, its extended code and message describe the last failure and `code` is not
  // used; without one only the code's generic text exists.
  const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  throw SqliteError(db ? sqlite3_extended_errcode(db) : code, message ? message : "SQLite error");
}

}  // namespace

bool SqliteError::isDamage() const {
  return primaryCode() == SQLITE_CORRUPT || primaryCode() == SQLITE_NOTADB;
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : db_(db) {
  // Length -1 reads the SQL up to its NUL. On failure the constructor throws, so the destructor
  // never finalizes.
  const int code = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
  if (code != SQLITE_OK) Throw(db, code);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
  const int code = sqlite3_bind_int64(statement_, index, value);
  if (code != SQLITE_OK) Throw(db_, code);
  return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
  const int code = sqlite3_bind_null(statement_, index);
  if (code != SQLITE_OK) Throw(db_, code);
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::span<const std::uint8_t> blob) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the span may go away right after binding.
  const int code = sqlite3_bind_blob(statement_, index, blob.data(), static_cast<int>(blob.size()),
                                     SQLITE_TRANSIENT);
  if (code != SQLITE_OK) Throw(db_, code);
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const QString& text) {
  // The UTF-8 bytes are a temporary that dies after this call, which the copying text bind allows.
  return bind(index, text.toUtf8());
}

SqliteStatement& SqliteStatement::bind(int index, const QByteArray& utf8) {
  const int code = sqlite3_bind_text(statement_, index, utf8.constData(),
                                     static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  if (code != SQLITE_OK) Throw(db_, code);
  return *this;
}

bool SqliteStatement::step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  sqlite3_reset(statement_);
  Throw(db_, code);
}

void SqliteStatement::run() {
  while (step()) {
  }
  reset();
}

void SqliteStatement::reset() {
  sqlite3_reset(statement_);
  // Clearing sets every parameter to NULL, so a parameter left unbound on the next use is NULL,
  // not the previous value.
  sqlite3_clear_bindings(statement_);
}

std::int64_t SqliteStatement::int64(int column) const {
  return sqlite3_column_int64(statement_, column);
}

bool SqliteStatement::isNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

QString SqliteStatement::text(int column) const { return TextFromUtf8(utf8(column)); }

QByteArrayView SqliteStatement::utf8(int column) const {
  // The text is fetched before its length, so the count is of the UTF-8 form; the view lasts only
  // until the next step or reset.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  const int size = sqlite3_column_bytes(statement_, column);
  if (!bytes) return {};
  return {bytes, qsizetype(size)};
}

std::span<const std::uint8_t> SqliteStatement::blob(int column) const {
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
  const int size = sqlite3_column_bytes(statement_, column);
  // A zero-length blob also comes back as a null pointer, giving an empty span like NULL.
  if (!bytes) return {};
  return {bytes, static_cast<std::size_t>(size)};
}

SqliteConnection::SqliteConnection(const QString& path, bool create) {
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) |
                    SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  const int code = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
  if (code != SQLITE_OK) {
    // The message is taken before sqlite3_close frees the handle that holds it.
    const SqliteError error(code, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    sqlite3_close(db_);
    db_ = nullptr;
    throw error;
  }
  // Another connection (a reader such as the sqlite3 shell) may hold a lock briefly.
  sqlite3_busy_timeout(db_, 2000);
}

// close_v2 defers closing until statements still alive are finalized.
SqliteConnection::~SqliteConnection() { sqlite3_close_v2(db_); }

void SqliteConnection::exec(const char* sql) {
  char* message = nullptr;
  const int code = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (code == SQLITE_OK) return;
  const std::string text = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  throw SqliteError(sqlite3_extended_errcode(db_), text);
}

std::int64_t SqliteConnection::queryInt(const char* sql) {
  SqliteStatement statement(db_, sql);
  // No row gives 0, as queryText gives a null QString.
  return statement.step() ? statement.int64(0) : 0;
}

QString SqliteConnection::queryText(const char* sql) {
  SqliteStatement statement(db_, sql);
  return statement.step() ? statement.text(0) : QString();
}

std::int64_t SqliteConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

void SqliteConnection::fail(int code) const { Throw(db_, code); }

SqliteTransaction::SqliteTransaction(SqliteConnection& db) : db_(db) {
  // IMMEDIATE takes the write lock up front, so a busy database fails here after the busy timeout,
  // not midway through the writes.
  db_.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
  if (!open_) return;
  // A failed statement may already have ended the transaction.
  sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit() {
  // When COMMIT throws, open_ stays true and the destructor rolls back.
  db_.exec("COMMIT");
  open_ = false;
}

}  // namespace orvex
