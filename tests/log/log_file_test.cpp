/*
 * Tests the .log format. SaveLogFile and EncodeLog write UTF-16 LE with a byte-order mark and CR
 * LF line ends: a "columns,rows" size line, one "cw column,width" line per column, then one
 * "column,row,text" line per non-empty cell. ParseLog, the incremental LogReader and ReadLogFile
 * read a file back from whichever encoding its mark names, or from the system code page when it
 * has none. They skip malformed lines but reject a broken size line. The expected bytes are built
 * by local helpers rather than by the writer under test. Saving onto a full disk must report the
 * system's reason and leave the earlier file in place.
 */
#include "log/log_file.h"
#include "log/log_reader.h"
#include "log/log_table.h"
#include "log/log_writer.h"

#include "core/error.h"
#include "log/measurement_log.h"
#include "log/tick_texts.h"
#include "small_disk.h"
#include "support/file_error_texts.h"
#include "support/test_printers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace orvex {
namespace {

using namespace Qt::StringLiterals;

// Encodes lines the plain way, independently of the writer under test.
QByteArray Utf16LeFile(const QStringList& lines, bool bom = true) {
  // With bom false the bytes are unmarked UTF-16 LE.
  QByteArray bytes;
  if (bom) bytes.append("\xFF\xFE", 2);
  for (const QString& line : lines) {
    const QString ended = line + QStringLiteral("\r\n");
    for (const QChar ch : ended) {
      // Each UTF-16 unit is written low byte first. Iterating over QChar splits a character
      // outside the basic plane into its two surrogate units.
      bytes.append(char(ch.unicode() & 0xFF));
      bytes.append(char(ch.unicode() >> 8));
    }
  }
  return bytes;
}

// Returns empty bytes when the file cannot be opened, so a missing file compares as empty.
QByteArray ReadAll(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

// A failing ASSERT here returns only from this helper.
void WriteAll(const QString& fileName, const QByteArray& bytes) {
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// The lines of a .log file as text, without the byte-order mark.
QStringList LinesOf(const QByteArray& file) {
  // Skips the two-byte mark and reads the rest as char16_t in the machine's byte order, which
  // matches the file's little-endian units on little-endian machines.
  QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(file.constData() + 2),
                                    (file.size() - 2) / 2);
  // A text that ends in CR LF splits into a final empty element, which is checked and then
  // dropped.
  QStringList lines = text.split(QStringLiteral("\r\n"));
  EXPECT_EQ(lines.last(), QString()) << "the last line ends in CR LF";
  lines.removeLast();
  return lines;
}

// The widths a new 11-column log saves, one line per column in column order.
const QStringList kWidthLines = {
    "cw 0,111", "cw 1,112", "cw 2,104", "cw 3,120", "cw 4,114",  "cw 5,110",
    "cw 6,109", "cw 7,106", "cw 8,104", "cw 9,103", "cw 10,110",
};
// Row 0 holds the column names.
const QStringList kHeaderLines = {
    "0,0,Date",         "1,0,Time",          "2,0,Solar Voltage",  "3,0,Battery voltage",
    "4,0,Load voltage", "5,0,Solar amp",     "6,0,Reg amp",        "7,0,Battery amp",
    "8,0,Load amp",     "9,0,Temperature 1", "10,0,Temperature 2",
};

// Each test gets its own temporary folder, which is removed afterwards.
class LogFileTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

// One row logged before any frame arrived, temperature 2 switched off, in a
// locale with day-month-year dates with dots and a 24-hour clock.
TEST_F(LogFileTest, LoggedRowIsWrittenByteForByte) {
  const QLocale locale(QLocale::Russian, QLocale::Russia);
  const TickTexts texts = TickTextsAt(QDateTime(QDate(2021, 7, 21), QTime(14, 3, 5)), locale);
  MeasurementLog log;
  log.LogTick(
      {texts.date, texts.time, "0,0", "0,0", "0,0", "0,0", "0,0", "0,0", "0,0", "0", "Disabled"});
  SaveLogFile(log.table(), path("example.log"));

  // Text after the second comma is taken whole, so a cell that holds "0,0" is written as "2,1,0,0"
  // with no quoting.
  const QStringList rowLines = {"0,1,21.07.2021", "1,1,14:03:05", "2,1,0,0",      "3,1,0,0",
                                "4,1,0,0",        "5,1,0,0",      "6,1,0,0",      "7,1,0,0",
                                "8,1,0,0",        "9,1,0",        "10,1,Disabled"};
  // "11,3" counts the header row, the logged row and the trailing empty row. Empty cells,
  // including the whole trailing row, have no lines.
  const QByteArray expected =
      Utf16LeFile(QStringList{"11,3"} + kWidthLines + kHeaderLines + rowLines);
  // The bytes are compared as hex, so a mismatch shows where the bytes differ.
  EXPECT_EQ(ReadAll(path("example.log")).toHex(' '), expected.toHex(' '));
}

// A new log has two rows, the header and the empty row that the next tick fills.
TEST_F(LogFileTest, FreshLogHoldsSizeWidthsAndHeadersOnly) {
  SaveLogFile(LogTable::NewLog(), path("empty.log"));
  EXPECT_EQ(ReadAll(path("empty.log")),
            Utf16LeFile(QStringList{"11,2"} + kWidthLines + kHeaderLines));
}

TEST_F(LogFileTest, ThreeLoggedRowsRoundTripWithWidths) {
  MeasurementLog log;
  // Three ticks give 5 rows: the header, the three logged rows and the trailing empty row.
  for (int i = 1; i <= 3; ++i) {
    log.LogTick({"21.07.2021", QStringLiteral("14:03:0%1").arg(i), "12,7", "13,1", "Disabled",
                 "0,0", "1,25", "-3,5", "0,0", "24", "Disabled"});
  }
  log.setColumnWidth(4, 150);
  SaveLogFile(log.table(), path("three.log"));

  const QStringList lines = LinesOf(ReadAll(path("three.log")));
  // 1 size line, plus 11 width lines, plus 11 cells for each of the 4 non-empty rows, gives 56
  // lines.
  ASSERT_EQ(lines.size(), 1 + 11 + 11 * 4);
  EXPECT_EQ(lines[0], "11,5");
  EXPECT_EQ(lines[5], "cw 4,150");
  EXPECT_EQ(lines.mid(12).size(), 44);
  EXPECT_TRUE(lines.contains("2,1,12,7"));

  const LogFileContents back = ReadLogFile(path("three.log"));
  ASSERT_TRUE(back.table.has_value()) << back.error.toStdString();
  // The comparison covers the whole table, including the column widths.
  EXPECT_TRUE(*back.table == log.table());
  EXPECT_EQ(back.table->cell(2, 3), "12,7");
  EXPECT_EQ(back.table->columnWidth(4), 150);
}

struct RoundTripCase {
  const char* what;
  QString text;
  QString line;              // how the cell (2, 1) is written
  // A null text means reading gives back text unchanged.
  QString back = QString();  // what reading gives, when it is not `text`
};

TEST_F(LogFileTest, CellTextsRoundTrip) {
  // The cases show the rules. A CR is always written as a tab. When a text holds a line feed, each
  // LF is also written as U+0008 and each null as U+0001, so "a\r\nb" becomes "a\t\bb". On
  // reading, a text that contains U+0008 is turned back: U+0008 becomes LF, tab becomes CR and
  // U+0001 becomes null. That is why a lone U+0008 or a tab beside a line break comes back
  // changed.
  const std::vector<RoundTripCase> cases = {
      {"decimal comma", "12,7", "2,1,12,7"},
      {"several commas", ",a,,b,", "2,1,,a,,b,"},
      {"disabled channel", "Disabled", "2,1,Disabled"},
      {"spaces kept", "  1,5 ", "2,1,  1,5 "},
      {"looks like a width line", "cw 3,99", "2,1,cw 3,99"},
      {"non-Latin text", QString::fromUtf8("23,4 °C µA Ω"), QString::fromUtf8("2,1,23,4 °C µA Ω")},
      {"outside the basic plane", QString::fromUtf8("☀\U0001F50B"),
       QString::fromUtf8("2,1,☀\U0001F50B")},
      {"carriage return and line feed", "a\r\nb", "2,1,a\t\bb"},
      {"line feed alone", "a\nb", "2,1,a\bb"},
      {"line break and a null", QString("x\r\n") + QChar(u'\0') + "y",
       QString("2,1,x\t\b") + QChar(u'\x01') + "y"},
      // U+0008 marks a substituted text; without a line feed there is none, so
      // the tab that stands for a lone CR stays a tab.
      {"carriage return alone", "top\rbottom", "2,1,top\tbottom", "top\tbottom"},
      {"tab without a line break", "a\tb", "2,1,a\tb"},
      {"null without a line break", QString("a") + QChar(u'\0') + "b",
       QString("2,1,a") + QChar(u'\0') + "b"},
      // A leading U+FEFF is a character of the text, not a byte-order mark.
      {"leading U+FEFF", u"\uFEFF12,7"_s, u"2,1,\uFEFF12,7"_s},
      {"two leading U+FEFF", u"\uFEFF\uFEFF12,7"_s, u"2,1,\uFEFF\uFEFF12,7"_s},
      {"U+FEFF alone", u"\uFEFF"_s, u"2,1,\uFEFF"_s},
      {"U+FEFF before a line break", u"\uFEFF\uFEFFa\nb"_s, u"2,1,\uFEFF\uFEFFa\bb"_s},
      {"U+FFFE", u"\uFFFEx"_s, u"2,1,\uFFFEx"_s},
      // Texts the format cannot hold exactly: they come back as the reader
      // gives them, and stay so.
      {"U+0008 alone", "a\bb", "2,1,a\bb", "a\nb"},
      {"line break beside a tab", "a\tb\nc", "2,1,a\tb\bc", "a\rb\nc"},
      {"line break beside U+0001", "x\x01\ny", "2,1,x\x01\by", QString("x") + QChar(u'\0') + "\ny"},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.what);
    LogTable table = LogTable::NewLog();
    table.appendRow();
    // Only three of the five given cells hold text, so cells (0,1) and (3,1) have no line. The
    // header row stays as NewLog made it.
    table.setRow(1, std::vector<QString>{"", "", c.text, "", "after"});
    SaveLogFile(table, path("cell.log"));
    const QStringList lines = LinesOf(ReadAll(path("cell.log")));
    EXPECT_TRUE(lines.contains(c.line)) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.contains("4,1,after"));
    EXPECT_FALSE(lines.contains("0,1,") || lines.contains("3,1,")) << "empty cells have no line";

    const LogFileContents back = ReadLogFile(path("cell.log"));
    ASSERT_TRUE(back.table.has_value());
    EXPECT_EQ(back.table->cell(2, 1), c.back.isNull() ? c.text : c.back);
    EXPECT_EQ(back.table->cell(0, 1), "");
    EXPECT_EQ(back.table->cell(4, 1), "after");
    // An intact header shows that no substituted text spilled into another cell's line.
    EXPECT_EQ(back.table->cell(0, 0), "Date") << "no text ran into other cells";

    // The text that reading gives must be a fixed point: saving it again reads back the same.
    // SaveLogFile must also write exactly EncodeLog's bytes.
    SaveLogFile(*back.table, path("again.log"));
    const LogFileContents again = ReadLogFile(path("again.log"));
    ASSERT_TRUE(again.table.has_value());
    EXPECT_TRUE(*again.table == *back.table) << "settled after one save";
    EXPECT_EQ(ReadAll(path("again.log")), EncodeLog(*back.table));
  }
}

