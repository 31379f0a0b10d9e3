#include "settings/ini_document.h"
#include "settings_fixture.h"
#include "support/test_printers.h"

#include <QSettings>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <utility>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QVariant& value, std::ostream* os) {
  *os << value.typeName() << ' ' << value.toString().toStdString();
}
QT_END_NAMESPACE

namespace orvex {
namespace {

// QSettings itself is the reference: every file here is read or written by
// both, each QSettings on a file of its own (so nothing it remembers of another
// file plays a part).
class IniDocumentTest : public test::SettingsFolder {
 protected:
  QString freshPath() { return path(QStringLiteral("case-%1.ini").arg(++files_)); }

  QByteArray WrittenByQSettings(const std::vector<std::pair<QString, QString>>& values) {
    const QString file = freshPath();
    {
      QSettings settings(file, QSettings::IniFormat);
      for (const auto& [key, text] : values) settings.setValue(key, text);
      settings.sync();
      EXPECT_EQ(settings.status(), QSettings::NoError);
    }
    return contents(file);
  }

  // QSettings lists every key of a file but looks a key up only in its tidy
  // form: not empty, no "/" at either end, none doubled. Others are compared
  // by name alone.
  static bool CanBeLookedUp(const QString& key) {
    return !key.isEmpty() && !key.startsWith(u'/') && !key.endsWith(u'/') && !key.contains(u"//");
  }

  // What QSettings reads from `text`: every key with its value.
  std::vector<std::pair<QString, QVariant>> ReadByQSettings(const QByteArray& text) {
    const QString file = freshPath();
    writeFile(file, text);
    QSettings settings(file, QSettings::IniFormat);
    std::vector<std::pair<QString, QVariant>> values;
    QStringList keys = settings.allKeys();
    keys.sort();
    for (const QString& key : keys) {
      values.emplace_back(key, CanBeLookedUp(key) ? settings.value(key) : QVariant());
    }
    return values;
  }

  static std::vector<std::pair<QString, QVariant>> ReadByDocument(const QByteArray& text) {
    const IniDocument document = IniDocument::Parse(text);
    std::vector<std::pair<QString, QVariant>> values;
    QStringList keys = document.keys();
    keys.sort();
    for (const QString& key : keys) {
      values.emplace_back(key, CanBeLookedUp(key) ? document.value(key).value() : QVariant());
    }
    return values;
  }

