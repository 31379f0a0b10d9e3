#pragma once

#include "mqtt/mqtt_publisher.h"
#include "mqtt/mqtt_settings.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orvex {

class SettingsStore;

// Edits the MQTT settings and shows where the publisher stands with its broker.
// "Apply" checks the values, stores them in MqttKey and announces them;
// nothing is stored before. GUI thread only; does not own the store.
class MqttSettingsPanel : public QWidget {
  Q_OBJECT

 public:
  explicit MqttSettingsPanel(SettingsStore& store, QWidget* parent = nullptr);

  // Shows the stored settings in the fields.
  void load();
  // What the fields hold now.
  MqttSettings edited() const;
  // The "Apply" button: stores and announces the fields' settings, or shows
  // what is wrong with them and stores nothing.
  void ApplyClick();
  void showStatus(const MqttStatus& status);

  QLabel* statusLabel() const { return status_; }
  QLabel* problemLabel() const { return problem_; }

 Q_SIGNALS:
  void settingsApplied(const orvex::MqttSettings& settings);

 private:
  void show(const MqttSettings& settings);

  SettingsStore& store_;
  QCheckBox* enabled_ = nullptr;
  QLineEdit* host_ = nullptr;
  QSpinBox* port_ = nullptr;
  QCheckBox* tls_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* topicPrefix_ = nullptr;
  QLineEdit* discoveryPrefix_ = nullptr;
  QSpinBox* publishEvery_ = nullptr;
  QCheckBox* allowControl_ = nullptr;
  QPushButton* apply_ = nullptr;
  QLabel* problem_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace orvex
