/*
 * Keeps the recorded history in an SQLite database: received frames with the decoding context they
 * came with, log rows and events, each grouped by the run of the program that wrote it. Open
 * creates the folder and opens the file in WAL mode. It sets a damaged file aside and starts a
 * fresh one, then migrates the schema by user_version. A HistoryDatabase holds prepared insert
 * statements plus the last frame key, the next entry id, the current run and the current context,
 * which beginRun and write advance. Log rows and events share one id sequence, which replayOf uses
 * to restore their order, and runs chain through continues when an unclean run's log is taken
 * over.
 */
#include "recorder/history_database.h"

#include "sqlite_connection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <sqlite3.h>

#include <algorithm>
#include <string>

namespace orvex {

namespace {

// The columns of log_rows in the order the log's cells are bound and read back; write and replayOf
// rely on this same position.
constexpr std::array<const char*, kRecordedLogColumns> kLogColumnNames = {
    "date",    "time",        "solar_voltage", "battery_voltage", "load_voltage", "solar_amp",
    "reg_amp", "battery_amp", "load_amp",      "temperature_1",   "temperature_2"};

// Names of the nine 16-bit fields that the frame_values view decodes from each frame's raw blob.
constexpr std::array<const char*, 9> kRawColumnNames = {"raw_volt1",   "raw_volt2",   "raw_volt3",
                                                        "raw_ampere1", "raw_ampere2", "raw_ampere3",
                                                        "raw_ampere4", "raw_temp1",   "raw_temp2"};

// The field of a frame blob as an integer, in SQL alone: SQLite has no function
// that reads a blob's bytes as numbers, so it goes through hex().
std::string RawFieldSql(int field) {
  // Field f is hex digits 4f+1 to 4f+4 of hex(raw), that is bytes 2f and 2f+1 counted from 0, read
  // high byte first. Each digit's place in the digit string minus one is its value, weighted 4096,
  // 256, 16 and 1: for field 1 with bytes 01 A3 the sum is 0·4096 + 1·256 + 10·16 + 3 = 419.
  std::string sql = "(";
  for (int digit = 0; digit < 4; ++digit) {
    if (digit > 0) sql += " + ";
    sql += "(instr('0123456789ABCDEF', substr(hex(raw), " + std::to_string(4 * field + digit + 1) +
           ", 1)) - 1) * " + std::to_string(1 << (4 * (3 - digit)));
  }
  return sql + ")";
}

// The first schema as one script. In frame_values, the key shifted right by 7 gives t_ms, the low
// nine flag bits give enabled, bit 9 gives parity, and the raw fields are decoded by RawFieldSql.
std::string SchemaVersion1() {
  std::string logColumns;
  for (const char* name : kLogColumnNames) logColumns += std::string(",\n  ") + name + " TEXT";
  std::string rawColumns;
  for (int field = 0; field < 9; ++field) {
    rawColumns += ",\n  " + RawFieldSql(field) + " AS " + kRawColumnNames[field];
  }
  return R"(
CREATE TABLE runs(
  id INTEGER PRIMARY KEY,
  started_ms INTEGER NOT NULL,
  ended_ms INTEGER,
  clean INTEGER NOT NULL DEFAULT 0,
  resolved INTEGER NOT NULL DEFAULT 0,
  continues INTEGER,
  program TEXT NOT NULL
);
CREATE TABLE frame_contexts(
  id INTEGER PRIMARY KEY,
  since_ms INTEGER NOT NULL,
  temperature1_offset TEXT NOT NULL,
  temperature2_offset TEXT NOT NULL,
  locale TEXT NOT NULL,
  decimal_point TEXT NOT NULL,
  negative_sign TEXT NOT NULL,
  positive_sign TEXT NOT NULL
);
CREATE TABLE frames(
  key INTEGER PRIMARY KEY,
  raw BLOB NOT NULL,
  flags INTEGER NOT NULL,
  context INTEGER NOT NULL
);
CREATE TABLE log_rows(
  id INTEGER PRIMARY KEY,
  run INTEGER NOT NULL,
  row_index INTEGER NOT NULL,
  tick_ms INTEGER NOT NULL,
  data_age_ms INTEGER)" +
         logColumns + R"(
);
CREATE INDEX log_rows_by_tick ON log_rows(tick_ms);
CREATE INDEX log_rows_by_run ON log_rows(run);
CREATE TABLE events(
  id INTEGER PRIMARY KEY,
  run INTEGER NOT NULL,
  t_ms INTEGER NOT NULL,
  kind TEXT NOT NULL,
  detail TEXT NOT NULL DEFAULT ''
);
CREATE INDEX events_by_time ON events(t_ms);
CREATE INDEX events_by_run ON events(run);
CREATE VIEW frame_values AS SELECT
  key,
  key >> 7 AS t_ms,
  strftime('%Y-%m-%d %H:%M:%f', (key >> 7) / 1000.0, 'unixepoch') AS time_utc,
  flags & 511 AS enabled,
  (flags >> 9) & 1 AS parity)" +
         rawColumns + R"(,
  c.temperature1_offset, c.temperature2_offset, c.locale
FROM frames LEFT JOIN frame_contexts AS c ON c.id = frames.context;
)";
}