  int files_ = 0;
};

// Keys and texts that touch every escape of the format.
const std::vector<std::pair<QString, QString>> kTrickyValues = {
    {"Orvex controller/First1", "First time ok"},
    {"Orvex controller%5CSettings/Volt 1 AC%2FDC", "-1"},
    {"Orvex controller/Blank", " "},
    {"Orvex controller/Padded", "  padded  "},
    {"Orvex controller/Empty", ""},
    {"Orvex controller/Separators", "a;b,c=d"},
    {"Orvex controller/Quotes", "say \"hi\" \\ back"},
    {"Orvex controller/Controls", "tab\tline\nreturn\r bell\a nul-free \x01\x1f end"},
    {"Orvex controller/Digits after escapes", QChar(0x01) + QString("1a") + QChar(0x1f) + "F9"},
    {"Orvex controller/Nul", QChar(u'a') + QString(QChar(u'\0')) + "1b"},
    {"Orvex controller/At", "@at"},
    {"Orvex controller/At twice", "@@"},
    {"Orvex controller/Byte array text", "@ByteArray(x)"},
    {"Orvex controller/Invalid text", "@Invalid()"},
    {"Orvex controller/Unicode",
     QString::fromUtf8("\u00e9 \u00ff \u03a9 \u007f \u0080 \U0001F600")},
    {QString::fromUtf8("Temp\u00e9rature \u03a9/\U0001F600 name"), "x"},
    {"No section", "general value"},
    {"General/x", "named General"},
    {"general/y", "named general"},
    {"%General/z", "named %General"},
    {"a/b/c", "a deeper key"},
    {"Comport%5CComPort1/CustomBaudRate", "dword:250000"},
};

TEST_F(IniDocumentTest, WritesWhatQSettingsWritesByteForByte) {
  IniDocument document;
  for (const auto& [key, text] : kTrickyValues) document.setString(key, text);
  const QByteArray expected = WrittenByQSettings(kTrickyValues);
  EXPECT_EQ(document.text(), expected) << expected.constData();
  // And reads it back as QSettings does.
  EXPECT_EQ(ReadByDocument(expected), ReadByQSettings(expected));
  for (const auto& [key, text] : kTrickyValues) {
    // QSettings reads a section written as [%General] back as "General", in
    // whatever case it had: no key path of the store is named so.
    if (key.startsWith(u"general/")) continue;
    EXPECT_EQ(IniDocument::Parse(expected).value(key), QVariant(text)) << key.toStdString();
  }
}

TEST_F(IniDocumentTest, ValuesItDidNotWriteKeepTheirTextAndTheirType) {
  const QByteArray handWritten =
      "; a comment\n"
      "[Orvex%20controller]\n"
      "List = a, \"b, c\" ,d\n"
      "Bytes=@ByteArray(x)\n"
      "Rect=@Rect(1 2 3 4)\n"
      "Spaced =  text with a comment ; here\n";
  IniDocument document = IniDocument::Parse(handWritten);
  document.setString("Orvex controller/Timing", "5");
  const QByteArray rewritten = document.text();
  EXPECT_EQ(ReadByDocument(rewritten), ReadByQSettings(rewritten));
  auto expected = ReadByQSettings(handWritten);
  expected.emplace_back("Orvex controller/Timing", QString("5"));
  std::sort(expected.begin(), expected.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  EXPECT_EQ(ReadByQSettings(rewritten), expected);
}

// Random texts from pieces that mean something to the format, with a fixed
// seed: the same cases every run.
class RandomText {
 public:
  explicit RandomText(unsigned seed) : engine_(seed) {}

  QByteArray pieces(int maxCount) {
    // clang-format off
    static const char* const kPieces[] = {
        "[",  "]",   "=",   ";",   "\"",  "\\",  ",",  " ",    "\t",   "\n",   "\r\n",
        "%",  "%2F", "%5C", "%25", "%4",  "%G1", "% 1", "%U00E9", "%U12", "%u0041", "U",
        "@",  "@@",  "@ByteArray(", "@Rect(1 2 3 4)", "@Size(1 2)", "@Point(", ")", "@Invalid()",
        "@String(", "x",  "ab", "General", "general", "%General", "\xc3\xa9", "\xff", "\xe2\x82",
        "\\x41", "\\x4g", "\\101", "\\0", "\\n", "\\q", "\\\n", "k", "v", "1", "F", " ,"};
    // clang-format on
    QByteArray text;
    const int count = std::uniform_int_distribution<int>(0, maxCount)(engine_);
    for (int i = 0; i < count; ++i) {
      text +=
          kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(engine_)];
    }
    return text;
  }

  QByteArray file() {
    QByteArray text;
    const int lines = std::uniform_int_distribution<int>(1, 8)(engine_);
    for (int i = 0; i < lines; ++i) {
      const int kind = std::uniform_int_distribution<int>(0, 9)(engine_);
      if (kind < 2) {
        text += '[' + pieces(3) + (kind == 0 ? "]" : "") + '\n';
      } else if (kind < 9) {
        text += pieces(3) + '=' + pieces(6) + '\n';
      } else {
        text += pieces(6) + '\n';
      }
    }
    return text;
  }

  // A text of up to eight characters; with "/" only when `slashes`.
  QString string(bool slashes = true) {
    static const char16_t kCharacters[] =
        u" \t\n\r\a\x01\x1f\"\\;,=@%[]aF9\u00e9\u00ff\u0100\u03a9/";
    QString text;
    const int count = std::uniform_int_distribution<int>(0, 8)(engine_);
    for (int i = 0; i < count; ++i) {
      text += QChar(kCharacters[std::uniform_int_distribution<std::size_t>(
          0, std::size(kCharacters) - (slashes ? 2 : 3))(engine_)]);
    }
    if (std::uniform_int_distribution<int>(0, 9)(engine_) == 0) text.insert(0, QChar(u'\0'));
    return text;
  }

 private:
  std::mt19937 engine_;
};

TEST_F(IniDocumentTest, ReadsRandomFilesAsQSettingsDoes) {
  RandomText random(20240611);
  for (int i = 0; i < 1500; ++i) {
    const QByteArray text = random.file();
    ASSERT_EQ(ReadByDocument(text), ReadByQSettings(text)) << "case " << i << ":\n"
                                                           << text.toPercentEncoding().constData();
  }
}

TEST_F(IniDocumentTest, WritesRandomTextsAsQSettingsDoes) {
  RandomText random(7);
  for (int i = 0; i < 200; ++i) {
    std::vector<std::pair<QString, QString>> values;
    for (int n = 0; n < 4; ++n) {
      // QSettings tidies the slashes of a key; the store's keys have one.
      values.emplace_back(u"Section " + random.string(false) + u'/' + random.string(false) + u'x',
                          random.string());
    }
    IniDocument document;
    for (const auto& [key, text] : values) document.setString(key, text);
    const QByteArray expected = WrittenByQSettings(values);
    ASSERT_EQ(document.text(), expected) << "case " << i;
  }
}

}  // namespace
}  // namespace orvex
