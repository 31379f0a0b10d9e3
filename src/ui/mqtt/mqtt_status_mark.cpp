/*
 * Shows the MQTT connection state as a small coloured dot. showStatus picks the dot's colour from
 * the state, puts the status text into the tooltip and accessible name, and hides the mark while
 * the state is Off with no error. paintEvent then draws the dot centred in the widget with a
 * darker outline.
 */
#include "ui/mqtt/mqtt_status_mark.h"

#include <QPainter>

namespace orvex {
namespace {

constexpr int kDot = 12;

}  // namespace

MqttStatusMark::MqttStatusMark(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MqttStatusMark"));
  // Running a default-constructed status through showStatus sets color_, the texts and the
  // visibility before the first paint.
  showStatus(MqttStatus{});
}

void MqttStatusMark::showStatus(const MqttStatus& status) {
  switch (status.state) {
    case MqttState::Connected:
      color_ = kConnectedColor;
      break;
    case MqttState::Connecting:
      color_ = kConnectingColor;
      break;
    case MqttState::Waiting:
      color_ = kWaitingColor;
      break;
    case MqttState::Off:
      color_ = kOffColor;
      break;
  }
  const QString text = QStringLiteral("MQTT: ") + MqttStatusText(status);
  setToolTip(text);
  setAccessibleName(text);
  // An Off state still shows the mark when it carries an error, so a failed connection stays
  // visible.
  setVisible(status.state != MqttState::Off || !status.error.isEmpty());
  update();
}

// Leaves one pixel on each side of the 12 px dot for its 1 px antialiased outline.
QSize MqttStatusMark::sizeHint() const { return {kDot + 2, kDot + 2}; }

void MqttStatusMark::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF dot((width() - kDot) / 2.0, (height() - kDot) / 2.0, kDot, kDot);
  painter.setPen(QPen(color_.darker(160), 1));
  painter.setBrush(color_);
  painter.drawEllipse(dot);
}

}  // namespace orvex
