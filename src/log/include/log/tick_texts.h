#pragma once

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>

namespace orvex {

// The date and time columns of one logged row.
struct TickTexts {
  QString date;  // the locale's short date
  QString time;  // the locale's long time, seconds kept, no time zone
};

TickTexts TickTextsAt(const QDateTime& when, const QLocale& locale);

// Reads the date and time columns back as a tick writes them in one locale,
// for a time stamp that spreadsheets and scripts understand. Keeps what it
// has read, so a log of a million rows takes a moment. One thread.
class TickTimeReader {
 public:
  explicit TickTimeReader(const QLocale& locale);
  // The ISO 8601 local date and time, "2021-07-21T14:03:05"; empty when the
  // texts are not a tick's date and time in the locale. A two-digit year is
  // taken as 2000 to 2099.
  QString isoTimestamp(const QString& date, const QString& time);

 private:
  QLocale locale_;
  QString dateFormat_;
  QString timeFormat_;
  bool twoDigitYear_;
  QString lastDateText_;
  QString lastDate_;               // ISO date of lastDateText_, empty when it is none
  QHash<QString, QString> times_;  // time texts read, by text
};

// The locale's long time format without its time-zone part ("HH:mm:ss t" gives
// "HH:mm:ss", "h:mm:ss AP, t" gives "h:mm:ss AP", "t HH:mm:ss" gives "HH:mm:ss").
QString TimeFormatWithoutZone(const QLocale& locale);

}  // namespace orvex