// The same table in each encoding a file may come in, with each kind of line end.
TEST_F(LogFileTest, EncodingFollowsTheByteOrderMark) {
  // The text mixes LF, CR and CR LF line ends, and the reader must accept each one. ° and Ä check
  // that each encoding is decoded, not just read as bytes.
  const QString text =
      QString::fromUtf8("3,2\ncw 1,77\r0,0,Zeit\r\n1,0,Temp °C\n0,1,12,7\r\n2,1,Ä");
  QByteArray be("\xFE\xFF", 2);
  for (const QChar ch : text) {
    be.append(char(ch.unicode() >> 8));
    be.append(char(ch.unicode() & 0xFF));
  }
  QByteArray le("\xFF\xFE", 2);
  // text.utf16() is in the machine's order, so this copy is little-endian only on little-endian
  // machines.
  le.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"UTF-16 LE", le},
      {"UTF-16 BE", be},
      {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
      {"no mark (the system's code page)", QStringEncoder(QStringConverter::System)(text)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<LogTable> table = ParseLog(c.bytes);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->columnCount(), 3);
    // The size line gives 3 columns and 2 rows. Column 0 has no cw line, so it keeps the default
    // width.
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->columnWidth(1), 77);
    EXPECT_EQ(table->columnWidth(0), LogTable::kDefaultColumnWidth);
    EXPECT_EQ(table->cell(0, 0), "Zeit");
    EXPECT_EQ(table->cell(1, 0), QString::fromUtf8("Temp °C"));
    EXPECT_EQ(table->cell(0, 1), "12,7");
    EXPECT_EQ(table->cell(2, 1), QString::fromUtf8("Ä"));
  }
}

