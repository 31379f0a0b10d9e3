/*
 * Turns an EnergyCounter's state into a two-line label and a tooltip. The formatting helpers use
 * the user's locale and show fewer decimals as a magnitude grows. showCounter reads the counter's
 * current powers, today's totals, yesterday's totals, the running total and the per-quantity
 * extremes, then rewrites both the text and the tooltip. Nothing is kept between calls, so each
 * call reflects only the counter passed in.
 */
#include "ui/insight/energy_strip.h"

#include "core/channels.h"
#include "insight/energy_counter.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace orvex {

namespace {

// Uses the default QLocale with fixed decimals, so group and decimal separators follow the user's
// settings.
QString Number(double value, int decimals) { return QLocale().toString(value, 'f', decimals); }

QString AmpHoursText(double ampHours) {
  // Takes two decimals below 10 Ah in magnitude and one from there up, so 3.456 gives "3.46 Ah",
  // while 12.34 and -12.34 keep one decimal.
  return Number(ampHours, std::abs(ampHours) < 10 ? 2 : 1) + QStringLiteral(" Ah");
}

// An Unknown direction yields an empty string, so the battery power in the first line then carries
// no suffix at all.
QString DirectionText(BatteryDirection direction) {
  switch (direction) {
    case BatteryDirection::Charging:
      return QStringLiteral(", charging (estimate)");
    case BatteryDirection::Discharging:
      return QStringLiteral(", discharging (estimate)");
    case BatteryDirection::Idle:
      return QStringLiteral(", idle (estimate)");
    case BatteryDirection::Unknown:
      break;
  }
  return {};
}

QString TotalsText(const EnergyTotals& totals) {
  return QStringLiteral("array %1, load %2, battery %3 / %4 (in %5, out %6, estimate)")
      .arg(EnergyText(totals.arrayWh), EnergyText(totals.loadWh), EnergyText(totals.batteryWh),
           AmpHoursText(totals.batteryAh), AmpHoursText(totals.batteryInAh),
           AmpHoursText(totals.batteryOutAh));
}

// Keeps only the local time of day and drops the date, which suits extremes that are all from
// today.
QString TimeText(std::int64_t utcMs) {
  return QLocale().toString(QDateTime::fromMSecsSinceEpoch(utcMs).time(), QLocale::ShortFormat);
}

}  // namespace

// An absent value prints a dash; otherwise one decimal below 100 W in magnitude and none from
// there, so 12.34 gives "12.3 W" and 230.4 gives "230 W".
QString PowerText(const std::optional<double>& watts) {
  if (!watts) return QStringLiteral("–");
  return Number(*watts, std::abs(*watts) < 100 ? 1 : 0) + QStringLiteral(" W");
}

// Below 1000 Wh in magnitude it stays in Wh; from 1000 it divides by 1000 and shows two decimals,
// so 1250 gives "1.25 kWh".
QString EnergyText(double wattHours) {
  if (std::abs(wattHours) < 1000) {
    return Number(wattHours, std::abs(wattHours) < 10 ? 2 : 1) + QStringLiteral(" Wh");
  }
  return Number(wattHours / 1000, 2) + QStringLiteral(" kWh");
}

EnergyStrip::EnergyStrip(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("EnergyStrip"));
  setStyleSheet(QStringLiteral("QLabel { color: #d8d8d8; background: transparent; }"));
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Plain text, so instrument names and units are never read as markup.
  setTextFormat(Qt::PlainText);
}

// Rewrites both the label and its tooltip from the counter's state at this moment; it holds
// nothing, so the caller decides how often to refresh.
void EnergyStrip::showCounter(const EnergyCounter& counter) {
  const QuantityValues& now = counter.now();
  const EnergyTotals& today = counter.today();
  setText(QStringLiteral("Power: array %1   load %2   battery %3%4\n"
                         "Today: array %5   load %6   battery %7 in, %8 out (estimate)")
              .arg(PowerText(now[IndexOf(Quantity::ArrayPower)]),
                   PowerText(now[IndexOf(Quantity::LoadPower)]),
                   PowerText(now[IndexOf(Quantity::BatteryPower)]),
                   DirectionText(counter.batteryDirection()), EnergyText(today.arrayWh),
                   EnergyText(today.loadWh), AmpHoursText(today.batteryInAh),
                   AmpHoursText(today.batteryOutAh)));

  QStringList tip;
  tip << QStringLiteral("Today: ") + TotalsText(today)
      << QStringLiteral("Yesterday: ") + TotalsText(counter.yesterday())
      << QStringLiteral("Running total: ") + TotalsText(counter.total());
  static constexpr std::array<const char*, 3> kPowerNames = {"Array power", "Load power",
                                                             "Battery power"};
  // Indices below kChannelCount are channels and take their channel's default name; the rest are
  // powers, named from kPowerNames at offset i - kChannelCount. A quantity with no extreme yet is
  // skipped.
  for (std::size_t i = 0; i < kQuantityCount; ++i) {
    const auto& extreme = counter.extreme(static_cast<Quantity>(i));
    if (!extreme) continue;
    const QString name = i < kChannelCount
                             ? Channel(static_cast<ChannelId>(i)).defaultName.toString()
                             : QString::fromLatin1(kPowerNames[i - kChannelCount]);
    // Extremes show two decimals without a unit, each with the local time at which it was reached.
    tip << QStringLiteral("%1 today: lowest %2 at %3, highest %4 at %5")
               .arg(name, Number(extreme->min, 2), TimeText(extreme->minUtcMs),
                    Number(extreme->max, 2), TimeText(extreme->maxUtcMs));
  }
  setToolTip(tip.join(QLatin1Char('\n')));
}

}  // namespace orvex