// Each step brings a database from user_version i to i + 1.
void Migrate(SqliteConnection& db, int from) {
  // Each step runs in its own transaction together with its user_version update, so the two commit
  // together and a database stopped halfway resumes at the step that did not finish. A database at
  // user_version 0 gets the whole schema in step 0.
  for (int version = from; version < HistoryDatabase::kSchemaVersion; ++version) {
    SqliteTransaction transaction(db);
    switch (version) {
      case 0:
        db.exec(SchemaVersion1().c_str());
        break;
    }
    db.exec(("PRAGMA user_version = " + std::to_string(version + 1)).c_str());
    transaction.commit();
  }
}

// Opens the file and makes sure it is a database of ours that SQLite can read
// through. Throws SqliteError.
std::unique_ptr<SqliteConnection> OpenChecked(const QString& path) {
  auto db = std::make_unique<SqliteConnection>(path, true);
  // SQLite answers with the mode it is actually in; anything but wal is refused as an open
  // failure.
  db->exec("PRAGMA journal_mode = WAL");
  const QString mode = db->queryText("PRAGMA journal_mode");
  if (mode != QLatin1String("wal")) throw SqliteError(SQLITE_CANTOPEN, "WAL mode is not available");
  // Every commit reaches the disk before the next begins: a power cut loses
  // at most the batch being written.
  db->exec("PRAGMA synchronous = FULL");
  // quick_check gives "ok" or a text describing the damage, and that text becomes the
  // SQLITE_CORRUPT message that Open may treat as damage.
  const QString check = db->queryText("PRAGMA quick_check");
  if (check != QLatin1String("ok")) throw SqliteError(SQLITE_CORRUPT, check.toStdString());
  return db;
}

QString SetAsideName(const QString& path) {
  // Names the copy after the UTC time to the second; when that name is taken, -2, -3 and so on are
  // appended until one is free.
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString name = path + QStringLiteral(".damaged-") + stamp;
  for (int n = 2; QFileInfo::exists(name); ++n) {
    name = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
  }
  return name;
}

// Renames the database and its WAL and shared-memory files; the new name.
QString SetAside(const QString& path) {
  const QString target = SetAsideName(path);
  if (!QFile::rename(path, target)) {
    throw HistoryError(QStringLiteral("The history database %1 is damaged and cannot be set aside.")
                           .arg(QDir::toNativeSeparators(path)));
  }
  // The WAL and shared-memory files follow the database, so the fresh file at path does not start
  // with them; a failure to rename these two is not reported.
  for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
    if (QFileInfo::exists(path + suffix)) QFile::rename(path + suffix, target + suffix);
  }
  return target;
}

QString DescribeFailure(const QString& path, const SqliteError& error) {
  return QStringLiteral("The history database %1 cannot be used: %2.")
      .arg(QDir::toNativeSeparators(path), QString::fromUtf8(error.what()));
}

}  // namespace

