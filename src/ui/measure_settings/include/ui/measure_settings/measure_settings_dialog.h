#pragma once

#include "core/channels.h"

#include <QWidget>

QT_BEGIN_NAMESPACE
class QCheckBox;
class QLineEdit;
class QPushButton;
QT_END_NAMESPACE

namespace orvex {

class Prompts;
class RadioGroup;
class SettingsStore;

// The measurement settings dialog: the scale range of each of the nine gauges
// of the measure panel, the AC/DC flag of the seven voltage and current
// channels, and the renaming of the instruments. It announces each choice that
// changes the main window (a range, an instrument's name, the AC/DC flag a
// rename brings along) as it is made; whoever shows the gauges applies it. Save
// stores the choices, names are stored as soon as they are given.
//
// Created once, hidden, after the main window has loaded its settings; FormCreate
// runs once its signals are connected. It lives until the program ends and its
// close box only hides it. Does not own the store or the prompts, which must
// outlive it. GUI thread only.
class TMsrSetings : public QWidget {
  Q_OBJECT

 public:
  TMsrSetings(SettingsStore& store, Prompts& prompts, QWidget* parent = nullptr);

  // The start-up restore: ranges, then AC/DC flags, then the group captions. A
  // failure raises Error and ends the restore at that value; the dialog still
  // works.
  void FormCreate();

 Q_SIGNALS:
  // The range chosen for an instrument, by the user or by the start-up restore.
  void rangeChosen(orvex::ChannelId channel, const orvex::RangeItem& range);
  // An instrument got a new name.
  void instrumentRenamed(orvex::ChannelId channel, const QString& name);
  // A rename brought the instrument's AC/DC flag (true for AC) to the main window.
  void acDcLabelChanged(orvex::ChannelId channel, bool ac);

 private:
  void BuildControls();
  void ConnectHandlers();
  void SetTabOrder();

  // V1RangeClick … Temp2RangeClick: announces the chosen span.
  void RangeClick(ChannelId channel);
  // AcDcV1Click … AcDcA4Click: the box's own caption follows its state.
  void AcDcClick(ChannelId channel);
  void RenameClick();
  void RenameSetClick();
  void MeasureSettingsClick();

  SettingsStore& store_;
  Prompts& prompts_;

  RadioGroup* rename_ = nullptr;
  ChannelMap<RadioGroup*> rangeGroups_;
  // Voltage and current channels only.
  ChannelMap<QCheckBox*> acDcBoxes_;
  QLineEdit* ren_ = nullptr;
  QPushButton* renameSet_ = nullptr;
  QPushButton* measureSettings_ = nullptr;
};

}  // namespace orvex
