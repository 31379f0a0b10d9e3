#pragma once

#include "mqtt/mqtt_publisher.h"

#include <QColor>
#include <QWidget>

namespace orvex {

// A small mark for the main window, beside its MQTT button: a dot, green while
// connected to the broker, amber while connecting, red while waiting to try
// again, grey when the settings cannot be used. Its tool tip says where things
// stand. Hidden while publishing is off.
class MqttStatusMark : public QWidget {
  Q_OBJECT

 public:
  static inline const QColor kConnectedColor{0x00, 0x80, 0x00};
  static inline const QColor kConnectingColor{0xE0, 0xA0, 0x00};
  static inline const QColor kWaitingColor{0xC0, 0x00, 0x00};
  static inline const QColor kOffColor{0x80, 0x80, 0x80};

  explicit MqttStatusMark(QWidget* parent = nullptr);

  void showStatus(const MqttStatus& status);
  QColor color() const { return color_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_ = kOffColor;
};

}  // namespace orvex
