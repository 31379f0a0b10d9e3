#include "ui/main/measure_panel.h"

#include "core/guard.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "ui/widgets/analog_meter.h"
#include "ui/widgets/thermometer.h"
#include "ui/widgets/window_helpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace orvex {
namespace {

constexpr QSize kMeterSize(393, 214);
constexpr QSize kThermometerSize(190, 416);
const QColor kVoltageScale(0x00, 0xFF, 0xFF);  // aqua
const QColor kCurrentScale(0xFF, 0x80, 0x40);

QFont PixelFont(const QString& family, int pixels, bool bold = false) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QLineEdit* MakeReadout(QWidget* parent, const ChannelInfo& channel, int width) {
  auto* readout = new QLineEdit(parent);
  readout->setObjectName(channel.readout.toString());
  readout->setFont(PixelFont(QStringLiteral("Tahoma"), 24));
  readout->setStyleSheet(
      QStringLiteral("QLineEdit { color: #00ff00; background: black; "
                     "border: 1px solid #404040; padding: 0 2px; }"));
  readout->setFixedSize(width, 34);
  SetHint(readout, channel.readoutHint.toString());
  readout->setAccessibleName(channel.readoutHint.toString());
  return readout;
}

QCheckBox* MakeEnableBox(QWidget* parent, const ChannelInfo& channel, const QColor& text) {
  auto* box = new QCheckBox(QStringLiteral("Enable"), parent);
  box->setObjectName(channel.enableBox.toString());
  // The box sits on a dark face: draw its indicator so it shows there.
  box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; background: transparent; }"
                                    "QCheckBox::indicator { width: 12px; height: 12px;"
                                    " border: 1px solid #b0b0b0; background: #303030; }"
                                    "QCheckBox::indicator:checked { background: #00d000; }")
                         .arg(text.name()));
  if (!channel.enableHint.isEmpty()) SetHint(box, channel.enableHint.toString());
  box->setAccessibleName(QStringLiteral("Enable ") +
                         channel.readoutHint.toString().section(QStringLiteral("for "), 1));
  box->adjustSize();
  return box;
}

}  // namespace

MeasurePanel::MeasurePanel(SettingsStore& store, Prompts& prompts, ChannelSettings& channels,
                           QWidget* parent)
    : QWidget(parent), store_(store), prompts_(prompts), channels_(channels) {
  setObjectName(QStringLiteral("TabSheet1"));
  setAutoFillBackground(true);
  QPalette background = palette();
  background.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  setPalette(background);

  // Three rows of meters on the left two thirds; Volt3 reaches into the right column.
  constexpr int kLeft = 19, kGap = 12, kTop = 14;
  const int columns[] = {kLeft, kLeft + kMeterSize.width() + kGap,
                         kLeft + 2 * (kMeterSize.width() + kGap)};
  const int rows[] = {kTop, kTop + kMeterSize.height() + kGap,
                      kTop + 2 * (kMeterSize.height() + kGap)};
  BuildMeter(ChannelId::Volt1, {columns[0], rows[0]});
  BuildMeter(ChannelId::Volt2, {columns[1], rows[0]});
  BuildMeter(ChannelId::Volt3, {columns[2], rows[0]});
  BuildMeter(ChannelId::Ampere1, {columns[0], rows[1]});
  BuildMeter(ChannelId::Ampere2, {columns[1], rows[1]});
  BuildMeter(ChannelId::Ampere3, {columns[0], rows[2]});
  BuildMeter(ChannelId::Ampere4, {columns[1], rows[2]});

  // The right column under Volt3: two thermometers side by side, then the button.
  const int rightColumn = columns[2];
  const int thermoGap = kMeterSize.width() - 2 * kThermometerSize.width();
  BuildThermometer(ChannelId::Temp1, {rightColumn, rows[1]});
  BuildThermometer(ChannelId::Temp2, {rightColumn + kThermometerSize.width() + thermoGap, rows[1]});

  measureSettings_ = new QPushButton(QStringLiteral("Measure  Settings"), this);
  measureSettings_->setObjectName(QStringLiteral("MeasureSettings"));
  SetHint(measureSettings_, QStringLiteral("Shows measurement settings"));
  measureSettings_->setAccessibleName(measureSettings_->text());
  measureSettings_->setGeometry(rightColumn + (kMeterSize.width() - 384) / 2,
                                rows[1] + kThermometerSize.height() + kGap, 384, 32);

  setMinimumSize(rightColumn + kMeterSize.width() + kLeft, rows[2] + kMeterSize.height() + kGap);
  ShowIdleDisplay();
}

void MeasurePanel::BuildMeter(ChannelId channel, QPoint at) {
  const ChannelInfo& info = Channel(channel);
  const bool voltage = info.kind == ChannelKind::Voltage;

  auto* meter = new AnalogMeter(this);
  meter->setObjectName(info.gauge.toString());
  meter->setGeometry(QRect(at, kMeterSize));
  meter->setCaption(info.defaultName.toString());
  meter->setScaleColor(voltage ? kVoltageScale : kCurrentScale);
  // The minimum first: every initial maximum lies above 0.
  meter->setMinValue(static_cast<int>(info.initialScale.min));
  meter->setMaxValue(static_cast<int>(info.initialScale.max));
  SetHint(meter, info.gaugeHint.toString());
  meter->setAccessibleName(meter->caption());
  meters_[channel] = meter;

  QCheckBox* box = MakeEnableBox(meter, info, Qt::white);
  box->move(10, 8);
  enableBoxes_[channel] = box;
  FollowEnableBox(channel);

  QLineEdit* readout = MakeReadout(meter, info, 73);
  const QPoint readoutAt(kMeterSize.width() - 73 - 12, kMeterSize.height() - 34 - 10);
  readout->move(readoutAt);
  readouts_[channel] = readout;

  auto* acDc = new QLabel(AcDcText(false).toString(), meter);
  acDc->setObjectName(info.acDcLabel.toString());
  acDc->setStyleSheet(QStringLiteral("QLabel { color: #e0e0e0; background: transparent; }"));
  acDc->setFont(PixelFont(QStringLiteral("Tahoma"), 13, true));
  acDc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  acDc->setGeometry(readoutAt.x(), readoutAt.y() - 18, 73, 16);
  acDcLabels_[channel] = acDc;

  ConnectGuarded(box, &QCheckBox::clicked, this, prompts_,
                 [this, channel] { EnableClick(channel); });
}