// The column count is the number at the start of the line, the row count the
// number right after the first comma; a number ends at its first character
// that is not a digit, and what follows the row count does not count.
TEST(LogReaderTest, SizeLineGivesTheNumbersBeforeAndAfterTheFirstComma) {
  const struct {
    const char* line;
    int columns;
    int rows;
  } cases[] = {
      {"11,3", 11, 3},    {"11,3 ", 11, 3},    {"11,3,x", 11, 3}, {"11,3x", 11, 3},
      {"11,3\t7", 11, 3}, {"11,3,4,5", 11, 3}, {"11 ,3", 11, 3},  {"11x,3", 11, 3},
      {"007,02", 7, 2},   {"1,1", 1, 1},       {"15,3;", 15, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Each size line is tried both as marked UTF-16 and as unmarked Latin-1 with CR LF.
    for (const bool utf16 : {false, true}) {
      const QStringList lines = {c.line, "0,0,Date", "0,2,last"};
      const QByteArray file = utf16 ? Utf16LeFile(lines) : lines.join("\r\n").toLatin1();
      const std::optional<LogTable> table = ParseLog(file);
      ASSERT_TRUE(table.has_value()) << (utf16 ? "UTF-16" : "no mark");
      EXPECT_EQ(table->columnCount(), c.columns);
      EXPECT_EQ(table->rowCount(), c.rows);
      EXPECT_EQ(table->cell(0, 0), "Date");
      // "0,2,last" lands in the table only when there are more than two rows. With "007,02" or
      // "1,1" it falls outside and is dropped.
      EXPECT_EQ(table->cell(0, 2), c.rows > 2 ? "last" : "");
    }
  }
}

// An empty size line gives no size: the table keeps the counts and widths of
// the one it is loaded over, and the lines after it are read into that.
TEST(LogReaderTest, EmptySizeLineKeepsTheCurrentCountsAndWidths) {
  // Gives 4 rows and three widths, so 3 columns. "cw 1,90" replaces 60, and "cw 3,99" names a
  // column that does not exist. "3,0" and "0,4" lie outside the 3×4 table.
  const LogShape current{4, {50, 60, 70}};
  const QStringList lines = {"",         "cw 1,90",    "cw 3,99",   "0,0,Date",
                             "2,3,last", "3,0,beyond", "0,4,beyond"};
  for (const QByteArray& file : {Utf16LeFile(lines), lines.join("\n").toLatin1()}) {
    const std::optional<LogTable> table = ParseLog(file, current);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->columnWidths(), (std::vector<int>{50, 90, 70}));
    EXPECT_EQ(table->cell(0, 0), "Date");
    EXPECT_EQ(table->cell(2, 3), "last");
    EXPECT_TRUE(table->rowIsEmpty(1) && table->rowIsEmpty(2));
  }
  // A file of only an empty line gives exactly the table of the current shape.
  const std::optional<LogTable> onlyTheLine = ParseLog("\r\n", current);
  ASSERT_TRUE(onlyTheLine.has_value());
  EXPECT_TRUE(*onlyTheLine == LogTable(current));
}

