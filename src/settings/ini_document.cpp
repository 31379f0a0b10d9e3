#include "settings/ini_document.h"

#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace orvex {
namespace {

// --- lines -----------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Line {
  QByteArrayView text;
  qsizetype equals = -1;  // the first "=" outside quotes, within text; -1 for none
};

// The next line from `pos` on, and `pos` moved past it; nothing at the end.
// A line ends at a line break or a ";" outside quotes; a "\" takes the next
// character (a line break too) into the line; a ";" that starts a line makes
// the rest of it a comment. Blank lines and leading blanks are skipped.
std::optional<Line> NextLine(QByteArrayView data, qsizetype& pos) {
  const qsizetype size = data.size();
  qsizetype start = pos;
  while (start < size && IsBlank(data[start])) ++start;

  qsizetype equals = -1;
  bool quoted = false;
  qsizetype i = start;
  while (i < size) {
    const char c = data[i++];
    if (c == '=') {
      if (!quoted && equals < 0) equals = i - 1;
    } else if (c == '\n' || c == '\r') {
      if (i == start + 1) {
        ++start;
      } else if (!quoted) {
        --i;
        break;
      }
    } else if (c == '\\') {
      if (i < size) {
        const char escaped = data[i++];
        // "\" before CR LF or LF CR takes both.
        if (i < size &&
            ((escaped == '\n' && data[i] == '\r') || (escaped == '\r' && data[i] == '\n'))) {
          ++i;
        }
      }
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ';') {
      if (i == start + 1) {
        while (i < size && data[i] != '\n' && data[i] != '\r') ++i;
        while (i < size && IsBlank(data[i])) ++i;
        start = i;
      } else if (!quoted) {
        --i;
        break;
      }
    }
  }
  pos = i;
  if (i <= start) return std::nullopt;
  return Line{data.sliced(start, i - start), equals < 0 ? -1 : equals - start};
}

// --- keys ------------------------------------------------------------------

bool IsPlainKeyCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c == u'-' || c == u'.';
}

char HexDigitUpper(unsigned value) { return "0123456789ABCDEF"[value & 0xF]; }

