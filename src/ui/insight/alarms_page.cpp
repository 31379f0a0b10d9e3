/*
 * A page for editing alarm limits, with one table row per quantity and columns for low, high,
 * hysteresis and delay. load fills the table, the stale-data and lost-link boxes, and the
 * energy-strip box from the store. It runs at construction and again each time the page is shown,
 * which drops unsaved edits. save parses every cell and stops at the first bad one with a message.
 * Otherwise it writes the whole config and the energy flag, then emits saved. Row labels come from
 * QuantityName, which prefers names the user stored.
 */
#include "ui/insight/alarms_page.h"

#include "core/channels.h"
#include "insight/insight_settings.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

// The column order must match the header labels given in the constructor; kColumns sizes both the
// table and the cell arrays.
enum Column { kLow, kHigh, kHysteresis, kDelay, kColumns };

// Up to 15 significant digits in the user's locale, so 0.1 shows as "0.1" or "0,1"; no value gives
// a blank cell.
QString CellText(const std::optional<double>& value) {
  return value ? QLocale().toString(*value, 'g', 15) : QString();
}

// Empty text: no value; otherwise a number in the user's locale or with a full stop.
std::optional<std::optional<double>> ParseCell(const QString& text) {
  // An outer nullopt means unreadable text, and an inner empty value means a blank cell. Text the
  // locale rejects is tried again as a number with a full stop.
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::optional<double>();
  bool ok = false;
  double value = QLocale().toDouble(trimmed, &ok);
  if (!ok) value = trimmed.toDouble(&ok);
  // Text such as "inf" or "nan" can parse, but a limit must be finite.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return std::optional<double>(value);
}

}  // namespace

// The three power quantities have fixed names. Every other quantity is taken as a channel with the
// same index. An empty stored name, whether missing or unreadable, falls back to the channel's
// default.
QString QuantityName(SettingsStore& store, Quantity quantity) {
  switch (quantity) {
    case Quantity::ArrayPower:
      return QStringLiteral("Array power");
    case Quantity::LoadPower:
      return QStringLiteral("Load power");
    case Quantity::BatteryPower:
      return QStringLiteral("Battery power");
    default:
      break;
  }
  const ChannelInfo& info = Channel(static_cast<ChannelId>(IndexOf(quantity)));
  const QString stored = store.ReadSetting(InstrumentNamesKey, info.nameValue.toString());
  return stored.isEmpty() ? info.defaultName.toString() : stored;
}

AlarmsPage::AlarmsPage(SettingsStore& store, QWidget* parent) : QWidget(parent), store_(store) {
  setObjectName(QStringLiteral("AlarmsPage"));
  auto* layout = new QVBoxLayout(this);

  // Row i is the quantity with index i, in both load and save.
  table_ = new QTableWidget(int(kQuantityCount), kColumns, this);
  table_->setObjectName(QStringLiteral("AlarmLimits"));
  table_->setHorizontalHeaderLabels({QStringLiteral("Low"), QStringLiteral("High"),
                                     QStringLiteral("Hysteresis"), QStringLiteral("Delay (s)")});
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->setToolTip(
      QStringLiteral("An alarm is raised when the value stays below Low or above High for the "
                     "delay, and again only after it came back inside by the hysteresis. "
                     "An empty limit raises nothing."));
  layout->addWidget(table_, 1);

  dataStale_ = new QCheckBox(QStringLiteral("Alarm when the data turns stale"), this);
  dataStale_->setObjectName(QStringLiteral("AlarmDataStale"));
  linkLost_ = new QCheckBox(QStringLiteral("Alarm when the link to the device is lost"), this);
  linkLost_->setObjectName(QStringLiteral("AlarmLinkLost"));
  energyStrip_ = new QCheckBox(
      QStringLiteral("Show power and energy on the Measure tab (from the next start)"), this);
  energyStrip_->setObjectName(QStringLiteral("EnergyStripBox"));
  layout->addWidget(dataStale_);
  layout->addWidget(linkLost_);
  layout->addWidget(energyStrip_);

  auto* row = new QHBoxLayout;
  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("AlarmProblem"));
  row->addWidget(problem_, 1);
  auto* saveButton = new QPushButton(QStringLiteral("Save"), this);
  saveButton->setObjectName(QStringLiteral("AlarmSave"));
  row->addWidget(saveButton);
  layout->addLayout(row);
  connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
  load();
}

void AlarmsPage::showEvent(QShowEvent* event) {
  // Reloaded on every show so changes stored elsewhere appear; edits not saved are discarded.
  load();
  QWidget::showEvent(event);
}

void AlarmsPage::load() {
  const AlarmConfig config = ReadAlarmConfig(store_);
  QStringList names;
  for (std::size_t i = 0; i < kQuantityCount; ++i) {
    const auto quantity = static_cast<Quantity>(i);
    names << QuantityName(store_, quantity) + QStringLiteral(" (") + UnitOf(quantity) +
                 QLatin1Char(')');
    const AlarmLimits& limits = config.limits[i];
    // Hysteresis and delay are shown only when the row has a limit. A row with neither limit stays
    // blank and saves back as zeros.
    const bool any = limits.low || limits.high;
    const std::optional<double> cells[kColumns] = {
        limits.low, limits.high, any ? std::optional<double>(limits.hysteresis) : std::nullopt,
        any ? std::optional<double>(limits.delaySeconds) : std::nullopt};
    for (int column = 0; column < kColumns; ++column) {
      // setItem takes ownership and deletes the item it replaces.
      table_->setItem(int(i), column, new QTableWidgetItem(CellText(cells[column])));
    }
  }
  table_->setVerticalHeaderLabels(names);
  dataStale_->setChecked(config.dataStale);
  linkLost_->setChecked(config.linkLost);
  energyStrip_->setChecked(ReadEnergyStrip(store_));
  problem_->clear();
}

bool AlarmsPage::save() {
  AlarmConfig config;
  for (std::size_t i = 0; i < kQuantityCount; ++i) {
    std::optional<double> cells[kColumns];
    for (int column = 0; column < kColumns; ++column) {
      const QTableWidgetItem* item = table_->item(int(i), column);
      const auto parsed = ParseCell(item ? item->text() : QString());
      // Low and High may be negative, but columns from kHysteresis onward must be 0 or more;
      // blanks pass. For example, "-2" is accepted under Low and rejected under Delay.
      if (!parsed || (column >= kHysteresis && *parsed && **parsed < 0)) {
        problem_->setText(QStringLiteral("%1, %2: not a number of 0 or more")
                              .arg(table_->verticalHeaderItem(int(i))->text(),
                                   table_->horizontalHeaderItem(column)->text()));
        // Nothing is written when a cell fails, including rows already parsed.
        return false;
      }
      cells[column] = *parsed;
    }
    AlarmLimits& limits = config.limits[i];
    limits.low = cells[kLow];
    limits.high = cells[kHigh];
    // A blank hysteresis or delay is stored as 0.
    limits.hysteresis = cells[kHysteresis].value_or(0);
    limits.delaySeconds = cells[kDelay].value_or(0);
  }
  config.dataStale = dataStale_->isChecked();
  config.linkLost = linkLost_->isChecked();
  // Write failures are reported by the store and do not change the result, so saved is emitted
  // after both writes either way.
  WriteAlarmConfig(store_, config);
  WriteEnergyStrip(store_, energyStrip_->isChecked());
  problem_->setText(QStringLiteral("Saved."));
  Q_EMIT saved(config);
  return true;
}

}  // namespace orvex