// The cases set the limits: 1000 columns and 50,000,000 rows are the most accepted (see the next
// test), and zero or negative counts are rejected. A count too long for 64 bits also fails rather
// than wrapping.
TEST(LogReaderTest, BrokenSizeLinesMakeTheFileCorrupt) {
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"empty file", ""},
      {"byte-order mark only", "\xFF\xFE"},
      {"no columns", "0,3\n"},
      {"no rows", "3,0\n"},
      {"no comma", "11\n"},
      {"no row count", "11,\n"},
      {"row count after the second comma", "11,,3\n"},
      {"not a number", "eleven,3\n"},
      {"no digits after the comma", "11,x3\n"},
      {"leading space", " 11,3\n"},
      {"a space only", " \n0,0,Date\n"},
      {"negative count", "-1,3\n"},
      {"2,000,000,000 rows", "11,2000000000\n0,0,Date\n"},
      {"rows beyond the limit", "11,50000001\n"},
      {"100,000 columns", "100000,3\n"},
      {"columns beyond the limit", "1001,3\n"},
      {"a count beyond 64 bits", "99999999999999999999999,3\n"},
  };
  for (const auto& [what, bytes] : cases) {
    EXPECT_FALSE(ParseLog(bytes).has_value()) << what;
  }
}

// Both counts sit at their limits, and the one cell sits at the last column 999 and the last row
// 49999999.
TEST(LogReaderTest, CountsAtTheLimitsAllocateNothingForRows) {
  const std::optional<LogTable> table = ParseLog("1000,50000000\n999,49999999,last\n");
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->columnCount(), kMaxLogColumns);
  EXPECT_EQ(table->rowCount(), kMaxLogRows);
  EXPECT_EQ(table->cell(999, 49999999), "last");
  // One block of row references and one arena chunk, not 50 million rows.
  EXPECT_LT(table->bytesAllocated(), std::size_t(2) << 20);
}

