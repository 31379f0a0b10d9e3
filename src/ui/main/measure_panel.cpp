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
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace orvex {
namespace {

constexpr QSize kMeterSize(393, 214);
constexpr QSize kThermometerSize(190, 416);
constexpr QSize kReadoutSize(73, 34);
constexpr int kThermoReadoutWidth = 59;
constexpr int kUnitWidth = 14;                 // "V" or "A" beside a meter's read-out
constexpr int kThermoUnitWidth = 26;           // "°C"
const QColor kVoltageScale(0x00, 0xFF, 0xFF);  // aqua
const QColor kCurrentScale(0xFF, 0x80, 0x40);
// Below this, text would no longer be read at a glance.
constexpr int kSmallestFontPixels = 10;

QFont PixelFont(const QString& family, int pixels, bool bold = false) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// A read-out's look: lime on black, or grey while the data is stale.
QString ReadoutStyle(bool stale) {
  return QStringLiteral(
             "QLineEdit { color: %1; background: black; "
             "border: 1px solid #404040; padding: 0 2px; }")
      .arg(stale ? QStringLiteral("#707070") : QStringLiteral("#00ff00"));
}

QString UnitOf(ChannelKind kind) {
  switch (kind) {
    case ChannelKind::Voltage:
      return QStringLiteral("V");
    case ChannelKind::Current:
      return QStringLiteral("A");
    case ChannelKind::Temperature:
      return QStringLiteral("°C");
  }
  return {};
}

// A read-out paints all of itself: a new text repaints the read-out alone,
// never the gauge beneath it. Its style sheet takes that promise back each
// time the style polishes it, so it is given again after every polish.
class Readout : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  bool event(QEvent* event) override {
    const bool handled = QLineEdit::event(event);
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
      setAttribute(Qt::WA_OpaquePaintEvent);
    }
    return handled;
  }
};

QLineEdit* MakeReadout(QWidget* parent, const ChannelInfo& channel) {
  auto* readout = new Readout(parent);
  readout->setObjectName(channel.readout.toString());
  readout->setStyleSheet(ReadoutStyle(false));
  // Typed into by a click only: the tab key goes from control to control.
  readout->setFocusPolicy(Qt::ClickFocus);
  SetHint(readout, channel.readoutHint.toString());
  readout->setAccessibleName(channel.readoutHint.toString());
  return readout;
}

QLabel* MakeUnitLabel(QWidget* parent, const ChannelInfo& channel, const QColor& text) {
  auto* unit = new QLabel(UnitOf(channel.kind), parent);
  unit->setObjectName(channel.gauge.toString() + QStringLiteral("Unit"));
  unit->setStyleSheet(
      QStringLiteral("QLabel { color: %1; background: transparent; }").arg(text.name()));
  unit->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  unit->setTextFormat(Qt::PlainText);
  return unit;
}

QCheckBox* MakeEnableBox(QWidget* parent, const ChannelInfo& channel, const QColor& text) {
  auto* box = new QCheckBox(QStringLiteral("Enable"), parent);
  box->setObjectName(channel.enableBox.toString());
  // The box sits on a dark face: draw its indicator so it shows there, as
  // large as the text beside it.
  box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; background: transparent; }"
                                    "QCheckBox::indicator { width: 0.92em; height: 0.92em;"
                                    " border: 1px solid #b0b0b0; background: #303030; }"
                                    "QCheckBox::indicator:checked { background: #00d000; }")
                         .arg(text.name()));
  if (!channel.enableHint.isEmpty()) SetHint(box, channel.enableHint.toString());
  box->setAccessibleName(QStringLiteral("Enable ") +
                         channel.readoutHint.toString().section(QStringLiteral("for "), 1));
  return box;
}

// `designed` at `scale`, each edge rounded on its own so that neighbours stay
// neighbours.
QRect Scaled(const QRect& designed, double scale, QPointF offset = {}) {
  const auto at = [scale](double v, double shift) { return int(std::lround(v * scale + shift)); };
  const int left = at(designed.x(), offset.x());
  const int top = at(designed.y(), offset.y());
  const int right = at(designed.x() + designed.width(), offset.x());
  const int bottom = at(designed.y() + designed.height(), offset.y());
  return {left, top, right - left, bottom - top};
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
  Place(measureSettings_,
        QRect(rightColumn + (kMeterSize.width() - 384) / 2,
              rows[1] + kThermometerSize.height() + kGap, 384, 32),
        13);

  // Half the designed size still shows every control whole.
  setMinimumSize(kReferenceSize / 2);
  ShowIdleDisplay();
  LayOut();
}