QString TextFromUtf8(QByteArrayView utf8) {
  // A leading byte-order mark is dropped instead of becoming a U+FEFF character at the start of
  // the text.
  if (utf8.startsWith("\xEF\xBB\xBF")) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
  }
  return QString::fromUtf8(utf8);
}

LogReplay::Cells LogReplay::cells(const Step& step) const {
  Cells result;
  std::size_t at = step.cellsAt;
  // cellBytes holds each cell as a 4-byte native-order length followed by its bytes, starting at
  // step.cellsAt. The views point into cellBytes, so they stay valid only while it is unchanged.
  for (auto& cell : result) {
    std::uint32_t size = 0;
    std::memcpy(&size, cellBytes.constData() + at, sizeof size);
    at += sizeof size;
    cell = QByteArrayView(cellBytes.constData() + at, qsizetype(size));
    at += size;
  }
  return result;
}

std::array<QString, kRecordedLogColumns> LogReplay::cellTexts(const Step& step) const {
  std::array<QString, kRecordedLogColumns> texts;
  const Cells utf8 = cells(step);
  for (std::size_t column = 0; column < texts.size(); ++column)
    texts[column] = TextFromUtf8(utf8[column]);
  return texts;
}

// These texts are what the events table stores in kind, and replayOf selects 'clear' and 'open' by
// them.
QString RecordedEventKindText(RecordedEventKind kind) {
  switch (kind) {
    case RecordedEventKind::LinkUp:
      return QStringLiteral("link up");
    case RecordedEventKind::LinkDown:
      return QStringLiteral("link down");
    case RecordedEventKind::StaleStart:
      return QStringLiteral("stale start");
    case RecordedEventKind::StaleEnd:
      return QStringLiteral("stale end");
    case RecordedEventKind::LogCleared:
      return QStringLiteral("clear");
    case RecordedEventKind::LogOpened:
      return QStringLiteral("open");
    case RecordedEventKind::LogSaved:
      return QStringLiteral("save");
    case RecordedEventKind::Alarm:
      return QStringLiteral("alarm");
  }
  return {};
}