// Each bad line is skipped alone and the lines after it are still read. "cw 0,70000" is too wide,
// so column 0 keeps the default width. "1,0" has no text part and leaves the cell empty.
TEST(LogReaderTest, LinesOutsideTheTableOrFormAreSkipped) {
  const std::optional<LogTable> table = ParseLog(
      "3,2\n"
      "cw 3,50\n"     // no such column
      "cw 1,x\n"      // not a width
      "cw 2\n"        // no comma
      "cw 0,70000\n"  // beyond any sensible width
      "cw 1,80\n"
      "0,0,A\n"
      "3,0,beyond the columns\n"
      "0,2,beyond the rows\n"
      "just text\n"
      "\n"
      "1,0\n"  // no text part
      "1,x,bad row\n"
      "99999999999999999999,0,huge column\n"
      "2,0,C\n");
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->columnWidths(),
            (std::vector<int>{LogTable::kDefaultColumnWidth, 80, LogTable::kDefaultColumnWidth}));
  EXPECT_EQ(table->cell(0, 0), "A");
  EXPECT_EQ(table->cell(1, 0), "");
  EXPECT_EQ(table->cell(2, 0), "C");
  EXPECT_TRUE(table->rowIsEmpty(1));
}

// A later line for the same cell replaces the earlier one. "2,2," with empty text leaves row 2
// empty.
TEST(LogReaderTest, CellsListedOutOfOrderKeepTheLastText) {
  const std::optional<LogTable> table = ParseLog(
      "4,5\n"
      "1,3,first\n"
      "0,1,early\n"
      "3,3,d\n"
      "1,1,b\n"
      "1,3,second\n"
      "0,1,again\n"
      "0,4,x\n"
      "1,3,third\n"
      "2,2,\n");
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->cell(0, 1), "again");
  EXPECT_EQ(table->cell(1, 1), "b");
  EXPECT_EQ(table->cell(1, 3), "third");
  EXPECT_EQ(table->cell(3, 3), "d");
  EXPECT_EQ(table->cell(0, 4), "x");
  EXPECT_TRUE(table->rowIsEmpty(2));
}

