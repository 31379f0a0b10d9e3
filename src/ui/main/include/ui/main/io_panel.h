#pragma once

#include "core/channels.h"
#include "device/channel_settings.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvex {

class Prompts;
class SettingsStore;

// The "Input/Output" tab: three digital inputs whose states are stored and sent
// to the device, three digital outputs that only display, and the "Settings"
// panel with the renaming of inputs and outputs and, behind the service code,
// the two temperature offsets. GUI thread only; does not own store, prompts or
// channel settings.
class IoPanel : public QWidget {
  Q_OBJECT

 public:
  static inline const QString ServiceCode = QStringLiteral("tovk");
  static inline const QColor kOffColor{0xFF, 0x00, 0x00};
  static inline const QColor kOnColor{0x00, 0x80, 0x00};

  // The offset fields keep `channels` up to date.
  IoPanel(SettingsStore& store, Prompts& prompts, ChannelSettings& channels,
          QWidget* parent = nullptr);

  QCheckBox* inputBox(int n) const { return inputBoxes_[n - 1]; }
  QFrame* inputShape(int n) const { return inputShapes_[n - 1]; }
  QLabel* inputLabel(int n) const { return inputLabels_[n - 1]; }
  QLabel* outputLabel(int n) const { return outputLabels_[n - 1]; }
  QComboBox* renameInputs() const { return renameInputs_; }
  QComboBox* renameOutputs() const { return renameOutputs_; }
  QLineEdit* offsetField(ChannelId channel) const { return offsets_[channel]; }

  // Handlers, named after their controls; each runs through the error guard
  // when a control triggers it.
  void DinClick(int n);
  void RenameInputsChange();
  void RenameOutputsChange();
  void RenInputsClick();
  void RenOutputsClick();
  void Image1DblClick();
  void PassDblClick();
  void Button3Click();
  void Button4Click();

  int SelectedInput() const { return selectedInput_; }
  int SelectedOutput() const { return selectedOutput_; }

  // The start-up load of the panel's stored values, each raising Error when a
  // value does not convert. The input states: a box that changes to checked
  // runs its click handler, as the load expects.
  void RestoreInputStates();
  // The texts of Tmp1 and Tmp2.
  void RestoreOffsets();
  // The names of the inputs, then those of the outputs.
  void RestoreNames();

  // Digital input n as a change of its box by code leaves it: the box checked
  // or not, then its click handler (stored flag, shape). Nothing when the box
  // already shows it. The command line sends it with its next tick.
  void SetInput(int n, bool checked);

  bool eventFilter(QObject* watched, QEvent* event) override;

 Q_SIGNALS:
  // Digital input n got a new name: by renaming or by the start-up load.
  void inputRenamed(int n, const QString& name);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* BuildInputPanel(int n);
  QWidget* BuildOutputPanel(int n);
  QWidget* BuildSettingsPanel();
  void SetInputName(int n, const QString& name);
  void SetOutputName(int n, const QString& name);
  void PaintShape(QFrame* shape, const QColor& color);
  void SetServiceFieldsVisible(bool visible);
  // The blue captions in a colour that reads on the palette's background.
  void FollowPalette();

  SettingsStore& store_;
  Prompts& prompts_;
  ChannelSettings& channels_;
  int selectedInput_ = 0;
  int selectedOutput_ = 0;

  std::array<QCheckBox*, 3> inputBoxes_{};
  std::array<QFrame*, 3> inputShapes_{};
  std::array<QLabel*, 3> inputLabels_{};
  std::array<QLabel*, 3> outputLabels_{};
  QComboBox* renameInputs_ = nullptr;
  QComboBox* renameOutputs_ = nullptr;
  QLineEdit* pass_ = nullptr;
  QLabel* passCaption_ = nullptr;
  // Temperature channels only.
  ChannelMap<QLineEdit*> offsets_;
  ChannelMap<QLabel*> offsetCaptions_;
  QPushButton* button3_ = nullptr;
  std::vector<QLabel*> blueLabels_;  // "Rename inputs", "Rename outputs"
};

}  // namespace orvex
