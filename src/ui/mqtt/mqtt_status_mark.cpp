#include "ui/mqtt/mqtt_status_mark.h"

#include <QPainter>

namespace orvex {
namespace {

const QString kText = QStringLiteral("MQTT");
constexpr int kDot = 10;
constexpr int kGap = 4;

}  // namespace

MqttStatusMark::MqttStatusMark(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MqttStatusMark"));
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
  setVisible(status.state != MqttState::Off || !status.error.isEmpty());
  update();
}

QSize MqttStatusMark::sizeHint() const {
  return {kDot + kGap + fontMetrics().horizontalAdvance(kText) + 2,
          qMax(kDot, fontMetrics().height()) + 2};
}

void MqttStatusMark::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF dot(1, (height() - kDot) / 2.0, kDot, kDot);
  painter.setPen(QPen(color_.darker(160), 1));
  painter.setBrush(color_);
  painter.drawEllipse(dot);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(QRectF(dot.right() + kGap, 0, width() - dot.right() - kGap, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, kText);
}

}  // namespace orvex
