/*
 * Tests MeasurementLog both as a table holder and as a Qt item model, plus the locale texts a tick
 * is written with. The table keeps its header texts in row 0 and ends in one empty row; each tick
 * fills that row and appends a new empty one, while the model shows table row r as its row r - 1.
 * Loading a table through replaceTable or beginLoad/finishLoad leaves loggedRows alone and puts
 * later ticks after the loaded rows. Ticks replayed from the recorder mark the log unsaved until
 * markSaved. TickTextsTest checks date and time texts per locale and that no locale's time format
 * keeps a zone field.
 */
#include "log/measurement_log.h"

#include "log/log_table.h"
#include "log/tick_rows.h"
#include "log/tick_texts.h"
#include "support/test_printers.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace orvex {
namespace {

using test::FirstColumn;
using test::Row;

TEST(MeasurementLogTest, StartsWithHeaderRowAndOneEmptyRow) {
  MeasurementLog log;
  const LogTable& table = log.table();
  // Eleven columns, one for each text that test::Row returns and each header below.
  EXPECT_EQ(table.columnCount(), 11);
  EXPECT_EQ(table.rowCount(), 2);
  EXPECT_EQ(table.columnWidths(),
            (std::vector<int>{111, 112, 104, 120, 114, 110, 109, 106, 104, 103, 110}));
  const QStringList headers = {"Date",         "Time",          "Solar Voltage", "Battery voltage",
                               "Load voltage", "Solar amp",     "Reg amp",       "Battery amp",
                               "Load amp",     "Temperature 1", "Temperature 2"};
  for (int column = 0; column < 11; ++column) EXPECT_EQ(table.cell(column, 0), headers[column]);
  EXPECT_TRUE(table.rowIsEmpty(1));
  EXPECT_EQ(log.loggedRows(), 0);
}

TEST(MeasurementLogTest, TicksFillTheTrailingRowAndAppendAnEmptyOne) {
  MeasurementLog log;
  // With Fatal reporting, any inconsistent row insertion signal from a tick stops the test at
  // once.
  QAbstractItemModelTester tester(&log, QAbstractItemModelTester::FailureReportingMode::Fatal);
  log.LogTick(Row("a"));
  EXPECT_EQ(log.table().rowCount(), 3);
  // cell takes (column, row): column 10 of table row 1 holds the last text of the first tick.
  EXPECT_EQ(log.table().cell(10, 1), "Disabled");
  EXPECT_EQ(log.table().cell(9, 1), "24");
  EXPECT_TRUE(log.table().rowIsEmpty(2));
  log.LogTick(Row("b"));
  EXPECT_EQ(FirstColumn(log.table()), (QStringList{"Date", "a", "b", ""}));
  EXPECT_EQ(log.loggedRows(), 2);
  // The view sees table row r as row r - 1.
  EXPECT_EQ(log.rowCount(), 3);
  EXPECT_EQ(log.data(log.index(1, 0)).toString(), "b");
}

TEST(MeasurementLogTest, ClearLeavesHeaderAndOneEmptyRow) {
  MeasurementLog log;
  for (const char* tag : {"a", "b", "c"}) log.LogTick(Row(tag));
  // Clear drops logged rows and resets the counter but keeps the header texts, as column 10 of row
  // 0 still shows.
  log.Clear();
  EXPECT_EQ(FirstColumn(log.table()), (QStringList{"Date", ""}));
  EXPECT_EQ(log.table().cell(10, 0), "Temperature 2");
  EXPECT_EQ(log.loggedRows(), 0);
  log.LogTick(Row("d"));
  EXPECT_EQ(FirstColumn(log.table()), (QStringList{"Date", "d", ""}));
  EXPECT_EQ(log.loggedRows(), 1);
}

// A loaded table in the file's shape: `rows` rows in all, `logged` of them
// holding texts after the header row.
LogTable Loaded(int columns, int rows, int logged) {
  // setRow with fewer texts than columns sets only the leading cells; rows after `logged` stay
  // empty, so Loaded(11, 6, 2) gives the header, f1, f2 and three empty rows.
  LogTable table(columns, rows);
  table.setRow(0, std::vector<QString>{"Datum", "Zeit"});
  for (int row = 1; row <= logged; ++row)
    table.setRow(row, std::vector<QString>{QStringLiteral("f%1").arg(row)});
  return table;
}

TEST(MeasurementLogTest, TicksAfterALoadFollowTheLoadedRows) {
  const struct {
    const char* what;
    int loggedBefore;
    int fileRows;
    int fileLogged;
    QStringList expected;  // column 0 after one tick
  } cases[] = {
      {"larger file after 3 ticks",
       3,
       12,
       10,
       {"Datum", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "t", ""}},
      {"smaller file after 20 ticks", 20, 7, 5, {"Datum", "f1", "f2", "f3", "f4", "f5", "t", ""}},
      {"file without a trailing empty row", 0, 3, 2, {"Datum", "f1", "f2", "t", ""}},
      {"file of the header row alone", 2, 1, 0, {"Datum", "t", ""}},
      {"file with empty rows at its end", 0, 6, 2, {"Datum", "f1", "f2", "", "", "t", ""}},
  };
  // A tick fills the table's last row when it is empty and otherwise goes after it: six rows with
  // two logged put "t" in row 5, while three rows all filled put it in a new row 3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MeasurementLog log;
    for (int i = 0; i < c.loggedBefore; ++i) log.LogTick(Row("old"));
    log.replaceTable(Loaded(11, c.fileRows, c.fileLogged));
    // loggedRows counts ticks, not table rows: 20 ticks and then a 7-row file still give 21 after
    // the next tick.
    EXPECT_EQ(log.loggedRows(), c.loggedBefore) << "a load leaves LoggedRows alone";
    log.LogTick(Row("t"));
    EXPECT_EQ(FirstColumn(log.table()), c.expected);
    EXPECT_EQ(log.loggedRows(), c.loggedBefore + 1);
  }
}

