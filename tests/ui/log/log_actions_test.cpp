/*
 * Tests the log window's toolbar actions, open, save, save as, export to a workbook or CSV and
 * print, on a MeasurementLog, with FakeLogDialogs answering file and printer dialogs from queues
 * and FakePrompts collecting boxes. Each click runs through RunGuarded as the toolbar does, so a
 * thrown error becomes one Error box that errors() reads back. Exports are checked by unzipping
 * the workbook and parsing its XML, or by loading it with openpyxl; printouts are PDFs checked
 * with pdfinfo, pdftotext and pdftoppm. Several tests tick rows during a load, save or export, or
 * cancel it, to check which rows each operation takes.
 */
#include "ui/log/log_actions.h"

#include "core/guard.h"
#include "log/column_letters.h"
#include "log/log_file.h"
#include "log/log_writer.h"
#include "log/measurement_log.h"
#include "log/small_disk.h"
#include "log/tick_rows.h"
#include "log/xlsx_log_exporter.h"
#include "log/zip_reader.h"
#include "support/fake_prompts.h"
#include "support/file_error_texts.h"
#include "support/test_printers.h"
#include "ui/log/fake_log_dialogs.h"
#include "ui/log/log_printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace orvex {
namespace {

using namespace Qt::StringLiterals;
using test::FakeLogDialogs;
using test::FakePrompts;
using test::FirstColumn;
using test::Row;

// An unreadable file gives an empty array, so a comparison fails rather than the test stopping.
QByteArray ReadAll(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Members are built in declaration order, so actions_ must stay below log_, dialogs_ and
// exporter_, the objects it is given.
class LogActionsTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir_.filePath(name); }

  // A file written by another log with `rows` logged rows tagged f1, f2, ...
  QString fileWithRows(const QString& name, int rows) {
    // A separate log writes the file, so the fixture's log_ and its logged-row count stay
    // untouched.
    MeasurementLog other;
    for (int i = 1; i <= rows; ++i) other.LogTick(Row(QStringLiteral("f%1").arg(i)));
    SaveLogFile(other.table(), path(name));
    return path(name);
  }

  // Unlike the settings fixture, the count of bytes written is not checked.
  void writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Only Error boxes, the kind a guarded click shows for a thrown error.
  QStringList errors() const {
    const std::vector<QString> texts = prompts_.texts(FakePrompts::Kind::Error);
    return QStringList(texts.begin(), texts.end());
  }

  QTemporaryDir dir_;
  MeasurementLog log_;
  FakeLogDialogs dialogs_;
  XlsxLogExporter exporter_;
  FakePrompts prompts_;
  LogActions actions_{log_, dialogs_, exporter_};

  // As the toolbar runs a handler: through the guard, errors shown in a box.
  void Click(void (LogActions::*handler)()) {
    // RunGuarded returns whether the handler finished; it is ignored here, and tests look at the
    // boxes instead.
    RunGuarded(prompts_, [&] { (actions_.*handler)(); });
  }
};

// ---------------------------------------------------------------------------
// Open

TEST_F(LogActionsTest, OpenReplacesTheTableAndKeepsLoggedRows) {
  // Three ticks before the open give a table of Date, a, b, c and a trailing empty row, which the
  // open replaces.
  const QString file = fileWithRows("ten.log", 10);
  for (const char* tag : {"a", "b", "c"}) log_.LogTick(Row(tag));
  dialogs_.openNames << file;
  Click(&LogActions::OpenClick);
  EXPECT_TRUE(errors().empty()) << errors().join("|").toStdString();
  // The loaded rows replace the table, which still ends in an empty row, while loggedRows keeps
  // the 3 ticks and does not count the file's rows.
  EXPECT_EQ(FirstColumn(log_.table()),
            (QStringList{"Date", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", ""}));
  EXPECT_EQ(log_.loggedRows(), 3);
  EXPECT_EQ(actions_.openedFileName(), file);

  log_.LogTick(Row("t"));
  // mid(10) skips Date and f1 to f9, so the tick must land right after f10.
  EXPECT_EQ(FirstColumn(log_.table()).mid(10), (QStringList{"f10", "t", ""}))
      << "the next tick follows the loaded rows";
}

TEST_F(LogActionsTest, OpeningASmallerFileShowsNoneOfTheEarlierRows) {
  // Twenty ticks leave a longer table than the five-row file; none of the old rows may remain
  // after the loaded ones, while loggedRows goes on from 20 to 21.
  for (int i = 0; i < 20; ++i) log_.LogTick(Row("old"));
  dialogs_.openNames << fileWithRows("five.log", 5);
  Click(&LogActions::OpenClick);
  EXPECT_EQ(FirstColumn(log_.table()), (QStringList{"Date", "f1", "f2", "f3", "f4", "f5", ""}));
  log_.LogTick(Row("t"));
  EXPECT_EQ(FirstColumn(log_.table()),
            (QStringList{"Date", "f1", "f2", "f3", "f4", "f5", "t", ""}));
  EXPECT_EQ(log_.loggedRows(), 21);
}

TEST_F(LogActionsTest, FailedOpensLeaveTheTableAsItWas) {
  log_.LogTick(Row("kept"));
  const QByteArray before = EncodeLog(log_.table());
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.log"));
  // The case table below names this file as one without columns.
  writeFile("corrupt.log", QByteArray("\xFF\xFE"
                                      "0\0,\0"
                                      "3\0\r\0\n\0",
                                      12));
  // A size line reads columns then rows, as the 1048577-row test shows; 11 columns by 2000000000
  // rows must be rejected as corrupt rather than allocated.
  writeFile("huge.log", "11,2000000000\r\n0,0,Date\r\n");
  const struct {
    const char* what;
    QString name;
    QString error;  // as the error box shows it
  } cases[] = {
      {"no file", path("missing.log"), "File does not exist."},
      {"no columns", path("corrupt.log"),
       "File contains no data or corrupt file " + path("corrupt.log") + "."},
      {"absurd row count", path("huge.log"),
       "File contains no data or corrupt file " + path("huge.log") + "."},
      {"a folder", path("folder.log"), "Cannot open file \"" + path("folder.log") + "\". "},
  };
  // Each failure shows one error box starting with the expected text, after which a system reason
  // may follow; the table is compared byte for byte through EncodeLog and must not be left
  // loading.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prompts_.clear();
    dialogs_.openNames << c.name;
    Click(&LogActions::OpenClick);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].startsWith(c.error)) << errors()[0].toStdString();
    EXPECT_EQ(EncodeLog(log_.table()), before);
    EXPECT_FALSE(log_.loading());
  }
  prompts_.clear();
  // With no queued name the dialog answers as a cancel: no box, and the table is unchanged.
  Click(&LogActions::OpenClick);  // cancelled
  EXPECT_TRUE(prompts_.boxes.empty());
  EXPECT_EQ(EncodeLog(log_.table()), before);
}