// Prepared once per connection and reused for every write, with their parameters rebound each
// time.
struct HistoryStatements {
  explicit HistoryStatements(sqlite3* db)
      : insertFrame(db, "INSERT INTO frames(key, raw, flags, context) VALUES(?, ?, ?, ?)"),
        insertContext(db,
                      "INSERT INTO frame_contexts(since_ms, temperature1_offset, "
                      "temperature2_offset, locale, decimal_point, negative_sign, positive_sign) "
                      "VALUES(?, ?, ?, ?, ?, ?, ?)"),
        insertLogRow(db,
                     "INSERT INTO log_rows(id, run, row_index, tick_ms, data_age_ms, date, time, "
                     "solar_voltage, battery_voltage, load_voltage, solar_amp, reg_amp, "
                     "battery_amp, load_amp, temperature_1, temperature_2) "
                     "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        insertEvent(db, "INSERT INTO events(id, run, t_ms, kind, detail) VALUES(?, ?, ?, ?, ?)"),
        lastKeyOfMillisecond(db, "SELECT max(key) FROM frames WHERE key >= ? AND key < ?") {}

  SqliteStatement insertFrame;
  SqliteStatement insertContext;
  SqliteStatement insertLogRow;
  SqliteStatement insertEvent;
  SqliteStatement lastKeyOfMillisecond;
};

HistoryDatabase::Opened HistoryDatabase::Open(const QString& path) {
  Opened opened;
  const QFileInfo info(path);
  // The folder is created first, since SQLite does not create missing folders.
  if (!QDir().mkpath(info.absolutePath())) {
    throw HistoryError(QStringLiteral("The folder %1 for the history database cannot be created.")
                           .arg(QDir::toNativeSeparators(info.absolutePath())));
  }
  std::unique_ptr<SqliteConnection> db;
  try {
    db = OpenChecked(path);
  } catch (const SqliteError& error) {
    // Only damage leads to setting the file aside; any other failure leaves the file where it is
    // and is reported.
    if (!error.isDamage()) throw HistoryError(DescribeFailure(path, error));
    opened.setAsideReason = QString::fromUtf8(error.what());
    opened.setAsideAs = SetAside(path);
    // With the damaged file renamed, the second open starts a new database at the same path; a
    // failure now is reported without another attempt.
    try {
      db = OpenChecked(path);
    } catch (const SqliteError& again) {
      throw HistoryError(DescribeFailure(path, again));
    }
  }
  try {
    const auto version = static_cast<int>(db->queryInt("PRAGMA user_version"));
    // A schema newer than this code knows is neither migrated nor touched.
    if (version > kSchemaVersion) {
      throw HistoryError(
          QStringLiteral("The history database %1 was written by a newer version of the client "
                         "(schema %2); it is left as it is.")
              .arg(QDir::toNativeSeparators(path))
              .arg(version));
    }
    Migrate(*db, version);
    opened.db.reset(new HistoryDatabase(std::move(db)));
  } catch (const SqliteError& error) {
    throw HistoryError(DescribeFailure(path, error));
  }
  return opened;
}

HistoryDatabase::HistoryDatabase(std::unique_ptr<SqliteConnection> db) : db_(std::move(db)) {
  prepare();
}

HistoryDatabase::~HistoryDatabase() = default;

void HistoryDatabase::prepare() {
  statements_ = std::make_unique<HistoryStatements>(db_->handle());
  // This is -1 when there are no frames, so the first key computed is free.
  lastFrameKey_ = db_->queryInt("SELECT coalesce(max(key), -1) FROM frames");
  // Log rows and events draw their ids from one counter that starts above the largest id of either
  // table, so the ids record the order of writing across both tables.
  nextEntry_ = 1 + std::max(db_->queryInt("SELECT coalesce(max(id), 0) FROM log_rows"),
                            db_->queryInt("SELECT coalesce(max(id), 0) FROM events"));
}

std::int64_t HistoryDatabase::beginRun(std::int64_t startedUtcMs, const QString& program) {
  SqliteStatement insert(db_->handle(), "INSERT INTO runs(started_ms, program) VALUES(?, ?)");
  insert.bind(1, startedUtcMs).bind(2, program).run();
  run_ = db_->lastInsertRowId();
  // Frames written before the run's first FrameContext refer to context 0. Assigned ids start at
  // 1, so that matches no frame_contexts row and the joined context columns come back NULL.
  context_ = 0;
  return run_;
}

void HistoryDatabase::endRunCleanly(std::int64_t runId, std::int64_t endedUtcMs) {
  SqliteStatement update(db_->handle(), "UPDATE runs SET ended_ms = ?, clean = 1 WHERE id = ?");
  update.bind(1, endedUtcMs).bind(2, runId).run();
}

std::optional<UncleanRun> HistoryDatabase::uncleanRunBefore(std::int64_t runId) {
  SqliteStatement previous(db_->handle(),
                           "SELECT id, clean, resolved FROM runs WHERE id < ? ORDER BY id DESC "
                           "LIMIT 1");
  previous.bind(1, runId);
  // Only the run just before runId is looked at; when it ended cleanly or was already resolved
  // there is nothing to offer.
  if (!previous.step() || previous.int64(1) != 0 || previous.int64(2) != 0) return std::nullopt;
  UncleanRun unclean;
  unclean.runId = previous.int64(0);
  // Follows continues back from the unclean run, so the count and the tick range cover every run
  // whose log it took over.
  SqliteStatement rows(
      db_->handle(),
      "WITH RECURSIVE chain(id) AS (SELECT ? UNION ALL SELECT runs.continues "
      "FROM runs JOIN chain ON runs.id = chain.id WHERE runs.continues IS NOT NULL) "
      "SELECT count(*), min(tick_ms), max(tick_ms) FROM log_rows "
      "WHERE run IN (SELECT id FROM chain)");
  rows.bind(1, unclean.runId);
  // An unclean run whose chain has no log rows is not reported.
  if (!rows.step() || rows.int64(0) == 0) return std::nullopt;
  unclean.rows = rows.int64(0);
  unclean.firstTickUtcMs = rows.int64(1);
  unclean.lastTickUtcMs = rows.int64(2);
  return unclean;
}

LogReplay HistoryDatabase::replayOf(std::int64_t runId) {
  // The runs that took over each other's logs, oldest first.
  std::vector<std::int64_t> chain;
  SqliteStatement previous(db_->handle(), "SELECT continues FROM runs WHERE id = ?");
  // Walks continues back to a run that continues none (0 stands for no run), inserting at the
  // front so the oldest run comes first. The cap of 100000 makes a chain that loops back on itself
  // still end.
  for (std::int64_t run = runId; run != 0 && chain.size() < 100000;) {
    chain.insert(chain.begin(), run);
    previous.bind(1, run);
    run = previous.step() && !previous.isNull(0) ? previous.int64(0) : 0;
    previous.reset();
  }

  LogReplay replay;
  replay.runId = runId;
  // Both in the order of the sequence they share, read without sorting; merged here.
  SqliteStatement ticks(db_->handle(),
                        "SELECT id, date, time, solar_voltage, battery_voltage, load_voltage, "
                        "solar_amp, reg_amp, battery_amp, load_amp, temperature_1, temperature_2 "
                        "FROM log_rows WHERE id BETWEEN "
                        "(SELECT min(id) FROM log_rows WHERE run = ?1) AND "
                        "(SELECT max(id) FROM log_rows WHERE run = ?1) AND run = ?1 ORDER BY id");
  SqliteStatement changes(db_->handle(),
                          "SELECT id, kind, detail FROM events WHERE run = ? "
                          "AND kind IN ('clear', 'open') ORDER BY run, id");
  for (const std::int64_t run : chain) {
    ticks.bind(1, run);
    changes.bind(1, run);
    bool moreTicks = ticks.step();
    bool moreChanges = changes.step();
    while (moreTicks || moreChanges) {
      // Merges by id: the smaller id of the two current rows was written first, so ticks and
      // clear/open changes come out in recorded order. For example, ticks 5, 6 and 9 with a clear
      // at 7 give tick, tick, clear, tick.
      if (moreTicks && (!moreChanges || ticks.int64(0) < changes.int64(0))) {
        // Column 0 is the id, so cell column c is result column c + 1.
        replay.addTick([&](int column) { return ticks.utf8(column + 1); });
        moreTicks = ticks.step();
      } else {
        const bool clear = changes.utf8(1) == QByteArrayView("clear");
        replay.steps.push_back({clear ? LogReplay::Step::Kind::Clear : LogReplay::Step::Kind::Open,
                                clear ? QString() : changes.text(2), 0});
        moreChanges = changes.step();
      }
    }
    // Reset so the statements can be bound to the next run of the chain.
    ticks.reset();
    changes.reset();
  }
  return replay;
}

void HistoryDatabase::resolveUnclean(std::int64_t uncleanRunId, bool restored) {
  SqliteTransaction transaction(*db_);
  SqliteStatement resolve(db_->handle(), "UPDATE runs SET resolved = 1 WHERE id = ?");
  resolve.bind(1, uncleanRunId).run();
  // Taking over the log links the current run to the unclean one through continues, which replayOf
  // and uncleanRunBefore follow; both updates commit together.
  if (restored && run_ != 0) {
    SqliteStatement takeOver(db_->handle(), "UPDATE runs SET continues = ? WHERE id = ?");
    takeOver.bind(1, uncleanRunId).bind(2, run_).run();
  }
  transaction.commit();
}

std::int64_t HistoryDatabase::frameKey(std::int64_t utcMs) {
  // Each millisecond owns kFramesPerMillisecond keys, starting at utcMs times that count. When the
  // last key lies in an earlier millisecond, the first key is free. When it lies in this one, the
  // key after it is used, so the third frame of a millisecond gets first + 2.
  const std::int64_t first = utcMs * kFramesPerMillisecond;
  if (first > lastFrameKey_) return first;
  if (lastFrameKey_ < first + kFramesPerMillisecond) return lastFrameKey_ + 1;
  // The clock went back: the next free key of that millisecond, or of a later one.
  for (std::int64_t start = first;; start += kFramesPerMillisecond) {
    SqliteStatement& last = statements_->lastKeyOfMillisecond;
    last.bind(1, start).bind(2, start + kFramesPerMillisecond);
    // The database is asked because lastFrameKey_ only holds the overall largest key. max() gives
    // NULL for a block with no frames, which is then free from its first key, and free keys below
    // a block's largest are not reused.
    const bool taken = last.step() && !last.isNull(0);
    const std::int64_t lastKey = taken ? last.int64(0) : -1;
    last.reset();
    if (!taken) return start;
    // A full block moves the search on to the next millisecond.
    if (lastKey + 1 < start + kFramesPerMillisecond) return lastKey + 1;
  }
}

void HistoryDatabase::writeFrame(const RecordedFrame& frame) {
  const std::int64_t key = frameKey(frame.receivedUtcMs);
  statements_->insertFrame.bind(1, key)
      .bind(2, std::span<const std::uint8_t>(frame.bytes))
      .bind(3, std::int64_t{frame.flags})
      .bind(4, context_)
      .run();
  // max keeps lastFrameKey_ at the largest key even when this key was placed in an earlier
  // millisecond.
  lastFrameKey_ = std::max(lastFrameKey_, key);
}

void HistoryDatabase::write(std::span<const RecorderItem> items) {
  // The whole batch commits or fails together.
  SqliteTransaction transaction(*db_);
  // A FrameContext is stamped with the time of the item before it in the batch, or 0 when it comes
  // first. Through context_ it applies to the frames that follow it, in this batch and in later
  // ones.
  std::int64_t lastUtcMs = 0;
  for (const RecorderItem& item : items) {
    if (const auto* frame = std::get_if<RecordedFrame>(&item)) {
      writeFrame(*frame);
      lastUtcMs = frame->receivedUtcMs;
    } else if (const auto* context = std::get_if<FrameContext>(&item)) {
      statements_->insertContext.bind(1, lastUtcMs)
          .bind(2, context->temperature1Offset)
          .bind(3, context->temperature2Offset)
          .bind(4, context->locale)
          .bind(5, context->decimalPoint)
          .bind(6, context->negativeSign)
          .bind(7, context->positiveSign)
          .run();
      context_ = db_->lastInsertRowId();
    } else if (const auto* row = std::get_if<RecordedLogRow>(&item)) {
      SqliteStatement& insert = statements_->insertLogRow;
      insert.bind(1, nextEntry_++).bind(2, run_).bind(3, std::int64_t{row->rowIndex});
      insert.bind(4, row->tickUtcMs);
      if (row->dataAgeMs) {
        insert.bind(5, *row->dataAgeMs);
      } else {
        insert.bindNull(5);
      }
      // Parameters 1 to 5 are the bookkeeping columns; the cells go to parameters 6 to 16 in
      // kLogColumnNames order.
      for (std::size_t column = 0; column < kRecordedLogColumns; ++column) {
        insert.bind(6 + static_cast<int>(column), row->cells[column]);
      }
      insert.run();
      lastUtcMs = row->tickUtcMs;
    } else if (const auto* event = std::get_if<RecordedEvent>(&item)) {
      statements_->insertEvent.bind(1, nextEntry_++)
          .bind(2, run_)
          .bind(3, event->utcMs)
          .bind(4, RecordedEventKindText(event->kind))
          .bind(5, event->detail)
          .run();
      lastUtcMs = event->utcMs;
    }
  }
  transaction.commit();
}

// Deletes at most limit rows from each of frames, log_rows and events per call, so clearing a
// large backlog takes repeated calls. With limit 1000 and 2500 old frames, for example, the calls
// remove 1000, 1000, 500 and then 0.
std::int64_t HistoryDatabase::deleteOlderThan(std::int64_t cutoffUtcMs, int limit) {
  SqliteTransaction transaction(*db_);
  std::int64_t deleted = 0;
  SqliteStatement frames(db_->handle(),
                         "DELETE FROM frames WHERE key IN "
                         "(SELECT key FROM frames WHERE key < ? ORDER BY key LIMIT ?)");
  // Frame keys are milliseconds times kFramesPerMillisecond, so the cutoff is scaled the same way.
  // Frames go oldest first, while the log rows and events below go in no set order.
  frames.bind(1, cutoffUtcMs * kFramesPerMillisecond).bind(2, std::int64_t{limit}).run();
  // sqlite3_changes64 gives the rows deleted by the statement just run, so each of the three
  // counts is added once.
  deleted += sqlite3_changes64(db_->handle());
  SqliteStatement rows(db_->handle(),
                       "DELETE FROM log_rows WHERE id IN "
                       "(SELECT id FROM log_rows WHERE tick_ms < ? LIMIT ?)");
  rows.bind(1, cutoffUtcMs).bind(2, std::int64_t{limit}).run();
  deleted += sqlite3_changes64(db_->handle());
  SqliteStatement events(db_->handle(),
                         "DELETE FROM events WHERE id IN "
                         "(SELECT id FROM events WHERE t_ms < ? LIMIT ?)");
  events.bind(1, cutoffUtcMs).bind(2, std::int64_t{limit}).run();
  deleted += sqlite3_changes64(db_->handle());
  // Runs are pruned only in a call that deleted nothing else, so a run goes once its rows and
  // events are gone; these deletions are not counted.
  if (deleted == 0) {
    // Runs that ended before the cutoff and hold nothing more; the current run stays.
    SqliteStatement runs(db_->handle(),
                         "DELETE FROM runs WHERE id <> ? AND coalesce(ended_ms, started_ms) < ? "
                         "AND NOT EXISTS (SELECT 1 FROM log_rows WHERE run = runs.id) "
                         "AND NOT EXISTS (SELECT 1 FROM events WHERE run = runs.id)");
    runs.bind(1, run_).bind(2, cutoffUtcMs).run();
  }
  transaction.commit();
  return deleted;
}

std::vector<HistoryDatabase::StoredFrame> HistoryDatabase::framesBetween(std::int64_t fromUtcMs,
                                                                         std::int64_t toUtcMs) {
  std::vector<StoredFrame> frames;
  SqliteStatement select(
      db_->handle(),
      "SELECT key, raw, flags, c.temperature1_offset, c.temperature2_offset, c.locale, "
      "c.decimal_point, c.negative_sign, c.positive_sign FROM frames "
      "LEFT JOIN frame_contexts AS c ON c.id = frames.context WHERE key >= ? AND key < ? "
      "ORDER BY key");
  // The range is half-open, in whole milliseconds: fromUtcMs is included and toUtcMs is excluded.
  select.bind(1, fromUtcMs * kFramesPerMillisecond).bind(2, toUtcMs * kFramesPerMillisecond);
  while (select.step()) {
    StoredFrame& stored = frames.emplace_back();
    // Dividing by kFramesPerMillisecond recovers the millisecond the key was made from and drops
    // the frame's place within it.
    stored.frame.receivedUtcMs = select.int64(0) / kFramesPerMillisecond;
    const auto raw = select.blob(1);
    // A blob longer than bytes is cut to its size, and a shorter one fills only its own length.
    std::copy_n(raw.begin(), std::min(raw.size(), stored.frame.bytes.size()),
                stored.frame.bytes.begin());
    stored.frame.flags = static_cast<std::uint16_t>(select.int64(2));
    // Frames with context 0 have no joined row, so their context texts come from NULL columns.
    stored.context = {select.text(3), select.text(4), select.text(5),
                      select.text(6), select.text(7), select.text(8)};
  }
  return frames;
}

// TRUNCATE copies the WAL into the database file and then cuts the WAL file to zero length.
void HistoryDatabase::checkpoint() { db_->exec("PRAGMA wal_checkpoint(TRUNCATE)"); }

}  // namespace orvex
