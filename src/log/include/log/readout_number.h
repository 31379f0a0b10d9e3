#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <optional>

namespace orvex {

// A read-out's text read as the number it shows, for a spreadsheet that sums
// and charts: what the read-out rule writes (an optional "-", digits, the
// decimal separator and the digits after it, if any, since a cut read-out may
// end at the separator, and an exponent "E" with an optional sign), and the
// idle text "0,0", which shows zero whatever the locale. Anything else, typed
// text and "Disabled" included, is no number.
class ReadoutNumber {
 public:
  static std::optional<ReadoutNumber> Read(QStringView text, QChar decimalSeparator);

  // The number with `decimalMark` between its whole and its fractional
  // digits, digits as the read-out shows them: "-12,5" gives "-12.5", "16,"
  // gives "16", "9,9E-6" gives "9.9E-6".
  QString text(QChar decimalMark) const;
  double value() const { return value_; }

 private:
  QString digits_;  // the number with "." as its decimal mark
  double value_ = 0;
};

}  // namespace orvex