// An empty size line keeps the counts and widths the table has; the file's
// lines are read into that size.
TEST_F(LogActionsTest, OpenWithAnEmptySizeLineKeepsTheCountsAndWidths) {
  // Three ticks make five rows: Date, a, b, c and the trailing empty row.
  for (const char* tag : {"a", "b", "c"}) log_.LogTick(Row(tag));  // 5 rows
  log_.setColumnWidth(4, 150);
  // An empty size line, then a width line for column 1 and cells as column, row, text; the cell at
  // row 5 lies past the five rows and is dropped.
  writeFile(
      "unsized.log",
      QString("\r\ncw 1,90\r\n0,0,Datum\r\n0,1,x\r\n0,4,e\r\n0,5,beyond the rows\r\n").toLatin1());
  dialogs_.openNames << path("unsized.log");
  Click(&LogActions::OpenClick);
  EXPECT_TRUE(errors().empty()) << errors().join("|").toStdString();
  EXPECT_EQ(log_.table().columnCount(), 11);
  // The file's cells replace the rows' contents: rows 2 and 3 have none in the file and come out
  // empty, not kept as b and c.
  EXPECT_EQ(FirstColumn(log_.table()), (QStringList{"Datum", "x", "", "", "e"}));
  EXPECT_EQ(log_.table().columnWidth(1), 90);
  EXPECT_EQ(log_.table().columnWidth(4), 150);
  // Column 1 takes the file's 90, column 4 keeps the 150 set before the open, and column 0 keeps
  // the width it had.
  EXPECT_EQ(log_.table().columnWidth(0), 111);

  log_.LogTick(Row("t"));
  // The next tick fills row 5, the first row past the loaded content, and a new empty row follows.
  EXPECT_EQ(FirstColumn(log_.table()), (QStringList{"Datum", "x", "", "", "e", "t", ""}));
}

// A text beginning with U+FEFF, once or more, is saved, opened and shown with
// every one of them.
TEST_F(LogActionsTest, LeadingU_FEFFSurvivesSaveOpenAndView) {
  // One, two and three leading U+FEFF, and one before a text with a line break.
  const QStringList texts = {u"\uFEFF\uFEFF12,7"_s, u"\uFEFF"_s, u"\uFEFF\uFEFF\uFEFFx"_s,
                             u"\uFEFFa\nb"_s};
  MeasurementLog::TickCells cells = Row("r");
  // Columns from 2 on take the texts; columns 0 and 1 keep what Row put there.
  for (int i = 0; i < texts.size(); ++i) cells[std::size_t(2 + i)] = texts[i];
  log_.LogTick(cells);
  dialogs_.saveNames << path("marks.log");
  Click(&LogActions::SaveAsClick);
  // The second round opens the file that round one's Save wrote from the loaded table, so the
  // marks must survive a save of a loaded log as well.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    log_.Clear();
    dialogs_.openNames << path("marks.log");
    Click(&LogActions::OpenClick);
    ASSERT_TRUE(errors().empty()) << errors().join("|").toStdString();
    for (int i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(log_.data(log_.index(0, 2 + i)).toString(), texts[i]) << "column " << 2 + i;
    }
    Click(&LogActions::SaveClick);  // and again: the file stays as it is
  }
}

// The ticks made during the load land after the loaded rows; loggedRows counts those two ticks
// only, and the wait is shown with the file's name.
TEST_F(LogActionsTest, TicksWhileAFileLoadsFollowTheLoadedRows) {
  dialogs_.openNames << fileWithRows("two.log", 2);
  dialogs_.whileWorking = [this] {
    log_.LogTick(Row("w1"));
    log_.LogTick(Row("w2"));
  };
  Click(&LogActions::OpenClick);
  EXPECT_EQ(dialogs_.workTexts, QStringList{"Opening two.log"});
  EXPECT_EQ(FirstColumn(log_.table()), (QStringList{"Date", "f1", "f2", "w1", "w2", ""}));
  EXPECT_EQ(log_.loggedRows(), 2);
}

// The load is cancelled before the worker starts (the pool's one thread is
// busy), so the outcome does not depend on timing.
TEST_F(LogActionsTest, CancelledLoadChangesNothingButKeepsTicks) {
  // The global pool is cut to one thread and kept busy by a task blocked on release, so the load
  // cannot start before the fake dialog cancels it.
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(1);
  QSemaphore started;
  QSemaphore release;
  pool->start([&] {
    started.release();
    release.acquire();
  });
  // Waits until the blocking task runs, so the pool's only thread is surely taken before the
  // click.
  started.acquire();

  log_.LogTick(Row("a"));
  dialogs_.openNames << fileWithRows("five.log", 5);
  dialogs_.whileWorking = [this] { log_.LogTick(Row("during")); };
  dialogs_.cancelWork = true;
  Click(&LogActions::OpenClick);
  // Lets the blocking task end and waits for the pool before anything is checked, then restores
  // the pool's size for later tests.
  release.release();
  pool->waitForDone();
  pool->setMaxThreadCount(threads);

  EXPECT_TRUE(prompts_.boxes.empty());
  // Nothing from the file arrives: the tick made before and the tick made during the cancelled
  // load stay, and no box is shown.
  EXPECT_EQ(FirstColumn(log_.table()), (QStringList{"Date", "a", "during", ""}));
  EXPECT_FALSE(log_.loading());
}

// ---------------------------------------------------------------------------
// Save and Save as

TEST_F(LogActionsTest, SaveBeforeAnyOpenFailsToCreateTheFile) {
  // With no file opened or saved, Save has an empty name and fails to create the file.
  Click(&LogActions::SaveClick);
  EXPECT_EQ(errors(), QStringList{"Cannot create file \"\". No file name specified."});
}

// Open sets the name Save uses, and Save As to b.log does not change it: the later Save goes to
// a.log, while b.log holds the rows as they were at the Save As.
TEST_F(LogActionsTest, SaveWritesToTheNameTheOpenDialogLastAccepted) {
  dialogs_.openNames << fileWithRows("a.log", 2);
  Click(&LogActions::OpenClick);
  dialogs_.saveNames << path("b.log");
  Click(&LogActions::SaveAsClick);
  log_.LogTick(Row("new"));
  Click(&LogActions::SaveClick);
  EXPECT_TRUE(errors().empty()) << errors().join("|").toStdString();
  EXPECT_EQ(FirstColumn(*ReadLogFile(path("a.log")).table),
            (QStringList{"Date", "f1", "f2", "new", ""}));
  EXPECT_EQ(FirstColumn(*ReadLogFile(path("b.log")).table), (QStringList{"Date", "f1", "f2", ""}));
}

