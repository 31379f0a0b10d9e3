#include "log/csv_log_writer.h"

#include "log/measurement_log.h"
#include "log/tick_texts.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace orvex {
namespace {

// A read-out as a German client shows it, and the number a spreadsheet should
// see (none: the text stays text).
struct Readout {
  const char* text;
  std::optional<double> value;
};

// Three logged rows: read-outs in columns 2 to 9, the last column text.
struct LoggedRow {
  QDateTime when;
  Readout readouts[8];
  const char* last;
};

const LoggedRow kRows[] = {
    {QDateTime(QDate(2021, 7, 21), QTime(14, 3, 5)),
     {{"12,7", 12.7},
      {"13,1", 13.1},
      {"-3,5", -3.5},
      {"0,0", 0},
      {"1,25", 1.25},
      {"24", 24},
      {"9,9E-6", 9.9e-6},
      {"16,", 16}},
     "Disabled"},
    {QDateTime(QDate(2021, 7, 21), QTime(23, 59, 59)),
     {{"0,0", 0},
      {"0,0", 0},
      {"0,0", 0},
      {"0,0", 0},
      {"0,0", 0},
      {"0,0", 0},
      {"0,0", 0},
      {"0,0", 0}},
     "Disabled"},
    // A two-digit year on the English short date: this century's.
    {QDateTime(QDate(2031, 12, 1), QTime(7, 0, 9)),
     {{"-0,001", -0.001},
      {"230", 230},
      {"1E3", 1000},
      {"5,5", 5.5},
      {"2,25", 2.25},
      {"-7", -7},
      {"0,5", 0.5},
      {"3,", 3}},
     "say \"hi\"; a,b\r\nc\tTab"},
};

// The text as the client in `locale` shows it: its own decimal separator;
// the idle text "0,0" is the same in every locale.
QString ShownIn(const QLocale& locale, const char* german) {
  QString text = QString::fromUtf8(german);
  if (text == u"0,0") return text;
  return text.replace(u',', locale.decimalPoint());
}

MeasurementLog::TickCells Cells(const LoggedRow& row, const QLocale& locale) {
  const TickTexts when = TickTextsAt(row.when, locale);
  MeasurementLog::TickCells cells;
  cells[0] = when.date;
  cells[1] = when.time;
  for (int i = 0; i < 8; ++i) cells[std::size_t(i + 2)] = ShownIn(locale, row.readouts[i].text);
  cells[10] = QString::fromUtf8(row.last);
  return cells;
}

// The CSV as pandas reads it with `sep` and `decimal`: the column names, each
// column's type and the cells (numbers as numbers), and the first column
// parsed as ISO 8601 time stamps.
QJsonObject ReadWithPandas(const QString& path, QChar sep, QChar decimal) {
  const QString script = QStringLiteral(
      "import sys, json, pandas\n"
      "frame = pandas.read_csv(sys.argv[1], sep=sys.argv[2], decimal=sys.argv[3],\n"
      "                        encoding='utf-8-sig', keep_default_na=False)\n"
      "stamps = pandas.to_datetime(frame.iloc[:, 0], format='%Y-%m-%dT%H:%M:%S')\n"
      "def plain(v):\n"
      "    return v.item() if hasattr(v, 'item') else v\n"
      "print(json.dumps({\n"
      "    'columns': list(frame.columns),\n"
      "    'dtypes': [str(t) for t in frame.dtypes],\n"
      "    'rows': [[plain(v) for v in row] for row in frame.itertuples(index=False)],\n"
      "    'stamps': [s.isoformat() for s in stamps],\n"
      "}))\n");
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), script, path, QString(sep), QString(decimal)});
  EXPECT_TRUE(python.waitForFinished(120000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

QByteArray ReadAll(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file read back from disk by pandas, with the separator and decimal mark
// the file was written with, gives the log's values: numbers as numbers,
// texts as they stand, and the date and time as one time stamp.
TEST(CsvExportTest, PandasReadsTheTableBackInEachLocaleAndFormat) {
#ifdef _WIN32
  GTEST_SKIP() << "pandas is Linux's /usr/bin/python3, which a Windows program cannot start";
#endif
  const struct {
    const char* what;
    QLocale locale;
    std::optional<CsvFormat> chosen;  // none: the locale's defaults
    CsvFormat written;
  } cases[] = {
      {"German defaults", QLocale(QLocale::German, QLocale::Germany), {}, {u',', u';'}},
      {"English defaults", QLocale(QLocale::English, QLocale::UnitedStates), {}, {u'.', u','}},
      {"German, points and tabs",
       QLocale(QLocale::German, QLocale::Germany),
       CsvFormat{u'.', u'\t'},
       {u'.', u'\t'}},
      {"English, commas and semicolons",
       QLocale(QLocale::English, QLocale::UnitedStates),
       CsvFormat{u',', u';'},
       {u',', u';'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MeasurementLog log;
    for (const LoggedRow& row : kRows) log.LogTick(Cells(row, c.locale));
    const CsvFormat format = c.chosen.value_or(CsvFormat::ForLocale(c.locale));
    ASSERT_EQ(format, c.written);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    ASSERT_TRUE(ExportCsv(log.table(), path, format, c.locale));

    const QByteArray bytes = ReadAll(path);
    EXPECT_TRUE(
        bytes.startsWith("\xEF\xBB\xBF"
                         "Timestamp"))
        << "UTF-8 with a byte-order mark";
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_FALSE(bytes.endsWith("\r\n\r\n")) << "no empty row at the end";
    EXPECT_TRUE(bytes.contains("\"say \"\"hi\"\"; a,b\r\nc\tTab\"")) << "quoted, quotes doubled";

    const QJsonObject frame = ReadWithPandas(path, format.delimiter, format.decimalMark);
    QStringList columns;
    for (const QJsonValue& name : frame["columns"].toArray()) columns << name.toString();
    QStringList expectedColumns{"Timestamp"};
    for (int column = 0; column < LogTable::kLogColumns; ++column)
      expectedColumns << log.table().cell(column, 0);
    EXPECT_EQ(columns, expectedColumns);
    const QJsonArray dtypes = frame["dtypes"].toArray();
    for (int column = 3; column <= 10; ++column) {
      EXPECT_EQ(dtypes[column].toString(), "float64") << "read-out column " << column - 1;
    }

    const QJsonArray rows = frame["rows"].toArray();
    ASSERT_EQ(rows.size(), std::size(kRows)) << "the logged rows, nothing else";
    const QJsonArray stamps = frame["stamps"].toArray();
    for (std::size_t r = 0; r < std::size(kRows); ++r) {
      SCOPED_TRACE(r);
      const LoggedRow& expected = kRows[r];
      const QJsonArray row = rows[qsizetype(r)].toArray();
      EXPECT_EQ(stamps[qsizetype(r)].toString(),
                expected.when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
      EXPECT_EQ(row[1].toString(), log.table().cell(0, int(r) + 1));
      EXPECT_EQ(row[2].toString(), log.table().cell(1, int(r) + 1));
      for (int i = 0; i < 8; ++i) {
        const QJsonValue value = row[i + 3];
        ASSERT_TRUE(value.isDouble()) << expected.readouts[i].text;
        EXPECT_NEAR(value.toDouble(), *expected.readouts[i].value,
                    1e-12 * std::max(1.0, std::abs(*expected.readouts[i].value)))
            << expected.readouts[i].text;
      }
      EXPECT_EQ(row[11].toString(), QString::fromUtf8(expected.last));
    }
  }
}

// A cell that is not a tick's date and time, a header-only log and texts that
// only look like numbers.
TEST(CsvExportTest, OtherTextsStayAsTheyStand) {
  const QLocale german(QLocale::German, QLocale::Germany);
  MeasurementLog log;
  log.LogTick(
      {"typed", "by hand", "12,7 V", "1,2,3", "-", ",5", "1E", "0x10", "", "=1+1", "Disabled"});
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("log.csv"));
  ASSERT_TRUE(ExportCsv(log.table(), path, CsvFormat{u'.', u';'}, german));
  const QByteArray bytes = ReadAll(path);
  const QList<QByteArray> records = bytes.sliced(3).split('\n');
  ASSERT_EQ(records.size(), 3) << bytes.toStdString();
  EXPECT_EQ(records[1], ";typed;by hand;12,7 V;1,2,3;-;,5;1E;0x10;;=1+1;Disabled\r");
  EXPECT_EQ(records[2], "");

  const QString header = dir.filePath(QStringLiteral("header.csv"));
  MeasurementLog fresh;
  ASSERT_TRUE(ExportCsv(fresh.table(), header, CsvFormat{u',', u';'}, german));
  EXPECT_EQ(ReadAll(header),
            "\xEF\xBB\xBF"
            "Timestamp;Date;Time;Solar Voltage;Battery voltage;Load voltage;Solar amp;Reg amp;"
            "Battery amp;Load amp;Temperature 1;Temperature 2\r\n");
}

}  // namespace
}  // namespace orvex
