#include "log/tick_texts.h"

namespace orvex {

namespace {

bool IsSeparator(QChar ch) { return ch.isSpace() || ch == u','; }

}  // namespace

QString TimeFormatWithoutZone(const QLocale& locale) {
  const QString format = locale.timeFormat(QLocale::LongFormat);
  // Copy the format, dropping every unquoted run of 't' together with the
  // brackets around it and the separators that joined it to the rest.
  QString result;
  bool quoted = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar ch = format[i];
    if (ch == u'\'') {
      quoted = !quoted;
      result.append(ch);
      continue;
    }
    if (quoted || ch != u't') {
      result.append(ch);
      continue;
    }
    while (i + 1 < format.size() && format[i + 1] == u't') ++i;
    const bool bracketed = !result.isEmpty() && (result.back() == u'(' || result.back() == u'[');
    if (bracketed) {
      result.chop(1);
      if (i + 1 < format.size() && (format[i + 1] == u')' || format[i + 1] == u']')) ++i;
    }
    while (!result.isEmpty() && IsSeparator(result.back())) result.chop(1);
    if (result.isEmpty()) {
      while (i + 1 < format.size() && IsSeparator(format[i + 1])) ++i;
    }
  }
  return result;
}

TickTimeReader::TickTimeReader(const QLocale& locale)
    : locale_(locale),
      dateFormat_(locale.dateFormat(QLocale::ShortFormat)),
      timeFormat_(TimeFormatWithoutZone(locale)),
      twoDigitYear_(dateFormat_.contains(QLatin1String("yy")) &&
                    !dateFormat_.contains(QLatin1String("yyyy"))) {}

QString TickTimeReader::isoTimestamp(const QString& date, const QString& time) {
  if (date.isEmpty() || time.isEmpty()) return QString();
  if (date != lastDateText_) {
    lastDateText_ = date;
    QDate day = locale_.toDate(date, dateFormat_);
    // Qt reads "yy" as a year of the 1900s.
    if (day.isValid() && twoDigitYear_ && day.year() >= 1900 && day.year() < 2000)
      day = day.addYears(100);
    lastDate_ = day.isValid() ? day.toString(Qt::ISODate) : QString();
  }
  if (lastDate_.isEmpty()) return QString();
  auto known = times_.constFind(time);
  if (known == times_.constEnd()) {
    // A day's worth of distinct times at most, in a log of any length.
    if (times_.size() >= 100'000) times_.clear();
    const QTime read = locale_.toTime(time, timeFormat_);
    known =
        times_.insert(time, read.isValid() ? read.toString(QStringLiteral("HH:mm:ss")) : QString());
  }
  if (known->isEmpty()) return QString();
  return lastDate_ + u'T' + *known;
}

TickTexts TickTextsAt(const QDateTime& when, const QLocale& locale) {
  return {locale.toString(when.date(), QLocale::ShortFormat),
          locale.toString(when.time(), TimeFormatWithoutZone(locale))};
}

}  // namespace orvex