// A failed open still sets the name, so the next Save creates the missing file with the current
// table.
TEST_F(LogActionsTest, SaveCreatesTheFileAnOpenDidNotFind) {
  dialogs_.openNames << path("new.log");
  Click(&LogActions::OpenClick);
  EXPECT_EQ(errors(), QStringList{"File does not exist."});
  log_.LogTick(Row("x"));
  Click(&LogActions::SaveClick);
  ASSERT_TRUE(QFile::exists(path("new.log")));
  EXPECT_TRUE(*ReadLogFile(path("new.log")).table == log_.table());
}

// A cancelled Save As writes nothing, no extension is added to a bare name, and a missing folder
// gives a create error ending in the system's reason.
TEST_F(LogActionsTest, SaveAsUsesTheNameAsTyped) {
  Click(&LogActions::SaveAsClick);  // cancelled
  EXPECT_TRUE(QDir(dir_.path()).isEmpty());
  dialogs_.saveNames << path("no extension");
  Click(&LogActions::SaveAsClick);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"no extension"});
  dialogs_.saveNames << path("gone/x.log");
  Click(&LogActions::SaveAsClick);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0], "Cannot create file \"" + path("gone/x.log") + "\". " +
                             test::InErrorBox(test::kNoSuchFolderText));
}

// Save writes the table as it was when the save began; rows ticked meanwhile
// stay in the log and count as not yet saved.
TEST_F(LogActionsTest, SaveWritesTheRowsUpToItsStartAndTracksUnsavedRows) {
  // A fresh log has nothing unsaved; each tick makes it unsaved.
  EXPECT_FALSE(log_.hasUnsavedRows());
  log_.LogTick(Row("a"));
  log_.LogTick(Row("b"));
  EXPECT_TRUE(log_.hasUnsavedRows());
  dialogs_.saveNames << path("s.log");
  // The save writes a, b only; the row ticked during the save stays in the table and keeps the log
  // unsaved.
  dialogs_.whileWorking = [this] { log_.LogTick(Row("during")); };
  Click(&LogActions::SaveAsClick);
  EXPECT_TRUE(errors().empty()) << errors().join("|").toStdString();
  EXPECT_EQ(dialogs_.workTexts, QStringList{"Saving s.log"});
  EXPECT_EQ(FirstColumn(*ReadLogFile(path("s.log")).table), (QStringList{"Date", "a", "b", ""}));
  EXPECT_EQ(FirstColumn(log_.table()), (QStringList{"Date", "a", "b", "during", ""}));
  EXPECT_TRUE(log_.hasUnsavedRows()) << "the row ticked during the save";

  // Without ticks during the save, a save of all rows clears the unsaved flag.
  dialogs_.whileWorking = {};
  dialogs_.saveNames << path("s.log");
  Click(&LogActions::SaveAsClick);
  EXPECT_FALSE(log_.hasUnsavedRows());
  EXPECT_EQ(FirstColumn(*ReadLogFile(path("s.log")).table),
            (QStringList{"Date", "a", "b", "during", ""}));

  // A loaded file holds its rows; a clear leaves nothing to save.
  log_.LogTick(Row("c"));
  // Opening discards the tick c and shows the file's rows, which count as saved.
  dialogs_.openNames << path("s.log");
  Click(&LogActions::OpenClick);
  EXPECT_FALSE(log_.hasUnsavedRows());
  log_.LogTick(Row("d"));
  EXPECT_TRUE(log_.hasUnsavedRows());
  log_.Clear();
  EXPECT_FALSE(log_.hasUnsavedRows());
}

// The save is cancelled before the worker starts (the pool's one thread is
// busy), so the outcome does not depend on timing.
TEST_F(LogActionsTest, CancelledSaveKeepsTheEarlierFile) {
  // A first save makes the file the cancelled save must leave as it is.
  log_.LogTick(Row("a"));
  dialogs_.saveNames << path("s.log");
  Click(&LogActions::SaveAsClick);
  const QByteArray before = ReadAll(path("s.log"));
  ASSERT_FALSE(before.isEmpty());
  log_.LogTick(Row("b"));

  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(1);
  QSemaphore started;
  QSemaphore release;
  pool->start([&] {
    started.release();
    release.acquire();
  });
  started.acquire();
  dialogs_.saveNames << path("s.log");
  dialogs_.cancelWork = true;
  // Cancelled before its worker runs, the save shows no box and leaves the earlier file unchanged.
  Click(&LogActions::SaveAsClick);
  release.release();
  pool->waitForDone();
  pool->setMaxThreadCount(threads);

  EXPECT_TRUE(prompts_.boxes.empty());
  EXPECT_EQ(ReadAll(path("s.log")), before);
  // Hidden entries are listed too, so a temporary file left beside s.log would show.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"s.log"});
  EXPECT_TRUE(log_.hasUnsavedRows());

  dialogs_.cancelWork = false;
  dialogs_.saveNames << path("s.log");
  Click(&LogActions::SaveAsClick);
  // After a cancel the rows stay unsaved, and the next Save As writes both rows.
  EXPECT_EQ(FirstColumn(*ReadLogFile(path("s.log")).table), (QStringList{"Date", "a", "b", ""}))
      << "the next save works";
}