void MeasurePanel::Place(QWidget* widget, QRect designed, int fontPixels, bool centred) {
  placements_.push_back({widget, designed, fontPixels, centred});
}

void MeasurePanel::PlaceUnderMeters(QWidget* widget, int fontPixels) {
  // Left edge and top of the meters' rows as in the constructor; the band ends
  // above the panel's bottom edge.
  constexpr int kLeft = 19, kGap = 12, kTop = 14;
  const int top = kTop + 3 * kMeterSize.height() + 2 * kGap + 4;
  widget->setParent(this);
  Place(widget, QRect(kLeft, top, 2 * kMeterSize.width() + kGap, kReferenceSize.height() - top - 2),
        fontPixels);
  scale_ = 0;  // sets the new widget's font at the next layout
  LayOut();
  widget->show();
}

void MeasurePanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void MeasurePanel::LayOut() {
  const QSize area = size().isEmpty() ? kReferenceSize : size();
  const double scale = std::min(double(area.width()) / kReferenceSize.width(),
                                double(area.height()) / kReferenceSize.height());
  const QPointF offset((area.width() - kReferenceSize.width() * scale) / 2,
                       (area.height() - kReferenceSize.height() * scale) / 2);
  const bool fontsChange = scale != scale_;
  scale_ = scale;
  for (const Placement& placement : placements_) {
    QWidget* widget = placement.widget;
    if (placement.fontPixels > 0 && fontsChange) {
      QFont font = widget->font();
      font.setPixelSize(
          std::max(kSmallestFontPixels, int(std::lround(placement.fontPixels * scale))));
      widget->setFont(font);
    }
    // The panel's own children move with the centred layout; their children
    // lie on them.
    const QPointF shift = widget->parentWidget() == this ? offset : QPointF();
    QRect designed = placement.designed;
    if (designed.size().isEmpty()) {
      // Sized by its contents: its hint at the scaled font, undone by the scale.
      const QSize hint = widget->sizeHint();
      designed.setSize(
          QSize(int(std::ceil(hint.width() / scale)), int(std::ceil(hint.height() / scale))));
    }
    QRect geometry = Scaled(designed, scale, shift);
    if (placement.centred) {
      geometry.moveLeft((widget->parentWidget()->width() - geometry.width()) / 2);
    }
    widget->setGeometry(geometry);
  }
}

void MeasurePanel::BuildMeter(ChannelId channel, QPoint at) {
  const ChannelInfo& info = Channel(channel);
  const bool voltage = info.kind == ChannelKind::Voltage;

  auto* meter = new AnalogMeter(this);
  meter->setObjectName(info.gauge.toString());
  Place(meter, QRect(at, kMeterSize));
  meter->setCaption(info.defaultName.toString());
  meter->setScaleColor(voltage ? kVoltageScale : kCurrentScale);
  meter->setUnit(UnitOf(info.kind));
  // The minimum first: every initial maximum lies above 0.
  meter->setMinValue(static_cast<int>(info.initialScale.min));
  meter->setMaxValue(static_cast<int>(info.initialScale.max));
  SetHint(meter, info.gaugeHint.toString());
  meter->setAccessibleName(meter->caption());
  meters_[channel] = meter;

  QCheckBox* box = MakeEnableBox(meter, info, Qt::white);
  box->setFont(PixelFont(QStringLiteral("Tahoma"), 13));
  Place(box, QRect(QPoint(10, 8), QSize()), 13);
  enableBoxes_[channel] = box;
  FollowEnableBox(channel);

  // The read-out in the lower right corner, its unit right of it and the AC/DC
  // label above it.
  QLineEdit* readout = MakeReadout(meter, info);
  const QPoint readoutAt(kMeterSize.width() - kReadoutSize.width() - kUnitWidth - 10,
                         kMeterSize.height() - kReadoutSize.height() - 10);
  Place(readout, QRect(readoutAt, kReadoutSize), 24);
  readout->setFont(PixelFont(QStringLiteral("Tahoma"), 24));
  readouts_[channel] = readout;

  QLabel* unit = MakeUnitLabel(meter, info, QColor(0xE0, 0xE0, 0xE0));
  unit->setFont(PixelFont(QStringLiteral("Tahoma"), 13, true));
  Place(unit,
        QRect(readoutAt.x() + kReadoutSize.width() + 2, readoutAt.y(), kUnitWidth,
              kReadoutSize.height() - 4),
        13);
  unitLabels_[channel] = unit;

  auto* acDc = new QLabel(AcDcText(false).toString(), meter);
  acDc->setObjectName(info.acDcLabel.toString());
  acDc->setStyleSheet(QStringLiteral("QLabel { color: #e0e0e0; background: transparent; }"));
  acDc->setFont(PixelFont(QStringLiteral("Tahoma"), 13, true));
  acDc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Place(acDc, QRect(readoutAt.x(), readoutAt.y() - 18, kReadoutSize.width(), 16), 13);
  acDcLabels_[channel] = acDc;

  ConnectGuarded(box, &QCheckBox::clicked, this, prompts_,
                 [this, channel] { EnableClick(channel); });
}