// "/" becomes "\", letters, digits and "_-." stay, anything else is "%XX" up to
// U+00FF and "%UXXXX" above.
QByteArray EscapeKey(const QString& key) {
  QByteArray escaped;
  escaped.reserve(key.size() * 3 / 2);
  for (const QChar qc : key) {
    const char16_t c = qc.unicode();
    if (c == u'/') {
      escaped += '\\';
    } else if (IsPlainKeyCharacter(c)) {
      escaped += static_cast<char>(c);
    } else if (c <= 0xFF) {
      escaped += '%';
      escaped += HexDigitUpper(c >> 4);
      escaped += HexDigitUpper(c);
    } else {
      escaped += "%U";
      for (int shift = 12; shift >= 0; shift -= 4) escaped += HexDigitUpper(c >> shift);
    }
  }
  return escaped;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The inverse of EscapeKey, lenient as QSettings is: a "%" without the digits
// it needs stands for itself.
QString UnescapeKey(QByteArrayView key) {
  const QString decoded = QString::fromUtf8(key);
  QString result;
  result.reserve(decoded.size());
  qsizetype i = 0;
  while (i < decoded.size()) {
    const char16_t c = decoded[i].unicode();
    if (c == u'\\') {
      result += u'/';
      ++i;
      continue;
    }
    if (c != u'%' || i == decoded.size() - 1) {
      result += QChar(c);
      ++i;
      continue;
    }
    qsizetype digitsFrom = i + 1;
    int digits = 2;
    if (decoded[digitsFrom] == u'U') {
      ++digitsFrom;
      digits = 4;
    }
    bool ok = digitsFrom + digits <= decoded.size();
    // Parsed as QSettings parses them, blanks, "+" and "0x" taken as they are.
    const ushort value = ok ? QStringView(decoded).sliced(digitsFrom, digits).toUShort(&ok, 16) : 0;
    if (!ok) {
      result += u'%';
      ++i;
      continue;
    }
    result += QChar(value);
    i = digitsFrom + digits;
  }
  return result;
}

// --- values ----------------------------------------------------------------

// The text of a string value before escaping: a leading "@" doubled, a text
// holding U+0000 wrapped as "@String(...)".
QString StringValueText(const QString& text) {
  if (text.contains(QChar(u'\0'))) return u"@String(" + text + u')';
  if (text.startsWith(u'@')) return u'@' + text;
  return text;
}

// A value's text in the file: control characters, "\" and '"' escaped, the
// rest in UTF-8, and quotes around it when it holds ";", "," or "=" or begins
// or ends with a blank.
QByteArray EscapeValue(const QString& text) {
  const bool utf8 = !(text.startsWith(u"@ByteArray(") || text.startsWith(u"@Variant(") ||
                      text.startsWith(u"@DateTime("));
  QStringEncoder toUtf8(QStringEncoder::Utf8);
  QByteArray escaped;
  escaped.reserve(text.size() * 3 / 2);
  bool needsQuotes = false;
  // After a numeric escape a following hex digit would be read as part of it.
  bool escapeHexDigit = false;
  for (const QChar qc : text) {
    const char16_t c = qc.unicode();
    if (c == u';' || c == u',' || c == u'=') needsQuotes = true;
    if (escapeHexDigit && HexValue(c) >= 0) {
      escaped += "\\x" + QByteArray::number(c, 16);
      continue;
    }
    escapeHexDigit = false;
    switch (c) {
      case u'\0':
        escaped += "\\0";
        escapeHexDigit = true;
        break;
      case u'\a':
        escaped += "\\a";
        break;
      case u'\b':
        escaped += "\\b";
        break;
      case u'\f':
        escaped += "\\f";
        break;
      case u'\n':
        escaped += "\\n";
        break;
      case u'\r':
        escaped += "\\r";
        break;
      case u'\t':
        escaped += "\\t";
        break;
      case u'\v':
        escaped += "\\v";
        break;
      case u'"':
      case u'\\':
        escaped += '\\';
        escaped += static_cast<char>(c);
        break;
      default:
        if (c <= 0x1F || (c >= 0x7F && !utf8)) {
          escaped += "\\x" + QByteArray::number(c, 16);
          escapeHexDigit = true;
        } else if (utf8) {
          escaped += toUtf8(QStringView(&qc, 1));
        } else {
          escaped += static_cast<char>(c);
        }
    }
  }
  if (needsQuotes || (!escaped.isEmpty() && (escaped.front() == ' ' || escaped.back() == ' '))) {
    escaped = '"' + escaped + '"';
  }
  return escaped;
}

void ChopTrailingBlanks(QString& text, qsizetype limit) {
  qsizetype end = text.size();
  while (end > limit && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
  text.truncate(end);
}

int OctalValue(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

struct UnescapedValue {
  QString text;       // the value, when it is a single text
  QStringList items;  // its items, when it is a list
  bool isList = false;
};

// Reads a value's text as QSettings does: escapes, quoted parts, and ","
// outside quotes making a list.
UnescapedValue UnescapeValue(QByteArrayView raw) {
  UnescapedValue value;
  QString& text = value.text;
  QStringDecoder fromUtf8(QStringDecoder::Utf8);
  const qsizetype size = raw.size();
  qsizetype i = 0;
  bool quoted = false;
  bool partWasQuoted = false;
  // Blanks at the end of a part are dropped down to here: not those that came
  // from an escape.
  qsizetype chopLimit = 0;

  const auto skipBlanks = [&] {
    while (i < size && (raw[i] == ' ' || raw[i] == '\t')) ++i;
  };
  // A numeric escape: digits of `base` for as long as they come.
  const auto numericEscape = [&](char16_t first, int base) {
    char16_t code = first;
    while (i < size) {
      const int digit =
          base == 16 ? HexValue(static_cast<unsigned char>(raw[i])) : OctalValue(raw[i]);
      if (digit < 0) break;
      code = static_cast<char16_t>(code * base + digit);
      ++i;
    }
    text += QChar(code);
  };

  // A value that ends inside an escape keeps its trailing blanks.
  bool endedInEscape = false;
  skipBlanks();
  chopLimit = text.size();
  while (i < size) {
    const char c = raw[i];
    if (c == '\\') {
      ++i;
      if (i >= size) {
        endedInEscape = true;
        break;
      }
      const char escaped = raw[i++];
      static constexpr std::pair<char, char> kSimple[] = {
          {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
          {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
      bool simple = false;
      for (const auto& [letter, character] : kSimple) {
        if (escaped == letter) {
          text += QLatin1Char(character);
          simple = true;
          break;
        }
      }
      if (simple) {
        chopLimit = text.size();
        continue;
      }
      if (escaped == 'x') {
        if (i >= size) {
          endedInEscape = true;
          break;
        }
        if (HexValue(static_cast<unsigned char>(raw[i])) >= 0) {
          numericEscape(0, 16);
          chopLimit = text.size();
          continue;
        }
      } else if (const int octal = OctalValue(escaped); octal >= 0) {
        numericEscape(static_cast<char16_t>(octal), 8);
        chopLimit = text.size();
        continue;
      } else if (escaped == '\n' || escaped == '\r') {
        // A line continued: CR LF and LF CR count as one break.
        if (i < size && (raw[i] == '\n' || raw[i] == '\r') && raw[i] != escaped) ++i;
      }
      // Anything else after "\" is dropped.
      chopLimit = text.size();
    } else if (c == '"') {
      ++i;
      partWasQuoted = true;
      quoted = !quoted;
      if (!quoted) {
        skipBlanks();
        chopLimit = text.size();
      }
    } else if (c == ',' && !quoted) {
      if (!partWasQuoted) ChopTrailingBlanks(text, chopLimit);
      if (!value.isList) {
        value.isList = true;
        value.items.clear();
      }
      value.items.append(text);
      text.clear();
      partWasQuoted = false;
      ++i;
      skipBlanks();
      chopLimit = text.size();
    } else {
      qsizetype end = i + 1;
      while (end < size && raw[end] != '\\' && raw[end] != '"' && raw[end] != ',') ++end;
      text += fromUtf8(raw.sliced(i, end - i));
      i = end;
    }
  }
  if (!endedInEscape && !partWasQuoted) ChopTrailingBlanks(text, chopLimit);
  if (value.isList) value.items.append(text);
  return value;
}

// The items between the brackets of "@Rect(1 2 3 4)" and its kin, split at
// blanks, from `open` (the "(") on.
QStringList SplitArguments(const QString& text, qsizetype open) {
  QStringList arguments;
  QString item;
  for (qsizetype i = open + 1; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u')') {
      arguments.append(item);
    } else if (c == u' ') {
      arguments.append(item);
      item.clear();
    } else {
      item.append(c);
    }
  }
  return arguments;
}

QVariant DataStreamValue(const QString& text, qsizetype from, QDataStream::Version version) {
  QByteArray bytes = QStringView(text).sliced(from).toLatin1();
  QDataStream stream(&bytes, QIODevice::ReadOnly);
  stream.setVersion(version);
  QVariant value;
  stream >> value;
  return value;
}

// A value's text after unescaping, as QSettings turns it into a QVariant: the
// "@" forms for other types, "@@" for a text that begins with "@".
QVariant ValueOfText(const QString& text) {
  if (!text.startsWith(u'@')) return text;
  if (text.endsWith(u')')) {
    if (text.startsWith(u"@ByteArray(")) {
      return QStringView(text).sliced(11).chopped(1).toLatin1();
    }
    if (text.startsWith(u"@String(")) return QStringView(text).sliced(8).chopped(1).toString();
    if (text.startsWith(u"@Variant(")) return DataStreamValue(text, 9, QDataStream::Qt_4_0);
    if (text.startsWith(u"@DateTime(")) return DataStreamValue(text, 10, QDataStream::Qt_5_6);
    if (text.startsWith(u"@Rect(")) {
      const QStringList a = SplitArguments(text, 5);
      if (a.size() == 4) return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
    } else if (text.startsWith(u"@Size(")) {
      const QStringList a = SplitArguments(text, 5);
      if (a.size() == 2) return QSize(a[0].toInt(), a[1].toInt());
    } else if (text.startsWith(u"@Point(")) {
      const QStringList a = SplitArguments(text, 6);
      if (a.size() == 2) return QPoint(a[0].toInt(), a[1].toInt());
    } else if (text == u"@Invalid()") {
      return {};
    }
  }
  if (text.startsWith(u"@@")) return text.sliced(1);
  return text;
}

QVariant ValueOfList(const QStringList& items) {
  for (const QString& item : items) {
    if (item.startsWith(u'@') && !item.startsWith(u"@@")) {
      QVariantList values;
      values.reserve(items.size());
      for (const QString& each : items) values.append(ValueOfText(each));
      return values;
    }
  }
  QStringList texts = items;
  for (QString& text : texts) {
    if (text.startsWith(u"@@")) text.remove(0, 1);
  }
  return texts;
}

}  // namespace

IniDocument IniDocument::Parse(QByteArrayView text) {
  IniDocument document;
  if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
  QString section;  // with its trailing "/"; empty for [General]
  qsizetype pos = 0;
  while (const std::optional<Line> line = NextLine(text, pos)) {
    if (line->text.startsWith('[')) {
      qsizetype close = line->text.indexOf(']');
      if (close < 0) close = line->text.size();
      const QByteArrayView name = line->text.sliced(1, close - 1).trimmed();
      if (name.compare("general", Qt::CaseInsensitive) == 0) {
        section.clear();
      } else if (name.compare("%general", Qt::CaseInsensitive) == 0) {
        section = QString::fromLatin1(name.sliced(1)) + u'/';
      } else {
        section = UnescapeKey(name) + u'/';
      }
      continue;
    }
    if (line->equals < 0) continue;
    const QString key = section + UnescapeKey(line->text.first(line->equals).trimmed());
    document.values_[key] = line->text.sliced(line->equals + 1).toByteArray();
  }
  return document;
}

QStringList IniDocument::keys() const {
  QStringList keys;
  keys.reserve(static_cast<qsizetype>(values_.size()));
  for (const auto& entry : values_) keys.append(entry.first);
  return keys;
}

std::optional<QVariant> IniDocument::value(const QString& key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  const UnescapedValue value = UnescapeValue(found->second);
  return value.isList ? ValueOfList(value.items) : ValueOfText(value.text);
}

void IniDocument::setString(const QString& key, const QString& text) {
  values_[key] = EscapeValue(StringValueText(text));
}

QByteArray IniDocument::text() const {
  // Sections in QString order, each with its keys in QString order.
  std::map<QString, std::vector<std::pair<QString, const QByteArray*>>> sections;
  for (const auto& [key, raw] : values_) {
    const qsizetype slash = key.indexOf(u'/');
    const QString section = slash < 0 ? QString() : key.first(slash);
    sections[section].emplace_back(slash < 0 ? key : key.sliced(slash + 1), &raw);
  }
  QByteArray text;
  bool first = true;
  for (auto& [section, entries] : sections) {
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray header = EscapeKey(section);
    if (header.isEmpty()) {
      header = "[General]";
    } else if (header.compare("general", Qt::CaseInsensitive) == 0) {
      header = "[%General]";
    } else {
      header = '[' + header + ']';
    }
    if (!first) text += '\n';
    first = false;
    text += header + '\n';
    for (const auto& [name, raw] : entries) text += EscapeKey(name) + '=' + *raw + '\n';
  }
  return text;
}

}  // namespace orvex