// An empty file name gives the bare application name; otherwise the file's name without its folder
// comes first. A star follows whichever name leads when rows are unsaved.
TEST(LogActionsTitleTest, NamesTheFileAndMarksUnsavedRows) {
  const struct {
    const char* file;
    bool unsaved;
    const char* title;
  } cases[] = {
      {"", false, "Orvex controller v2"},
      {"", true, "Orvex controller v2*"},
      {"/data/run 7.log", false, "run 7.log - Orvex controller v2"},
      {"/data/run 7.log", true, "run 7.log* - Orvex controller v2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LogActions::WindowTitle("Orvex controller v2", c.file, c.unsaved), c.title);
  }
}

// ---------------------------------------------------------------------------
// Export

struct SheetCell {
  // "s" for a shared string, "inlineStr" for an inline one, empty when the cell has no t
  // attribute.
  QString type;
  // Index into numberFormatOfStyle; a cell without an s attribute gets 0.
  int style = -1;
  QString text;
  // Set only when the cell has a v or is element, so an empty cell written with no value stays
  // false.
  bool hasValue = false;
};

struct Workbook {
  QString dimension;
  std::map<QString, SheetCell> cells;  // by reference ("A1")
  // Every c element's reference in document order, to check that nothing outside the expected
  // range is written.
  QStringList cellOrder;
  std::vector<QString> numberFormatOfStyle;  // numFmtId per cellXfs entry
};

// A sheet's text with Excel's escapes of control characters ("_x0001_") decoded.
QString Unescaped(const QString& text) {
  // Replaces each escape with the character of its four hex digits: "a_x0001_b" becomes a, U+0001,
  // b; text between matches is copied as it is.
  static const QRegularExpression escape("_x([0-9A-Fa-f]{4})_");
  QString result;
  qsizetype at = 0;
  for (QRegularExpressionMatchIterator it = escape.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    result += text.mid(at, match.capturedStart() - at);
    result += QChar(char16_t(match.captured(1).toUShort(nullptr, 16)));
    at = match.capturedEnd();
  }
  return result + text.mid(at);
}

// Reads the first sheet back from the file on disk.
Workbook ReadWorkbook(const QString& fileName) {
  Workbook book;
  // The workbook's parts by their names inside the zip.
  const QMap<QString, QByteArray> zip = test::ReadZip(fileName);
  EXPECT_TRUE(zip.contains("xl/worksheets/sheet1.xml")) << zip.keys().join(",").toStdString();

  // Shared strings by their position, the index a v element of an "s" cell holds; text inside
  // child elements is joined.
  QStringList shared;
  QXmlStreamReader strings(zip.value("xl/sharedStrings.xml"));
  while (!strings.atEnd()) {
    if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"si") {
      shared << strings.readElementText(QXmlStreamReader::IncludeChildElements);
    }
  }

  QXmlStreamReader styles(zip.value("xl/styles.xml"));
  // Only xf elements inside cellXfs are cell styles; the flag skips xf elements in other lists.
  bool inCellXfs = false;
  while (!styles.atEnd()) {
    const auto token = styles.readNext();
    if (token == QXmlStreamReader::StartElement && styles.name() == u"cellXfs") inCellXfs = true;
    if (token == QXmlStreamReader::EndElement && styles.name() == u"cellXfs") inCellXfs = false;
    if (token == QXmlStreamReader::StartElement && inCellXfs && styles.name() == u"xf") {
      book.numberFormatOfStyle.push_back(styles.attributes().value("numFmtId").toString());
    }
  }
  EXPECT_FALSE(styles.hasError()) << styles.errorString().toStdString();

  QXmlStreamReader sheet(zip.value("xl/worksheets/sheet1.xml"));
  QString current;
  while (!sheet.atEnd()) {
    const auto token = sheet.readNext();
    if (token != QXmlStreamReader::StartElement) continue;
    if (sheet.name() == u"dimension") book.dimension = sheet.attributes().value("ref").toString();
    if (sheet.name() == u"c") {
      // The reference of the latest c element; the v or is elements that follow fill in that cell.
      current = sheet.attributes().value("r").toString();
      SheetCell& cell = book.cells[current];
      cell.type = sheet.attributes().value("t").toString();
      const QStringView style = sheet.attributes().value("s");
      cell.style = style.isEmpty() ? 0 : style.toInt();
      book.cellOrder << current;
    }
    if (sheet.name() == u"v") {
      SheetCell& cell = book.cells[current];
      const QString value = sheet.readElementText();
      cell.hasValue = true;
      // A shared-string cell holds an index into the list; any other cell holds its text directly.
      cell.text = Unescaped(cell.type == "s" ? shared.value(value.toInt()) : value);
    }
    if (sheet.name() == u"is") {
      SheetCell& cell = book.cells[current];
      cell.hasValue = true;
      cell.text = Unescaped(sheet.readElementText(QXmlStreamReader::IncludeChildElements));
    }
  }
  EXPECT_FALSE(sheet.hasError()) << sheet.errorString().toStdString();
  return book;
}

// Ten dated rows, a row of texts a spreadsheet could take for numbers, formulas or controls, and a
// row of U+FEFF marks; every cell must arrive as a text styled with format 49.
TEST_F(LogActionsTest, ExportWritesEveryCellAsText) {
  for (int i = 1; i <= 10; ++i) log_.LogTick(Row(QStringLiteral("%1.07.2021").arg(i)));
  log_.LogTick({"1e5", "007", "a\r\nb", "=1+1", "Disabled", "12,7", "<&>", QString::fromUtf8("°C"),
                QString("ctl") + QChar(u'\x01'), "", "last"});
  const QString marks = u"\uFEFF\uFEFF12,7"_s;
  log_.LogTick({marks, u"\uFEFF"_s, u"\uFEFFa\r\nb"_s, "", "", "", "", "", "", "", ""});
  // One header, twelve ticks and the trailing empty row make 14.
  ASSERT_EQ(log_.table().rowCount(), 14);
  dialogs_.exportNames << path("book");
  Click(&LogActions::ExportClick);
  EXPECT_TRUE(errors().empty()) << errors().join("|").toStdString();
  // A bare name is given .xlsx.
  ASSERT_TRUE(QFile::exists(path("book.xlsx"))) << "a name without an extension gets .xlsx";

  const Workbook book = ReadWorkbook(path("book.xlsx"));
  // 14 rows by 11 columns, A to K.
  EXPECT_EQ(book.dimension, "A1:K14");
  QStringList expectedOrder;
  for (int row = 0; row < 14; ++row) {
    for (int column = 0; column < 11; ++column) {
      const QString ref = ColumnLetters(column + 1) + QString::number(row + 1);
      expectedOrder << ref;
      SCOPED_TRACE(ref.toStdString());
      ASSERT_TRUE(book.cells.count(ref));
      const SheetCell& cell = book.cells.at(ref);
      // Carriage returns are dropped, so a cell holding a\r\nb is expected as a\nb.
      const QString text = log_.table().cell(column, row).remove(u'\r');
      EXPECT_EQ(cell.text, text);
      // Empty cells are written without a value but still with their style, as cellOrder below
      // lists all 154 references.
      EXPECT_EQ(cell.hasValue, !text.isEmpty());
      if (!text.isEmpty()) {
        EXPECT_TRUE(cell.type == "s" || cell.type == "inlineStr") << cell.type.toStdString();
      }
      ASSERT_LT(std::size_t(cell.style), book.numberFormatOfStyle.size());
      EXPECT_EQ(book.numberFormatOfStyle[std::size_t(cell.style)], "49") << "formatted as text (@)";
    }
  }
  EXPECT_EQ(book.cellOrder, expectedOrder) << "nothing beyond A1:K14";
  EXPECT_EQ(book.cells.at("C12").text, "a\nb");
  // Every leading U+FEFF is kept, on either way a text goes to the sheet.
  EXPECT_EQ(book.cells.at("A13").text, marks);
  EXPECT_EQ(book.cells.at("B13").text, u"\uFEFF"_s);
  EXPECT_EQ(book.cells.at("C13").text, u"\uFEFFa\nb"_s);
}