// Rows taken back from the recorder are not in any file: the log has rows to
// save, and says so once.
TEST(MeasurementLogTest, ReplayedTicksCountAsNotSaved) {
  MeasurementLog log;
  std::vector<bool> changes;
  QObject::connect(&log, &MeasurementLog::unsavedRowsChanged,
                   [&changes](bool unsaved) { changes.push_back(unsaved); });
  const QByteArray date = "21.07.2021";
  int left = 2;
  // The callback is called until it returns false: left goes 2 to 1 (row), 1 to 0 (row), 0 to -1
  // (stop), so two rows are added.
  log.ReplayTicks([&](MeasurementLog::Utf8Cells& cells) {
    // Every cell is cleared first, so only column 0 carries text.
    cells = {};
    cells[0] = date;
    return left-- > 0;
  });
  EXPECT_EQ(FirstColumn(log.table()), (QStringList{"Date", "21.07.2021", "21.07.2021", ""}));
  EXPECT_TRUE(log.hasUnsavedRows());
  // A replay that yields no row adds no signal, which the final check of changes relies on.
  log.ReplayTicks([](MeasurementLog::Utf8Cells&) { return false; });
  // Marking the current revision saved clears the flag and gives the second and last signal.
  log.markSaved(log.revision());
  EXPECT_FALSE(log.hasUnsavedRows());
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST(MeasurementLogTest, TicksFillOnlyTheColumnsTheTableHas) {
  MeasurementLog wide;
  // Fifteen columns, header and one empty row: a tick fills columns 0 to 10 and leaves 11 to 14
  // empty.
  wide.replaceTable(Loaded(15, 2, 0));
  wide.LogTick(Row("t"));
  EXPECT_EQ(wide.table().cell(10, 1), "Disabled");
  for (int column = 11; column < 15; ++column) EXPECT_EQ(wide.table().cell(column, 1), "");

  MeasurementLog narrow;
  // With three columns only date, time and the first read-out, "12,7", are kept.
  narrow.replaceTable(Loaded(3, 2, 0));
  narrow.LogTick(Row("t"));
  EXPECT_EQ(narrow.table().cell(2, 1), "12,7");
  int stored = 0;
  // The count of visited cells shows that texts beyond the table's width were never stored.
  narrow.table().row(1).forEachCell([&stored](int, QByteArrayView) { ++stored; });
  EXPECT_EQ(stored, 3);
  EXPECT_EQ(narrow.columnCount(), 3);
}

TEST(MeasurementLogTest, TicksDuringALoadFollowTheLoadedRows) {
  MeasurementLog log;
  log.LogTick(Row("before"));
  // Until finishLoad, ticks are added to the current table so they show at once.
  log.beginLoad();
  log.LogTick(Row("during1"));
  log.LogTick(Row("during2"));
  EXPECT_EQ(FirstColumn(log.table()), (QStringList{"Date", "before", "during1", "during2", ""}))
      << "ticks show while the file loads";
  // The loaded rows replace the old ones, "before" included, and the two ticks made during the
  // load follow them; loggedRows is 1 + 2 = 3.
  log.finishLoad(Loaded(11, 4, 2));
  EXPECT_EQ(FirstColumn(log.table()), (QStringList{"Datum", "f1", "f2", "during1", "during2", ""}));
  EXPECT_EQ(log.loggedRows(), 3);

  log.beginLoad();
  log.LogTick(Row("lost?"));
  // After finishLoad the table is Datum, f1, f2, during1, during2 and the tick filled index 5;
  // abortLoad keeps that, so mid(5) is {"lost?", ""}.
  log.abortLoad();
  EXPECT_EQ(FirstColumn(log.table()).mid(5), (QStringList{"lost?", ""}))
      << "a failed load keeps the ticks";
}

TEST(MeasurementLogTest, HeaderRowIsTheHorizontalHeader) {
  MeasurementLog log;
  // Header texts come from table row 0, here its column 3.
  EXPECT_EQ(log.headerData(3, Qt::Horizontal).toString(), "Battery voltage");
  const QFont header = log.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>();
  EXPECT_EQ(header.family(), "Tahoma");
  EXPECT_EQ(header.pixelSize(), 13);
  EXPECT_TRUE(header.bold());
  EXPECT_EQ(log.headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(),
            QColor(128, 0, 0));

  log.LogTick(Row("a"));
  // Model row 0 is table row 1, the first tick.
  const QFont data = log.data(log.index(0, 0), Qt::FontRole).value<QFont>();
  EXPECT_EQ(data.family(), "Tahoma");
  EXPECT_EQ(data.pixelSize(), 16);
  EXPECT_FALSE(data.bold());
  EXPECT_EQ(log.data(log.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
  EXPECT_FALSE(log.flags(log.index(0, 0)) & Qt::ItemIsEditable);
}

// A 12-hour locale's time carries its suffix, as in "2:03:05 PM".
TEST(TickTextsTest, DateAndTimeFollowTheLocale) {
  const QDateTime when(QDate(2021, 7, 21), QTime(14, 3, 5));
  const struct {
    QLocale locale;
    QString date;
    QString time;
  } cases[] = {
      {QLocale(QLocale::Russian, QLocale::Russia), "21.07.2021", "14:03:05"},
      {QLocale(QLocale::German, QLocale::Germany), "21.07.21", "14:03:05"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "7/21/21", "2:03:05 PM"},
      {QLocale(QLocale::Chinese, QLocale::China), "2021/7/21", "14:03:05"},
      {QLocale(QLocale::Dutch, QLocale::Netherlands), "21-07-2021", "14:03:05"},
  };
  for (const auto& c : cases) {
    const TickTexts texts = TickTextsAt(when, c.locale);
    EXPECT_EQ(texts.date, c.date) << c.locale.name().toStdString();
    EXPECT_EQ(texts.time, c.time) << c.locale.name().toStdString();
  }
}

// Every locale's long time format loses its time-zone part and nothing else:
// seconds stay, no bracket, comma or space is left dangling.
TEST(TickTextsTest, NoLocaleKeepsATimeZone) {
  // Every locale Qt knows, checked one by one.
  const QList<QLocale> locales =
      QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
  ASSERT_GT(locales.size(), 100);
  for (const QLocale& locale : locales) {
    const QString format = TimeFormatWithoutZone(locale);
    SCOPED_TRACE(locale.name().toStdString() + " [" +
                 locale.timeFormat(QLocale::LongFormat).toStdString() + "] -> [" +
                 format.toStdString() + "]");
    // Text between single quotes is literal in Qt format strings, so a 't' there is not the
    // time-zone field.
    bool quoted = false;
    for (const QChar ch : format) {
      if (ch == u'\'') quoted = !quoted;
      EXPECT_FALSE(!quoted && ch == u't');
    }
    // The seconds field must survive removal of the zone.
    EXPECT_TRUE(format.contains(u's'));
    EXPECT_EQ(format.trimmed(), format);
    EXPECT_FALSE(format.endsWith(u',') || format.contains("()") || format.contains("[]"));
    EXPECT_FALSE(format.endsWith(u'(') || format.endsWith(u'['));
  }
}

}  // namespace
}  // namespace orvex
