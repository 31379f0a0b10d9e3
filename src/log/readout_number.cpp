/*
 * Parses a read-out by hand into a digit string with "." as its decimal mark, converts that string
 * with the C locale, and text() puts the wanted mark back.
 */
#include "log/readout_number.h"

#include <QLocale>

namespace orvex {

namespace {

bool IsDigit(QChar ch) { return ch >= u'0' && ch <= u'9'; }

// Moves `at` past the digits there; false when there are none.
bool SkipDigits(QStringView text, qsizetype& at) {
  const qsizetype start = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at > start;
}

}  // namespace

std::optional<ReadoutNumber> ReadoutNumber::Read(QStringView text, QChar decimalSeparator) {
  ReadoutNumber number;
  // Matched before the separator is looked at, so it is zero even when the separator is ".".
  if (text == u"0,0") {
    number.digits_ = QStringLiteral("0.0");
    number.value_ = 0;
    return number;
  }
  qsizetype at = 0;
  if (at < text.size() && text[at] == u'-') ++at;
  // At least one digit must come first: "", "-" and ",5" are no number.
  if (!SkipDigits(text, at)) return std::nullopt;
  number.digits_ = text.first(at).toString();
  // A separator with no digits after it is consumed but adds nothing to digits_.
  if (at < text.size() && text[at] == decimalSeparator) {
    const qsizetype fraction = ++at;
    SkipDigits(text, at);
    if (at > fraction) number.digits_ += u'.' + text.sliced(fraction, at - fraction);
  }
  if (at < text.size() && (text[at] == u'E' || text[at] == u'e')) {
    const qsizetype exponent = ++at;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) ++at;
    // "3E" and "3E-" fail, because the exponent needs digits.
    if (!SkipDigits(text, at)) return std::nullopt;
    number.digits_ += u'E' + text.sliced(exponent, at - exponent);
  }
  // Anything left over, such as a unit or a second separator, rejects the text.
  if (at != text.size()) return std::nullopt;
  // A number beyond a double's range ("1E999") stays text.
  bool ok = false;
  number.value_ = QLocale::c().toDouble(number.digits_, &ok);
  if (!ok) return std::nullopt;
  return number;
}

QString ReadoutNumber::text(QChar decimalMark) const {
  QString text = digits_;
  if (decimalMark != u'.') text.replace(u'.', decimalMark);
  return text;
}

}  // namespace orvex