// A cancelled export writes nothing. An empty log gives the header and the trailing empty row,
// A1:K2, and a given extension such as .xls is kept; a dot in a folder name does not count as an
// extension.
TEST_F(LogActionsTest, ExportKeepsAGivenExtensionAndCancelWritesNothing) {
  Click(&LogActions::ExportClick);
  EXPECT_TRUE(QDir(dir_.path()).isEmpty());
  dialogs_.exportNames << path("old.xls");
  Click(&LogActions::ExportClick);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"old.xls"});
  EXPECT_EQ(ReadWorkbook(path("old.xls")).dimension, "A1:K2");
  EXPECT_EQ(LogActions::ExportFileName("/x/a.b/c"), "/x/a.b/c.xlsx");
}

// The failed create leaves no file and no folder behind.
TEST_F(LogActionsTest, ExportToAMissingFolderFailsToCreateTheFile) {
  dialogs_.exportNames << path("gone/book.xlsx");
  Click(&LogActions::ExportClick);
  EXPECT_EQ(errors(), QStringList{"Cannot create file \"" + path("gone/book.xlsx") + "\". " +
                                  test::InErrorBox(test::kNoSuchFolderText)});
  EXPECT_TRUE(QDir(dir_.path()).isEmpty());
}

// Exporting onto a disk that runs full: the failure names the system's reason
// and the earlier workbook stays as it was, with no temporary file beside it.
// The disk runs out half-way through the workbook and in its last page.
TEST_F(LogActionsTest, ExportOntoAFullDiskNamesTheReasonAndKeepsTheEarlierWorkbook) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no small disk (tmpfs or RLIMIT_FSIZE) to fill";
#endif
  // 3000 rows make the workbook larger than 64 KiB, so half-way and the last page are different
  // sizes.
  for (int i = 0; i < 3000; ++i) log_.LogTick(Row(QString::number(i)));
  dialogs_.exportNames << path("sized.xlsx");
  Click(&LogActions::ExportClick);
  const qint64 size = QFileInfo(path("sized.xlsx")).size();
  ASSERT_GT(size, 64 * 1024);
  // Free space is set in whole pages of 4096 bytes.
  constexpr qint64 kPage = 4096;

  const struct {
    const char* what;
    qint64 free;
  } cases[] = {
      {"half-way", size / 2 / kPage * kPage},
      {"in the last page", (size - 1) / kPage * kPage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prompts_.clear();
    // A disk four workbooks in size, rounded to whole pages, with an earlier workbook written
    // before space is taken away.
    test::SmallDisk disk(4 * size / kPage * kPage);
    const QString name = disk.path("kept.xlsx");
    MeasurementLog small;
    XlsxLogExporter().Export(small.table(), name);
    const QByteArray before = ReadAll(name);
    ASSERT_FALSE(before.isEmpty());
    // Under a file-size limit the temporary workbook runs out first.
    ASSERT_TRUE(disk.leaveFree(c.free));

    dialogs_.exportNames << name;
    Click(&LogActions::ExportClick);
    // Space is given back before the checks, so a failing assertion leaves no full disk to the
    // next case.
    disk.release();
    ASSERT_EQ(errors().size(), 1u);
    // On tmpfs the exact system reason is known; under a file-size limit only the prefix is
    // checked and the reason must not be an unknown error.
    if (disk.isTmpfs()) {
      EXPECT_EQ(errors()[0], QString("Cannot write file \"" + name + "\". " + disk.reason() + "."));
    } else {
      EXPECT_TRUE(errors()[0].startsWith("Cannot write file \"" + name + "\". "))
          << errors()[0].toStdString();
      EXPECT_FALSE(errors()[0].contains("Unknown error")) << errors()[0].toStdString();
    }
    EXPECT_TRUE(ReadAll(name) == before);
    // The pattern also matches names with a suffix after .xlsx, so a temporary workbook left
    // beside the kept one would show.
    EXPECT_EQ(QDir(disk.folder()).entryList({"*.xlsx*"}, QDir::Files), QStringList{"kept.xlsx"});
  }
}

TEST_F(LogActionsTest, ExportRefusesMoreRowsThanASheetHolds) {
  // A size line of 11 columns by 1048577 rows with one cell in its last row, one row more than a
  // worksheet's 1048576.
  writeFile("long.log", "11,1048577\r\n0,0,Date\r\n5,1048576,last\r\n");
  dialogs_.openNames << path("long.log");
  Click(&LogActions::OpenClick);
  ASSERT_EQ(log_.table().rowCount(), 1048577);
  dialogs_.exportNames << path("long.xlsx");
  Click(&LogActions::ExportClick);
  EXPECT_EQ(errors(),
            QStringList{"The log has 1048577 rows and 11 columns; a worksheet holds at most "
                        "1048576 rows and 16384 columns."});
  // The export is refused before any file is made.
  EXPECT_FALSE(QFile::exists(path("long.xlsx")));
}

// Defined with the print tests below.
QString RunTool(const QString& program, const QStringList& arguments);

// The workbook read back by openpyxl: every cell a text by default; with
// "Numbers as numbers", read-outs that are numbers in the locale's decimal
// separator are numeric cells and everything else stays text.
TEST_F(LogActionsTest, NumbersAsNumbersGivesNumericCellsToOpenpyxl) {
#ifdef _WIN32
  GTEST_SKIP() << "openpyxl is Linux's /usr/bin/python3, which a Windows program cannot start";
#endif
  // The default locale is German for its decimal comma and is set back at the end.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  log_.LogTick(Row("21.07.21"));
  log_.LogTick({"22.07.21", "09:00:00", "12,7 V", "1,2,3", "16,", "9,9E-6", "-0,5", "", "x",
                "1E999", "Disabled"});
  // In row 2, "16,", "9,9E-6" and "-0,5" are numbers with the comma; "12,7 V", "1,2,3" and
  // "1E999", which overflows a double, stay texts, as do the date, the time and "Disabled".
  const struct {
    bool numbers;
    // Row 1 and row 2, columns A to K: "n" a number, "s" a text, "-" empty.
    const char* types[2];
  } cases[] = {
      {false, {"sssssssssss", "sssssss-sss"}},
      {true, {"ssnnnnnnnns", "ssssnnn-sss"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.numbers);
    ExportChoice choice;
    choice.fileName = path(c.numbers ? "numbers" : "texts");
    choice.numbersAsNumbers = c.numbers;
    // Queued for the export dialog, with a bare name that the export extends with .xlsx.
    dialogs_.exportChoices.push_back(choice);
    Click(&LogActions::ExportClick);
    EXPECT_TRUE(errors().empty()) << errors().join("|").toStdString();

    // Prints each cell's data type and value as JSON, one list per row.
    const QString script = QStringLiteral(
        "import sys, json, openpyxl\n"
        "sheet = openpyxl.load_workbook(sys.argv[1]).active\n"
        "print(json.dumps([[[c.data_type, c.value] for c in row] for row in "
        "sheet.iter_rows()]))\n");
    const QJsonArray rows =
        QJsonDocument::fromJson(
            RunTool("/usr/bin/python3", {"-c", script, choice.fileName + ".xlsx"}).toUtf8())
            .array();
    // The header row, two rows and the trailing empty row.
    ASSERT_EQ(rows.size(), 4) << "header, two rows, the empty row";
    for (int column = 0; column < 11; ++column) {
      EXPECT_EQ(rows[0][column][0].toString(), "s");
      EXPECT_EQ(rows[3][column][1].type(), QJsonValue::Null);
    }
    for (int row = 1; row <= 2; ++row) {
      for (int column = 0; column < 11; ++column) {
        SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(row).arg(column).toStdString());
        const QJsonArray cell = rows[row][column].toArray();
        const QString text = log_.table().cell(column, row);
        switch (c.types[row - 1][column]) {
          case 's':
            EXPECT_EQ(cell[0].toString(), "s");
            EXPECT_EQ(cell[1].toString(), text);
            break;
          case 'n': {
            EXPECT_EQ(cell[0].toString(), "n");
            // The expected number is the text with comma made a point and a trailing point
            // dropped: "16," gives "16." and then 16, "-0,5" gives -0.5.
            QString number = text;
            number.replace(u',', u'.');
            if (number.endsWith(u'.')) number.chop(1);
            EXPECT_DOUBLE_EQ(cell[1].toDouble(), number.toDouble()) << text.toStdString();
            break;
          }
          default:
            EXPECT_EQ(cell[1].type(), QJsonValue::Null);
        }
      }
    }
  }
  // Restores the locale saved at the start.
  QLocale::setDefault(before);
}

