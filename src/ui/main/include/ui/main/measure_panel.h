#pragma once

#include "device/channel_settings.h"
#include "device/measurement_frame.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvex {

class AnalogMeter;
class Prompts;
class SettingsStore;
class ThermoMeter;

// The "Measure" tab: nine channels, each with its gauge, read-out and Enable box,
// the AC/DC labels of the meters and the name labels of the thermometers, and
// beside each read-out the unit of its channel.
//
// The layout is designed for the panel's size in the main window at its
// specified size (kReferenceSize); at any other size everything, fonts
// included, is scaled by one factor so that the whole layout fits, centred.
// Lives on the GUI thread; does not own the store, the prompts or the channel
// settings.
class MeasurePanel : public QWidget {
  Q_OBJECT

 public:
  // The panel's size in the main window of 1249 × 837: there the gauges have
  // their designed sizes (meters 393 × 214, thermometers 190 × 416).
  static constexpr QSize kReferenceSize{1245, 723};

  // The Enable boxes keep `channels` up to date.
  MeasurePanel(SettingsStore& store, Prompts& prompts, ChannelSettings& channels,
               QWidget* parent = nullptr);

  // Puts the readings of a frame on the gauges and read-outs of the channels it
  // refreshed; the others keep what they show.
  void ShowReadings(const FrameReadings& readings);
  // Every channel's idle presentation: gauge at 0 and its IdleText.
  void ShowIdleDisplay();
  void ShowIdle(ChannelId channel);
  // While stale, every gauge and read-out keeps its value but is drawn greyed.
  void ShowStale(bool stale);

  QCheckBox* enableBox(ChannelId channel) const { return enableBoxes_[channel]; }
  QLineEdit* readout(ChannelId channel) const { return readouts_[channel]; }
  // The meter of a voltage or current channel; null for a thermometer.
  AnalogMeter* meter(ChannelId channel) const { return meters_[channel]; }
  // The thermometer of a temperature channel and the label above it; null otherwise.
  ThermoMeter* thermometer(ChannelId channel) const { return thermometers_[channel]; }
  QLabel* nameLabel(ChannelId channel) const { return nameLabels_[channel]; }
  // The AC/DC label of a voltage or current channel; null for a thermometer.
  QLabel* acDcLabel(ChannelId channel) const { return acDcLabels_[channel]; }
  // The unit beside a channel's read-out: "V", "A" or "°C".
  QLabel* unitLabel(ChannelId channel) const { return unitLabels_[channel]; }
  QPushButton* measureSettingsButton() const { return measureSettings_; }

  // The scale of an instrument's gauge from a range item: the maximum first,
  // then the minimum where the item has one.
  void ApplyRange(ChannelId channel, const RangeItem& range);
  // An instrument's name: the caption of its meter or the label of its thermometer.
  void ShowInstrumentName(ChannelId channel, const QString& name);
  // The AC/DC label of a voltage or current channel: "AC" or "DC".
  void ShowAcDc(ChannelId channel, bool ac);

  // Places `widget` (made a child of the panel) in the band under the two left
  // columns of meters, where it covers none of the panel's controls, and scales
  // it with them. Widgets placed there lie on top of each other.
  void PlaceUnderMeters(QWidget* widget, int fontPixels);

  // The user's click on an Enable box.
  void EnableClick(ChannelId channel);

  // The start-up load of the Enable boxes from their stored flags, without
  // running their click handlers; raises Error for a flag that does not convert.
  void RestoreEnableFlags();
  // The instruments' stored names, as captions of the meters and labels of the
  // thermometers.
  void RestoreInstrumentNames();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // A control placed by the panel: where it lies at the reference size, in its
  // parent's coordinates, and its font's pixel size there (0: the font is not
  // scaled). An empty size takes the control's size hint; `centred` puts the
  // control in the middle of its parent's width.
  struct Placement {
    QWidget* widget;
    QRect designed;
    int fontPixels;
    bool centred;
  };

  void BuildMeter(ChannelId channel, QPoint at);
  void BuildThermometer(ChannelId channel, QPoint at);
  void Place(QWidget* widget, QRect designed, int fontPixels = 0, bool centred = false);
  // Scales every placed control to the panel's present size.
  void LayOut();
  void FollowEnableBox(ChannelId channel);
  void ShowPosition(ChannelId channel, std::int32_t position);
  void SetReadout(ChannelId channel, const QString& text);

  SettingsStore& store_;
  Prompts& prompts_;
  ChannelSettings& channels_;

  ChannelMap<AnalogMeter*> meters_;
  ChannelMap<ThermoMeter*> thermometers_;
  ChannelMap<QLabel*> acDcLabels_;
  ChannelMap<QLabel*> nameLabels_;
  ChannelMap<QLabel*> unitLabels_;
  ChannelMap<QLineEdit*> readouts_;
  ChannelMap<QCheckBox*> enableBoxes_;
  QPushButton* measureSettings_ = nullptr;
  std::vector<Placement> placements_;
  double scale_ = 0;  // of the last layout
};

}  // namespace orvex