// A file read in pieces gives the same table wherever the pieces end: inside a
// character, between CR and LF, inside the byte-order mark.
TEST(LogReaderTest, PiecesGiveTheSameTableAsTheWhole) {
  // The source holds a CR LF and a character outside the basic plane, so the cuts fall inside a
  // surrogate pair and inside substituted texts.
  LogTable source = LogTable::NewLog();
  source.appendRow();
  source.appendRow();
  source.setRow(
      1, std::vector<QString>{"21.07.2021", "14:03:05", QString::fromUtf8("12,7 °C"), "a\r\nb"});
  source.setRow(2, std::vector<QString>{"", QString::fromUtf8("\U0001F50B"), "Disabled"});
  // The UTF-8 version has a 3-byte mark and a 4-byte character, so cuts also fall inside multibyte
  // sequences.
  QByteArray utf8 = QString::fromUtf8("3,3\r\n0,0,Ä\r\n0,1,\U0001F50B\r\n2,2,end").toUtf8();
  utf8.prepend("\xEF\xBB\xBF");
  for (const QByteArray& file : {EncodeLog(source), utf8}) {
    const std::optional<LogTable> whole = ParseLog(file);
    ASSERT_TRUE(whole.has_value());
    // The cuts include 0 and the full size, so one of the two feeds can be empty.
    for (qsizetype cut = 0; cut <= file.size(); ++cut) {
      LogReader reader;
      reader.feed(QByteArrayView(file).first(cut));
      reader.feed(QByteArrayView(file).sliced(cut));
      const std::optional<LogTable> pieces = reader.finish();
      ASSERT_TRUE(pieces.has_value()) << "cut at " << cut;
      EXPECT_TRUE(*pieces == *whole) << "cut at " << cut;
    }
  }
  // EncodeLog followed by ParseLog reproduces the source table itself.
  EXPECT_TRUE(*ParseLog(EncodeLog(source)) == source);
}

// A file with more columns than a new log keeps all 15 of them. Columns without a cw line get the
// default width.
TEST_F(LogFileTest, WiderFileKeepsItsColumnsWithDefaultWidths) {
  WriteAll(path("wide.log"),
           Utf16LeFile({"15,3", "cw 0,90", "cw 14,33", "0,0,Date", "14,0,Extra", "14,1,x"}));
  const LogFileContents contents = ReadLogFile(path("wide.log"));
  ASSERT_TRUE(contents.table.has_value());
  EXPECT_EQ(contents.table->columnCount(), 15);
  EXPECT_EQ(contents.table->columnWidth(0), 90);
  EXPECT_EQ(contents.table->columnWidth(7), LogTable::kDefaultColumnWidth);
  EXPECT_EQ(contents.table->columnWidth(14), 33);
  EXPECT_EQ(contents.table->cell(14, 0), "Extra");
}

TEST_F(LogFileTest, ReadErrorsNameTheFile) {
  const QString missing = path("missing.log");
  EXPECT_EQ(ReadLogFile(missing).error,
            QStringLiteral("Cannot open file \"%1\". %2").arg(missing, test::kNoSuchFileText));

  // A "0,3" size line has no columns, so the file is corrupt.
  WriteAll(path("corrupt.log"), Utf16LeFile({"0,3", "0,0,Date"}));
  EXPECT_EQ(ReadLogFile(path("corrupt.log")).error,
            "File contains no data or corrupt file " + path("corrupt.log"));

  // A folder named like a log cannot be opened as a file. Only the start of the message is
  // checked, because the system's reason differs from platform to platform.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.log"));
  const LogFileContents folder = ReadLogFile(path("folder.log"));
  EXPECT_FALSE(folder.table.has_value());
  EXPECT_TRUE(
      folder.error.startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(path("folder.log"))))
      << folder.error.toStdString();
}

// A progress callback that returns false cancels the read. The empty error tells a cancel apart
// from a failure.
TEST_F(LogFileTest, CancelledReadGivesNeitherTableNorError) {
  SaveLogFile(LogTable::NewLog(), path("a.log"));
  const LogFileContents contents = ReadLogFile(path("a.log"), [](qint64, qint64) { return false; });
  EXPECT_FALSE(contents.table.has_value());
  EXPECT_TRUE(contents.error.isEmpty());
}

// The reason is matched as a case-insensitive substring after the fixed "Cannot create file"
// prefix.
TEST_F(LogFileTest, SaveErrorsNameTheFileAndTheReason) {
  const struct {
    const char* what;
    QString name;
    QString reason;
  } cases[] = {
      {"no name", "", "No file name specified"},
      {"missing folder", path("gone/a.log"), test::kNoSuchFolderText},
      {"name of a folder", dir_.path(), "Filename refers to a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      SaveLogFile(LogTable::NewLog(), c.name);
      ADD_FAILURE() << "saved";
    } catch (const Error& e) {
      EXPECT_TRUE(e.text().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(c.name)))
          << e.text().toStdString();
      EXPECT_TRUE(e.text().contains(c.reason, Qt::CaseInsensitive)) << e.text().toStdString();
    }
  }
}