// CSV from the export dialog: ".csv" added to a bare name, the chosen format,
// the rows up to the export's start.
TEST_F(LogActionsTest, CsvExportWritesTheChosenFormatOfTheRowsUpToItsStart) {
  // The German default locale would give a decimal comma; the chosen format's point and tab must
  // win over it.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  log_.LogTick(Row("a"));
  ExportChoice choice;
  choice.fileName = path("data");
  choice.format = ExportChoice::Format::Csv;
  // A point as the decimal separator and a tab as the field separator.
  choice.csv = CsvFormat{u'.', u'\t'};
  dialogs_.exportChoices.push_back(choice);
  dialogs_.whileWorking = [this] { log_.LogTick(Row("during")); };
  Click(&LogActions::ExportClick);
  EXPECT_TRUE(errors().empty()) << errors().join("|").toStdString();
  EXPECT_EQ(dialogs_.workTexts, QStringList{"Exporting data.csv"});
  // The header, the one row ticked before the export and what follows the last line break; the row
  // ticked during the export is not written.
  const QList<QByteArray> records = ReadAll(path("data.csv")).split('\n');
  ASSERT_EQ(records.size(), 3);
  // A UTF-8 byte order mark starts the file.
  EXPECT_TRUE(
      records[0].startsWith("\xEF\xBB\xBF"
                            "Timestamp\tDate\tTime\t"));
  EXPECT_TRUE(
      records[1].startsWith("\ta\t14:03:05\t12.7\t13.1\t1.9\t0.0\t1.25\t-3.5\t0.0\t24\tDisabled"))
      << records[1].toStdString();
  EXPECT_EQ(FirstColumn(log_.table()), (QStringList{"Date", "a", "during", ""}));
  // A bare name gets .csv, while a name that has an extension keeps it.
  EXPECT_EQ(LogActions::CsvFileName("/x/a.b/c"), "/x/a.b/c.csv");
  EXPECT_EQ(LogActions::CsvFileName("/x/c.txt"), "/x/c.txt");
  QLocale::setDefault(before);
}

// ---------------------------------------------------------------------------
// Print

