/*
 * Error keeps its text both as a QString and as UTF-8; ErrorBoxText ends an error text with a full
 * stop where needed.
 */
#include "core/error.h"

namespace orvex {

Error::Error(QString text) : text_(std::move(text)), utf8_(text_.toStdString()) {}

QString ErrorBoxText(const QString& errorText) {
  // "Disk full" becomes "Disk full."; a text ending in '.', '!' or ')' sorts at or below '.' and
  // is left as it is.
  if (!errorText.isEmpty() && errorText.back() > QLatin1Char('.')) {
    return errorText + QLatin1Char('.');
  }
  return errorText;
}

}  // namespace orvex