// Saving onto a disk that runs full: the save either completes, and the file
// reads back as the table, or fails naming the system's reason and leaves the
// earlier file as it was and no temporary file behind. The log is a little
// over a megabyte, so that it goes out in a large write and a small last one;
// the disk runs out during the large one, during the last one, or not at all.
TEST(LogSaveTest, FullDiskFailsWithItsReasonAndKeepsTheEarlierFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no small disk (tmpfs or RLIMIT_FSIZE) to fill";
#endif
  constexpr qint64 kPage = 4096;
  constexpr qint64 kMegabyte = qint64(1) << 20;
  const std::vector<QString> cells = {"21.07.2021", "14:03:05", "20,39501953125", "13,1",
                                      "1,9",        "0,0",      "1,25",           "-3,5",
                                      "0,0",        "24",       "Disabled"};
  LogTable table = LogTable::NewLog();
  // Rows are added 100 at a time until the encoding is within 60,000 bytes of a megabyte, then one
  // at a time, re-encoding after each batch. The loop stops once the size passes 1 MiB + 6000, so
  // the file ends just above that.
  for (qint64 size = 0; size < kMegabyte + 6000; size = EncodeLog(table).size()) {
    for (int i = size < kMegabyte - 60000 ? 100 : 1; i > 0; --i) {
      table.setRow(table.rowCount() - 1, cells);
      table.appendRow();
    }
  }
  const QByteArray bytes = EncodeLog(table);
  const qint64 size = bytes.size();
  ASSERT_GT(size, kMegabyte + 4096);
  ASSERT_LT(size, kMegabyte + 16 * 1024) << "the last write is small";

  const struct {
    const char* what;
    qint64 free;
    bool saves;
  } cases[] = {
      {"runs out in the large write", 64 * 1024, false},
      {"runs out in the last write", (size - 1) / kPage * kPage, false},
      {"just fits", (size + kPage - 1) / kPage * kPage, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own 8 MiB disk, so earlier cases leave nothing behind.
    test::SmallDisk disk(8 * kMegabyte);
    const QString name = disk.path("kept.log");
    // The earlier file is a saved new log. It is read before the disk is filled, so it can be
    // compared afterwards.
    SaveLogFile(LogTable::NewLog(), name);
    const QByteArray before = ReadAll(name);
    ASSERT_TRUE(disk.leaveFree(c.free));

    QString error;
    try {
      SaveLogFile(table, name);
    } catch (const Error& e) {
      error = e.text();
    }
    disk.release();

    // Any file whose name contains ".log" is listed, so a leftover beside kept.log would show up.
    const QStringList left = QDir(disk.folder()).entryList({"*.log*"}, QDir::Files);
    EXPECT_EQ(left, QStringList{"kept.log"}) << "no temporary file left behind";
    const QByteArray after = ReadAll(name);
    if (c.saves) {
      EXPECT_EQ(error, "");
      EXPECT_TRUE(after == bytes) << after.size() << " bytes of " << size;
    } else {
      // The message names the file and the system's text for the failed write.
      EXPECT_EQ(error, QStringLiteral("Cannot write file \"%1\". %2").arg(name, disk.reason()));
      EXPECT_TRUE(after == before) << "the earlier file holds " << after.size() << " bytes";
    }
  }
}

// On a device that is always full, the writer reports the failure and the
// device names the reason.
TEST(LogSaveTest, WriterReportsADeviceThatIsFull) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no /dev/full";
#endif
  // On Linux, every write to /dev/full fails with ENOSPC. Opening it unbuffered makes the failure
  // reach WriteLog's result rather than a later flush.
  QFile full(QStringLiteral("/dev/full"));
  if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) GTEST_SKIP() << "no /dev/full";
  EXPECT_FALSE(WriteLog(LogTable::NewLog(), full));
  // The device's error text is the C library's message for ENOSPC.
  EXPECT_EQ(full.errorString(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

}  // namespace
}  // namespace orvex
