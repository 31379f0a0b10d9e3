/*
 * Builds the line that gives the device its credentials and refuses any character the device could
 * not read back. Check walks each field by code point and asks Refusal for a reason, and the first
 * reason found becomes the Error, so no line is built once a field is refused. ProvisioningLine
 * then joins the fields and turns the text into bytes.
 */
#include "provisioning/provisioning_line.h"

#include "core/error.h"

namespace orvex {
namespace {

// Upper-case hex padded to at least four digits: carriage return shows as U+000D, and a code point
// beyond the basic plane shows with five digits, such as U+1F600.
QString CodePointName(char32_t codePoint) {
  return QStringLiteral("U+%1")
      .arg(static_cast<uint>(codePoint), 4, 16, QLatin1Char('0'))
      .toUpper();
}

// Why `codePoint` cannot travel in the line, or an empty text when it can.
QString Refusal(char32_t codePoint) {
  switch (codePoint) {
    case U'|':
      return QStringLiteral("the character \"|\" separates the fields of the line");
    case U'\r':
      return CodePointName(codePoint) +
             QStringLiteral(" (carriage return) would end the line early");
    case U'\n':
      return CodePointName(codePoint) + QStringLiteral(" (line feed) would end the line early");
    default:
      break;
  }
  if (codePoint > 0xFF) {
    // A lone surrogate is no character of its own and is named by its number only.
    const QString shown = QChar::isSurrogate(codePoint) ? CodePointName(codePoint)
                                                        : QStringLiteral("\"%1\" (%2)")
                                                              .arg(QString::fromUcs4(&codePoint, 1),
                                                                   CodePointName(codePoint));
    return QStringLiteral(
               "the character %1 has no single-byte code; only characters up to "
               "U+00FF can be sent")
        .arg(shown);
  }
  return {};
}

void Check(const QString& field, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A valid surrogate pair is read as one code point and its low half is skipped; an unpaired
    // surrogate stays a single unit and is refused as above U+00FF.
    char32_t codePoint = text[i].unicode();
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    const QString why = Refusal(codePoint);
    if (!why.isEmpty()) {
      throw Error(QStringLiteral("The %1 cannot be sent to the device: %2").arg(field, why));
    }
  }
}

}  // namespace

QByteArray ProvisioningLine(const QString& ssid, const QString& passPhrase) {
  Check(QStringLiteral("SSID"), ssid);
  Check(QStringLiteral("PASS PHRASE"), passPhrase);
  const QString line = QLatin1Char('#') + ssid + QLatin1String("|Orvex|") + passPhrase +
                       QLatin1Char('|') + QLatin1Char('\r');
  // After both checks every character is at most U+00FF, so each gives exactly one byte: SSID
  // "Home" and pass phrase "x" give "#Home|Orvex|x|\r", 15 bytes.
  return line.toLatin1();
}

}  // namespace orvex
