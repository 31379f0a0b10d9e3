#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;
class QPushButton;

namespace orvex {

// A raised alarm on the Measure tab: the newest alarm's time, name, value and
// limit, and how many more wait; shown until the user acknowledges them.
class AlarmBanner : public QFrame {
  Q_OBJECT

 public:
  explicit AlarmBanner(QWidget* parent = nullptr);

  // Adds an alarm's text (with its time) and shows the banner.
  void showAlarm(const QString& text);
  // The texts not yet acknowledged, oldest first.
  const QStringList& pending() const { return pending_; }
  QPushButton* acknowledgeButton() const { return acknowledge_; }

 Q_SIGNALS:
  void acknowledged(const QStringList& texts);

 private:
  void acknowledge();

  QLabel* text_ = nullptr;
  QPushButton* acknowledge_ = nullptr;
  QStringList pending_;
};

}  // namespace orvex