void MeasurePanel::BuildThermometer(ChannelId channel, QPoint at) {
  const ChannelInfo& info = Channel(channel);

  auto* thermo = new ThermoMeter(this);
  thermo->setObjectName(info.gauge.toString());
  thermo->setGeometry(QRect(at, kThermometerSize));
  thermo->setScaleMin(info.initialScale.min);
  thermo->setScaleMax(info.initialScale.max);
  SetHint(thermo, info.gaugeHint.toString());
  thermo->setAccessibleName(thermo->toolTip());
  thermometers_[channel] = thermo;

  auto* label = new QLabel(info.defaultName.toString(), thermo);
  label->setObjectName(info.nameLabel.toString());
  label->setStyleSheet(QStringLiteral("QLabel { color: #800000; background: transparent; }"));
  label->setFont(PixelFont(QStringLiteral("Tahoma"), 16, true));
  label->setAlignment(Qt::AlignCenter);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(4, 4, kThermometerSize.width() - 8, 20);
  nameLabels_[channel] = label;

  QCheckBox* box = MakeEnableBox(thermo, info, QColor(0x00, 0x80, 0x00));
  box->move((kThermometerSize.width() - box->width()) / 2, 24);
  enableBoxes_[channel] = box;
  FollowEnableBox(channel);

  QLineEdit* readout = MakeReadout(thermo, info, 59);
  readout->move((kThermometerSize.width() - 59) / 2, kThermometerSize.height() - 34 - 6);
  readouts_[channel] = readout;

  ConnectGuarded(box, &QCheckBox::clicked, this, prompts_,
                 [this, channel] { EnableClick(channel); });
}

void MeasurePanel::ApplyRange(ChannelId channel, const RangeItem& range) {
  if (AnalogMeter* meter = meters_[channel]) {
    meter->setMaxValue(static_cast<int>(range.max));
    if (range.min) meter->setMinValue(static_cast<int>(*range.min));
  } else {
    ThermoMeter* thermometer = thermometers_[channel];
    thermometer->setScaleMax(range.max);
    if (range.min) thermometer->setScaleMin(*range.min);
  }
}

void MeasurePanel::ShowInstrumentName(ChannelId channel, const QString& name) {
  if (QLabel* label = nameLabels_[channel]) {
    label->setText(name);
  } else {
    meters_[channel]->setCaption(name);
    meters_[channel]->setAccessibleName(name);
  }
}

void MeasurePanel::ShowAcDc(ChannelId channel, bool ac) {
  acDcLabels_[channel]->setText(AcDcText(ac).toString());
}

void MeasurePanel::EnableClick(ChannelId channel) {
  const bool enabled = enableBox(channel)->isChecked();
  store_.WriteSetting(RootKey, Channel(channel).enableValue.toString(), FlagText(enabled));
  if (!enabled) ShowIdle(channel);
}

void MeasurePanel::RestoreEnableFlags() {
  for (const ChannelInfo& channel : kChannels) {
    enableBoxes_[channel.id]->setChecked(
        FlagFromText(store_.ReadSetting(RootKey, channel.enableValue.toString())));
  }
}

void MeasurePanel::RestoreInstrumentNames() {
  for (const ChannelInfo& channel : kChannels) {
    ShowInstrumentName(channel.id,
                       store_.ReadSetting(InstrumentNamesKey, channel.nameValue.toString()));
  }
}

void MeasurePanel::ShowIdle(ChannelId channel) {
  ShowPosition(channel, 0);
  SetReadout(channel, IdleText(KindOf(channel)));
}

void MeasurePanel::ShowPosition(ChannelId channel, std::int32_t position) {
  // The thermometer shows whole degrees: it takes the rounded position too.
  if (ThermoMeter* thermometer = thermometers_[channel]) {
    thermometer->setValue(position);
  } else {
    meters_[channel]->setPosition(position);
  }
}

void MeasurePanel::SetReadout(ChannelId channel, const QString& text) {
  QLineEdit* readout = readouts_[channel];
  readout->setText(text);
  // A long voltage text is wider than its field: show where it begins.
  readout->setCursorPosition(0);
}

void MeasurePanel::ShowIdleDisplay() {
  for (ChannelId channel : kAllChannels) ShowIdle(channel);
}

void MeasurePanel::FollowEnableBox(ChannelId channel) {
  // Set by the user or from code: the channel settings follow the box.
  QCheckBox* box = enableBoxes_[channel];
  channels_.setEnabled(channel, box->isChecked());
  connect(box, &QCheckBox::toggled, this,
          [this, channel](bool checked) { channels_.setEnabled(channel, checked); });
}

void MeasurePanel::ShowReadings(const FrameReadings& readings) {
  for (ChannelId channel : kAllChannels) {
    const std::optional<ChannelReading>& reading = readings.readings[channel];
    if (!reading) continue;
    ShowPosition(channel, reading->position);
    SetReadout(channel, reading->text);
  }
}

}  // namespace orvex
