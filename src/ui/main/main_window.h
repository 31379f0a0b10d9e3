#pragma once

#include "device/device_session.h"

#include <QMainWindow>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace orvex {

class IoPanel;
class Led;
class LogTab;
class MeasurementLog;
class MeasurePanel;
class Prompts;
class SettingsStore;
class TimingSpinEdit;

// The main window: toolbar, the "Measure", "Input/Output" and "Log file" tabs and
// the status bar. It wires controls to their handlers and shows the session's
// state; the work itself lives in the panels and the session.
// GUI thread only. Does not own the store or the prompts.
class TMain : public QMainWindow {
  Q_OBJECT

 public:
  static inline const QString kCaption = QStringLiteral("Orvex controller v2");
  static constexpr QSize kClientSize{1249, 837};

  // Runs FormCreate; an error in it is shown and the window is created anyway.
  TMain(SettingsStore& store, Prompts& prompts, quint16 devicePort = 2000,
        QWidget* parent = nullptr);
  ~TMain() override;

  // The windows the toolbar and the measure panel show; not owned.
  void SetSecondaryWindows(QWidget* about, QWidget* setup, QWidget* measureSettings);

  MeasurePanel& measurePanel() const { return *measure_; }
  IoPanel& ioPanel() const { return *io_; }
  MeasurementLog& log() const { return *log_; }
  LogTab& logTab() const { return *logTab_; }
  DeviceSession& session() { return *session_; }
  ChannelSettings& channels() { return channels_; }

  // Handlers, named after their controls and events.
  void FormCreate();
  void TimingChange();
  void SetupClick();
  void SpeedButton7Click();
  void MeasureSettingsClick();
  void SendCmdTimerTimer();
  void MeasureTimerTimer();
  // The session's state: the caption of Connect and LedConnect; a disconnect by
  // the user puts every channel into its idle presentation.
  void ShowLinkState(LinkState state, LinkChange change);

  // The toolbar buttons whose actions the log subsystem provides.
  QToolButton* toolButton(const QString& name) const;

 Q_SIGNALS:
  // The user closed the main window: the program ends.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* BuildToolbar();
  // MeasureTimer's interval from the text of Timing, in seconds.
  void ApplyLogInterval();
  static void ShowWindow(QWidget* window);

  SettingsStore& store_;
  Prompts& prompts_;
  ChannelSettings channels_;
  std::unique_ptr<DeviceSession> session_;
  MeasurementLog* log_ = nullptr;
  LogTab* logTab_ = nullptr;

  MeasurePanel* measure_ = nullptr;
  IoPanel* io_ = nullptr;
  QTabWidget* pages_ = nullptr;
  TimingSpinEdit* timing_ = nullptr;
  QLineEdit* ipEdit_ = nullptr;
  QPushButton* connect_ = nullptr;
  Led* ledConnect_ = nullptr;
  QLabel* image1_ = nullptr;

  QPointer<QWidget> about_;
  QPointer<QWidget> setup_;
  QPointer<QWidget> measureSettings_;
  bool centred_ = false;
};

}  // namespace orvex