QString RunTool(const QString& program, const QStringList& arguments) {
  // Waits up to 60 seconds; a program that does not finish or exits with a non-zero code fails the
  // test, showing its error output, and its standard output is returned.
  QProcess process;
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString() << " did not run";
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// A distinct reading with many digits for every cell: tokens on paper that
// are found exactly once each, and only when printed whole.
QString Reading(int column, int row) {
  // Column number, three-digit row and a long fraction: column 0, row 7 gives "1007,39501953125".
  return QStringLiteral("%1%2,39501953125").arg(column + 1).arg(row, 3, 10, QChar(u'0'));
}

class PrintTest : public LogActionsTest {
 protected:
#ifdef _WIN32
  // Skips every print test on Windows.
  void SetUp() override {
    GTEST_SKIP() << "the printed PDF is read back with poppler's tools, Linux programs";
  }
#endif
  // Prints to a PDF, the printer set up as `setUp` says; false when nothing
  // was printed.
  bool print(const QString& pdf, const std::function<void(QPrinter&)>& setUp = {}) {
    // Stands in for the print dialog: a PDF at the given path on A4, then the test's own setup,
    // and true as an accepted dialog.
    dialogs_.choosePrinterAnswer = [&](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      printer.setPageSize(QPageSize(QPageSize::A4));
      if (setUp) setUp(printer);
      return true;
    };
    Click(&LogActions::PrintClick);
    // True when a PDF was written, so a print that stopped with an error returns false.
    return QFile::exists(pdf);
  }

  static int PageCount(const QString& pdf) {
    const QString info = RunTool("pdfinfo", {pdf});
    // The page count from pdfinfo's Pages line; 0 when the line is missing.
    return QRegularExpression(R"(Pages:\s+(\d+))").match(info).captured(1).toInt();
  }
  static QString PageText(const QString& pdf, int page) {
    return RunTool("pdftotext",
                   {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
  }

  // Every word of a page lies between two of the table's vertical borders,
  // crossing none: no text runs out of its cell, where it would be cut off.
  // (Text extraction reads a cut-off text whole, so reading it back alone
  // would not show this.)
  void expectWordsInsideTheirCells(const QString& pdf, int page) {
    SCOPED_TRACE(page);
    // The page's number, as pdftoppm and pdftotext take it.
    const QString number = QString::number(page);
    // At 72 pixels per inch a pixel is a point, the unit of the word boxes.
    const QString image = path("page-" + number);
    RunTool("pdftoppm",
            {"-r", "72", "-f", number, "-l", number, "-gray", "-singlefile", pdf, image});
    const QImage pixels(image + ".pgm");
    ASSERT_FALSE(pixels.isNull());
    // Top and bottom of all dark pixels, grey below 160, on the page.
    int top = pixels.height();
    int bottom = -1;
    for (int y = 0; y < pixels.height(); ++y) {
      for (int x = 0; x < pixels.width(); ++x) {
        if (qGray(pixels.pixel(x, y)) < 160) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    ASSERT_GT(bottom, top);
    std::vector<int> borders;  // columns of pixels dark over the table's height
    for (int x = 0; x < pixels.width(); ++x) {
      int dark = 0;
      for (int y = top; y <= bottom; ++y) dark += qGray(pixels.pixel(x, y)) < 160 ? 1 : 0;
      // A border is a pixel column dark over more than 90 percent of that height: for a table 500
      // pixels high, more than 450 dark pixels.
      if (dark > (bottom - top) * 9 / 10) borders.push_back(x);
    }
    ASSERT_GE(borders.size(), 2u);

    // pdftotext's word boxes in points, which match the pixel positions at 72 per inch.
    const QString boxes = RunTool("pdftotext", {"-bbox", "-f", number, "-l", number, pdf, "-"});
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
    int words = 0;
    for (QRegularExpressionMatchIterator it = word.globalMatch(boxes); it.hasNext(); ++words) {
      const QRegularExpressionMatch match = it.next();
      const double left = match.captured(1).toDouble();
      const double right = match.captured(2).toDouble();
      // Each word must lie right of the first border and left of the last, and no border may run
      // through it.
      EXPECT_LT(borders.front(), left) << match.captured(3).toStdString();
      EXPECT_GT(borders.back(), right) << match.captured(3).toStdString();
      for (const int x : borders) {
        EXPECT_FALSE(x > left && x < right)
            << match.captured(3).toStdString() << " crosses the border at " << x;
      }
    }
    EXPECT_GT(words, 0);
  }
};

// Eighty rows of eleven long readings: the printout must be portrait even when landscape is asked
// for, use at least four pages, and hold every reading and header once.
TEST_F(PrintTest, PrintsEveryTextWholeInPortraitWithTheHeaderOnce) {
  constexpr int kRows = 80;
  for (int row = 1; row <= kRows; ++row) {
    MeasurementLog::TickCells cells;
    for (int column = 0; column < 11; ++column) cells[std::size_t(column)] = Reading(column, row);
    log_.LogTick(cells);
  }
  const QString pdf = path("log.pdf");
  ASSERT_TRUE(print(pdf, [](QPrinter& printer) {
    // Landscape, set as the user would choose it, which the print turns back to portrait.
    printer.setPageOrientation(QPageLayout::Landscape);  // the user's choice, overruled
  }));
  ASSERT_TRUE(errors().empty()) << errors().join("|").toStdString();

  const QString info = RunTool("pdfinfo", {pdf});
  const QRegularExpressionMatch size =
      QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(info);
  ASSERT_TRUE(size.hasMatch()) << info.toStdString();
  // A portrait page is narrower than it is tall, and a rotation of 0 means it is not turned.
  EXPECT_LT(size.captured(1).toDouble(), size.captured(2).toDouble()) << "portrait";
  EXPECT_TRUE(info.contains(QRegularExpression(R"(Page rot:\s+0\b)"))) << info.toStdString();
  const int pages = PageCount(pdf);
  EXPECT_GE(pages, 4) << "80 rows of 11 long readings take more than one page each way";

  // Every text whole, once; the headers only on the first row of pages.
  const QString text = RunTool("pdftotext", {pdf, "-"});
  // Counting whole words, so a reading cut in two would not be found.
  const QStringList words = text.split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 0; column < 11; ++column) {
      EXPECT_EQ(words.count(Reading(column, row)), 1) << Reading(column, row).toStdString();
    }
  }
  for (const QString& header : LogTable::LogHeaders()) {
    // Each header once: the headers are printed only on the first row of pages.
    EXPECT_EQ(text.count(header), 1) << header.toStdString() << " printed once, whole";
  }
  const QString firstPage = PageText(pdf, 1).trimmed();
  EXPECT_TRUE(firstPage.startsWith("Date")) << firstPage.left(80).toStdString();
  // The last page holds the last reading, Reading(10, 80).
  EXPECT_TRUE(PageText(pdf, pages).contains(Reading(10, kRows)))
      << "the last page ends the last column band";
  for (int page = 1; page <= pages; ++page) expectWordsInsideTheirCells(pdf, page);

  // The first page as pixels: a table centred across the page, each cell boxed.
  RunTool("pdftoppm",
          {"-r", "96", "-f", "1", "-l", "1", "-gray", "-singlefile", pdf, path("page")});
  const QImage page(path("page.pgm"));
  ASSERT_FALSE(page.isNull());
  int left = page.width();
  int right = -1;
  int top = page.height();
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      if (qGray(page.pixel(x, y)) < 160) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
      }
    }
  }
  ASSERT_GE(right, left);
  // Centred: the space left of the table and right of it differ by at most 3 pixels.
  EXPECT_NEAR(left, page.width() - 1 - right, 3) << "centred";
  int dark = 0;
  for (int x = left; x <= right; ++x) dark += qGray(page.pixel(x, top)) < 160 ? 1 : 0;
  // The table's topmost dark row is dark for more than 90 percent of its width, a border line.
  EXPECT_GT(dark, (right - left) * 9 / 10) << "a border along the top of the table";
  int boxedColumns = 0;  // vertical lines running the table's height
  for (int x = left; x <= right; ++x) {
    int run = 0;
    // A pixel column dark in more than 190 of the table's first 200 rows counts as a vertical
    // border.
    for (int y = top; y < top + 200; ++y) run += qGray(page.pixel(x, y)) < 160 ? 1 : 0;
    if (run > 190) ++boxedColumns;
  }
  EXPECT_GE(boxedColumns, 4) << "borders between the cells";
}

// A text wider than the page wraps within a column of the page's width, a
// text with line breaks takes its lines; both are printed whole.
TEST_F(PrintTest, TextsWiderThanThePageWrapAndLineBreaksStartLines) {
  // Forty pieces of 13 characters, 520 characters in all, with no space to break at.
  QString wide;
  for (int i = 0; i < 40; ++i) wide += QStringLiteral("%1-0123456789").arg(i, 2, 10, QChar(u'0'));
  log_.LogTick({"21.07.2021", "14:03:05", wide, "upper line\r\nlower line", "1,9", "0,0", "1,25",
                "-3,5", "0,0", "24", "after"});
  const QString pdf = path("wide.pdf");
  ASSERT_TRUE(print(pdf));
  ASSERT_TRUE(errors().empty()) << errors().join("|").toStdString();

  QString text = RunTool("pdftotext", {pdf, "-"});
  // Checked before whitespace is removed: the two lines of the cell come out on separate lines.
  EXPECT_TRUE(text.contains(QRegularExpression(R"(upper line\s*\n\s*lower line)")))
      << text.toStdString();
  // With all whitespace removed, a wrapped text reads back whole.
  text.remove(QRegularExpression(R"(\s)"));
  EXPECT_TRUE(text.contains(wide)) << text.toStdString();
  for (const QString& header : LogTable::LogHeaders()) {
    // Spaces are removed from each header too, to match the text they are counted in.
    EXPECT_EQ(text.count(QString(header).remove(u' ')), 1) << header.toStdString();
  }
  EXPECT_EQ(text.count("after"), 1);
  for (int page = 1; page <= PageCount(pdf); ++page) expectWordsInsideTheirCells(pdf, page);
}

