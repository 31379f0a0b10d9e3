#pragma once

#include "core/prompts.h"
#include "provisioning/com_port.h"
#include "settings/settings_store.h"
#include "ui/setup/port_setup_dialog.h"

#include <QWidget>

class QCheckBox;
class QCloseEvent;
class QLineEdit;
class QPushButton;

namespace orvex {

// The setup window "Setup": writes the device's network name (`ssid`) and pass
// phrase (`pass`, hidden as typed until "Show pass phrase" is checked) to it
// over the serial port `ComPort1`, and lets the user set that port. Its port settings are loaded by
// FormCreate, run once when the window is created, and stored each time the user closes it; closing
// only hides it, the texts stay. Does not take ownership of the store, prompts or dialogs, which
// must outlive the window. GUI thread only; handlers may show message boxes and dialogs.
class TForm2 : public QWidget {
 public:
  TForm2(SettingsStore& store, Prompts& prompts, PortDialogs& dialogs, QWidget* parent = nullptr);

  ComPort& comPort1() { return comPort1_; }

  // Loads the port settings; raises Error when that fails, keeping what was
  // loaded before the failure.
  void FormCreate();
  // Stores the port settings; false when that failed and the window stays open.
  bool FormClose();
  // "Set virtual port": the port settings dialog. Raises Error.
  void VirtualPortClick();
  // "Write network settings": opens the port, writes the provisioning line,
  // closes. Raises Error.
  void VrShadowButton1Click();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  SettingsStore& store_;
  Prompts& prompts_;
  PortDialogs& dialogs_;
  ComPort comPort1_;
  QLineEdit* ssid_;
  QLineEdit* pass_;
  QCheckBox* showPass_ = nullptr;  // shows the pass phrase in clear while checked
  QPushButton* vrShadowButton1_;
  QPushButton* virtualPort_;
};

}  // namespace orvex