void MeasurePanel::BuildThermometer(ChannelId channel, QPoint at) {
  const ChannelInfo& info = Channel(channel);

  auto* thermo = new ThermoMeter(this);
  thermo->setObjectName(info.gauge.toString());
  Place(thermo, QRect(at, kThermometerSize));
  thermo->setScaleMin(info.initialScale.min);
  thermo->setScaleMax(info.initialScale.max);
  thermo->setUnit(UnitOf(info.kind));
  SetHint(thermo, info.gaugeHint.toString());
  thermo->setAccessibleName(thermo->toolTip());
  thermometers_[channel] = thermo;

  auto* label = new QLabel(info.defaultName.toString(), thermo);
  label->setObjectName(info.nameLabel.toString());
  label->setStyleSheet(QStringLiteral("QLabel { color: #800000; background: transparent; }"));
  label->setFont(PixelFont(QStringLiteral("Tahoma"), 16, true));
  label->setAlignment(Qt::AlignCenter);
  label->setTextFormat(Qt::PlainText);
  Place(label, QRect(4, 4, kThermometerSize.width() - 8, 20), 16);
  nameLabels_[channel] = label;

  QCheckBox* box = MakeEnableBox(thermo, info, QColor(0x00, 0x80, 0x00));
  box->setFont(PixelFont(QStringLiteral("Tahoma"), 13));
  Place(box, QRect(QPoint(0, 24), QSize()), 13, true);  // centred under the name
  enableBoxes_[channel] = box;
  FollowEnableBox(channel);

  // The read-out at the bottom with its unit right of it, the two centred.
  QLineEdit* readout = MakeReadout(thermo, info);
  readout->setFont(PixelFont(QStringLiteral("Tahoma"), 24));
  const QPoint readoutAt((kThermometerSize.width() - kThermoReadoutWidth - kThermoUnitWidth) / 2,
                         kThermometerSize.height() - kReadoutSize.height() - 6);
  Place(readout, QRect(readoutAt, QSize(kThermoReadoutWidth, kReadoutSize.height())), 24);
  readouts_[channel] = readout;

  QLabel* unit = MakeUnitLabel(thermo, info, QColor(0x20, 0x20, 0x20));
  unit->setFont(PixelFont(QStringLiteral("Tahoma"), 13, true));
  Place(unit,
        QRect(readoutAt.x() + kThermoReadoutWidth + 3, readoutAt.y(), kThermoUnitWidth,
              kReadoutSize.height() - 4),
        13);
  unitLabels_[channel] = unit;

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

void MeasurePanel::ShowStale(bool stale) {
  for (ChannelId channel : kAllChannels) {
    if (ThermoMeter* thermometer = thermometers_[channel]) {
      thermometer->setStale(stale);
    } else {
      meters_[channel]->setStale(stale);
    }
    readouts_[channel]->setStyleSheet(ReadoutStyle(stale));
  }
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
  // The same text again changes nothing, not even the cursor. A text the user
  // typed differs from the value's, so the value replaces it.
  if (readout->text() == text) return;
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