// A row taller than a page goes on over the next pages, cut between its
// lines: every line printed once, whole.
TEST_F(PrintTest, RowTallerThanAPageGoesOnOverPages) {
  // 150 lines, L001 to L150, in one cell, too many for one page.
  QStringList lines;
  for (int i = 1; i <= 150; ++i) lines << QStringLiteral("L%1").arg(i, 3, 10, QChar(u'0'));
  log_.LogTick(Row("before"));
  log_.LogTick({"21.07.2021", "14:03:05", lines.join(u'\n'), "beside", "1,9", "0,0", "1,25", "-3,5",
                "0,0", "24", "Disabled"});
  log_.LogTick(Row("after"));
  const QString pdf = path("tall.pdf");
  ASSERT_TRUE(print(pdf));
  ASSERT_TRUE(errors().empty()) << errors().join("|").toStdString();
  const int pages = PageCount(pdf);
  EXPECT_GE(pages, 3);

  QStringList words;
  for (int page = 1; page <= pages; ++page) {
    words << PageText(pdf, page).split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts);
    expectWordsInsideTheirCells(pdf, page);
  }
  for (const QString& line : lines) EXPECT_EQ(words.count(line), 1) << line.toStdString();
  EXPECT_EQ(words.count("beside"), 1);
  // "Disabled" is in the last column of each of the three rows, the tall one included, so it
  // appears 3 times.
  EXPECT_EQ(words.count("Disabled"), 3) << "the last column of every row";
  // The row before the tall row is printed before its first line, and the row after follows its
  // last line.
  EXPECT_LT(words.indexOf("before"), words.indexOf("L001"));
  EXPECT_LT(words.indexOf("L150"), words.indexOf("after"));
}

// The page range of the print dialog: only those pages, as they are in the
// whole printout.
TEST_F(PrintTest, PrintsOnlyThePagesOfTheChosenRange) {
  // 150 rows of readings give at least six pages to choose ranges from.
  for (int row = 1; row <= 150; ++row) {
    MeasurementLog::TickCells cells;
    for (int column = 0; column < 11; ++column) cells[std::size_t(column)] = Reading(column, row);
    log_.LogTick(cells);
  }
  const QString all = path("all.pdf");
  ASSERT_TRUE(print(all));
  const int pages = PageCount(all);
  ASSERT_GE(pages, 6);

  const struct {
    const char* what;
    int from;
    int to;
    int first;  // the first page printed, of the whole printout
    int count;  // pages printed
  } cases[] = {
      {"pages 2 to 3", 2, 3, 2, 2},
      {"one page", 4, 4, 4, 1},
      {"a range running past the end", pages - 1, pages + 5, pages - 1, 2},
      {"no range", 0, 0, 1, pages},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString pdf = path(QStringLiteral("range-%1-%2.pdf").arg(c.from).arg(c.to));
    ASSERT_TRUE(print(pdf, [&c](QPrinter& printer) {
      printer.setPrintRange(QPrinter::PageRange);
      printer.setFromTo(c.from, c.to);
    }));
    ASSERT_EQ(PageCount(pdf), c.count);
    for (int page = 1; page <= c.count; ++page) {
      // Each printed page must equal the page at the same place in the whole printout.
      EXPECT_EQ(PageText(pdf, page), PageText(all, c.first + page - 1)) << "page " << page;
    }
  }

  const QString beyond = path("beyond.pdf");
  // A range starting past the last page prints nothing and shows an error with the page count.
  EXPECT_FALSE(print(beyond, [pages](QPrinter& printer) {
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(pages + 1, pages + 2);
  }));
  EXPECT_EQ(errors(), QStringList{QStringLiteral("Nothing to print: the log fills %1 pages, and "
                                                 "the chosen pages start at page %2.")
                                      .arg(pages)
                                      .arg(pages + 1)});
}

// Cancelled while pages go out: the pages before stay, nothing further is
// printed.
TEST_F(PrintTest, CancelStopsBeforeTheNextPage) {
  for (int row = 1; row <= 150; ++row) {
    MeasurementLog::TickCells cells;
    for (int column = 0; column < 11; ++column) cells[std::size_t(column)] = Reading(column, row);
    log_.LogTick(cells);
  }
  const QString all = path("all.pdf");
  ASSERT_TRUE(print(all));
  ASSERT_GE(PageCount(all), 6);

  const QString cut = path("cut.pdf");
  // Calls the printer directly to give it a progress callback; the callback's false answer
  // cancels.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(cut);
  printer.setPageSize(QPageSize(QPageSize::A4));
  int pageReports = 0;
  const qint64 rows = log_.table().rowCount();
  // The callback allows two page reports and refuses the third, so three reports are made and
  // Print returns false.
  EXPECT_FALSE(LogPrinter::Print(log_.table(), printer, [&](qint64 done, qint64) {
    // The second half of the progress counts pages.
    if (done >= rows) ++pageReports;
    return pageReports <= 2;
  }));
  EXPECT_EQ(pageReports, 3);
  // If a file is written at all, it holds exactly the first two pages of the whole printout.
  if (QFile::exists(cut)) {
    ASSERT_EQ(PageCount(cut), 2);
    EXPECT_EQ(PageText(cut, 1), PageText(all, 1));
    EXPECT_EQ(PageText(cut, 2), PageText(all, 2));
  }

  // Cancelled while the texts are measured: nothing printed at all.
  const QString none = path("none.pdf");
  printer.setOutputFileName(none);
  // Refusing at the first report, while texts are still measured, leaves no file at all.
  EXPECT_FALSE(LogPrinter::Print(log_.table(), printer, [](qint64, qint64) { return false; }));
  EXPECT_FALSE(QFile::exists(none));
}

// A printer dialog answered with false prints nothing, even with a file name set, and shows no
// box.
TEST_F(LogActionsTest, CancelledPrintWritesNothing) {
  dialogs_.choosePrinterAnswer = [this](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path("log.pdf"));
    return false;
  };
  Click(&LogActions::PrintClick);
  EXPECT_TRUE(prompts_.boxes.empty());
  EXPECT_FALSE(QFile::exists(path("log.pdf")));
}

}  // namespace
}  // namespace orvex
