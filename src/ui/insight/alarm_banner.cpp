/*
 * A red strip that gathers alarm texts until the user acknowledges them. Each showAlarm call
 * appends a text, shows it with a count of the others, puts all of them in the tooltip and brings
 * the strip to the front. Acknowledge clears the list, hides the strip and hands the gathered
 * texts to listeners.
 */
#include "ui/insight/alarm_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace orvex {

AlarmBanner::AlarmBanner(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("AlarmBanner"));
  setStyleSheet(
      QStringLiteral("QFrame#AlarmBanner { background: #b01010; border-radius: 3px; }"
                     "QLabel { color: white; background: transparent; }"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 0, 4, 0);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("AlarmText"));
  // Plain text, so characters that look like markup in an alarm text show as typed.
  text_->setTextFormat(Qt::PlainText);
  layout->addWidget(text_, 1);
  acknowledge_ = new QPushButton(QStringLiteral("Acknowledge"), this);
  acknowledge_->setObjectName(QStringLiteral("AlarmAcknowledge"));
  layout->addWidget(acknowledge_);
  connect(acknowledge_, &QPushButton::clicked, this, &AlarmBanner::acknowledge);
  hide();
}

void AlarmBanner::showAlarm(const QString& text) {
  pending_.append(text);
  QString shown = text;
  if (pending_.size() > 1) {
    shown += QStringLiteral("  (and %1 more)").arg(pending_.size() - 1);
  }
  text_->setText(shown);
  setToolTip(pending_.join(QLatin1Char('\n')));
  show();
  raise();
}

void AlarmBanner::acknowledge() {
  // Copied before clearing, so the signal carries the acknowledged texts even if a slot shows a
  // new alarm.
  const QStringList texts = pending_;
  pending_.clear();
  hide();
  Q_EMIT acknowledged(texts);
}

}  // namespace orvex
