#include "log/csv_log_writer.h"
#include "log/log_file.h"
#include "log/log_reader.h"
#include "log/measurement_log.h"
#include "log/xlsx_log_exporter.h"
#include "tick_rows.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace orvex {
namespace {

using test::Row;

QByteArray ReadAll(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A log of `rows` logged rows, each tagged with its number.
MeasurementLog& LogOf(MeasurementLog& log, int rows) {
  for (int i = 1; i <= rows; ++i) log.LogTick(Row(QStringLiteral("r%1").arg(i)));
  return log;
}

// Each writer, cancelled once it has reported progress `reports` times, leaves
// the earlier file of that name as it was and nothing else in the folder.
TEST(LongWorkTest, CancelledWritesKeepTheEarlierFile) {
  const QLocale german(QLocale::German, QLocale::Germany);
  using Write = std::function<bool(const LogTable&, const QString&, const LogProgress&)>;
  const struct {
    const char* what;
    const char* name;
    Write write;
  } writers[] = {
      {".log save", "log.log",
       [](const LogTable& table, const QString& name, const LogProgress& progress) {
         return SaveLogFile(table, name, progress);
       }},
      {"CSV", "log.csv",
       [german](const LogTable& table, const QString& name, const LogProgress& progress) {
         return ExportCsv(table, name, CsvFormat::ForLocale(german), german, progress);
       }},
      {"workbook", "log.xlsx",
       [](const LogTable& table, const QString& name, const LogProgress& progress) {
         XlsxLogExporter exporter;
         WorkbookOptions options;
         options.numbersAsNumbers = true;
         return exporter.ExportWithOptions(table, name, options, progress);
       }},
  };
  MeasurementLog earlier;
  LogOf(earlier, 3);
  MeasurementLog log;
  LogOf(log, 20'000);
  for (const auto& writer : writers) {
    for (const int reports : {1, 2}) {
      SCOPED_TRACE(writer.what);
      SCOPED_TRACE(reports);
      QTemporaryDir dir;
      const QString name = dir.filePath(QLatin1String(writer.name));
      ASSERT_TRUE(writer.write(earlier.table(), name, {}));
      const QByteArray before = ReadAll(name);
      ASSERT_FALSE(before.isEmpty());

      int heard = 0;
      qint64 lastDone = -1;
      const auto cancelling = [&](qint64 done, qint64 total) {
        EXPECT_GE(done, lastDone);
        EXPECT_LE(done, total);
        lastDone = done;
        return ++heard < reports + 1;
      };
      EXPECT_FALSE(writer.write(log.table(), name, cancelling));
      EXPECT_EQ(heard, reports + 1) << "nothing reported after the cancel";
      EXPECT_EQ(ReadAll(name), before);
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                QStringList{QLatin1String(writer.name)});
      // Not cancelled: the whole table, its progress reaching its end.
      qint64 done = 0;
      qint64 total = -1;
      EXPECT_TRUE(writer.write(log.table(), name, [&](qint64 d, qint64 t) {
        done = d;
        total = t;
        return true;
      }));
      EXPECT_EQ(done, total);
      EXPECT_GT(ReadAll(name).size(), before.size() * 20) << "the whole table";
    }
  }
}

// A file of several parts, read on every thread there is, gives the table
// that was saved, as reading its bytes in one piece does.
TEST(LongWorkTest, AFileOfManyPartsReadsAsTheWhole) {
  MeasurementLog log;
  LogOf(log, 30'000);
  log.LogTick({"a\r\nb", "\xE2\x82\xAC", "x", "", "", "", "", "", "", "", "last"});
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("big.log"));
  ASSERT_TRUE(SaveLogFile(log.table(), name));
  const QByteArray bytes = ReadAll(name);
  ASSERT_GT(bytes.size(), qsizetype(8) << 20) << "more than a few parts";

  const LogFileContents read = ReadLogFile(name);
  ASSERT_TRUE(read.table.has_value()) << read.error.toStdString();
  EXPECT_TRUE(*read.table == log.table());
  EXPECT_TRUE(*read.table == *ParseLog(bytes));

  // Cancelled half-way: neither table nor error.
  const LogFileContents cancelled =
      ReadLogFile(name, [](qint64 done, qint64 total) { return done < total / 2; });
  EXPECT_FALSE(cancelled.table.has_value());
  EXPECT_TRUE(cancelled.error.isEmpty());

  // Cut short in the middle of a part: corrupt or shorter, never a crash, and
  // the same as the bytes read in one piece.
  const QByteArray shorter = bytes.first(bytes.size() / 2 + 3);
  const QString cut = dir.filePath(QStringLiteral("cut.log"));
  QFile file(cut);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(shorter);
  file.close();
  const LogFileContents cutRead = ReadLogFile(cut);
  const std::optional<LogTable> whole = ParseLog(shorter);
  ASSERT_EQ(cutRead.table.has_value(), whole.has_value());
  if (whole) {
    EXPECT_TRUE(*cutRead.table == *whole);
  }
}

}  // namespace
}  // namespace orvex
