#pragma once

#include "device/device_session.h"

#include <QMainWindow>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace orvex {

class ChannelSettings;
class IoPanel;
class Led;
class LogTab;
class MeasurementLog;
class MeasurePanel;
class Prompts;
class SettingsStore;
class TimingSpinEdit;

// The controls of the main window's toolbar, left to right. The buttons whose
// work lies elsewhere (the log's, the secondary windows', the session's) are
// connected by whoever creates the window.
struct Toolbar {
  QToolButton* open = nullptr;
  QToolButton* saveAs = nullptr;
  QToolButton* save = nullptr;
  QToolButton* print = nullptr;
  QToolButton* exportLog = nullptr;
  QToolButton* setup = nullptr;
  QToolButton* speedButton7 = nullptr;
  TimingSpinEdit* timing = nullptr;
  QLineEdit* ipEdit = nullptr;
  QPushButton* writeIp = nullptr;
  QPushButton* connect = nullptr;
  Led* ledConnect = nullptr;
  // Under LedConnect, at the tab bar's right end: how long no data has come, or
  // why the link is not up.
  QLabel* dataAge = nullptr;
  QLabel* image1 = nullptr;
  // After the data age and the features' controls: shows the "Monitoring" window.
  QToolButton* monitoring = nullptr;
};

// The main window: toolbar, the "Measure", "Input/Output" and "Log file" tabs and
// the status bar. It opens at its designed size and can be resized by its edges
// down to kMinimumSize. It lays out the panels, runs the start-up load and the two
// timer ticks, and shows the session's state; the work itself lives in the
// panels, the session and the log.
// GUI thread only. Does not own the store, the prompts, the session, the
// channel settings or the log, which must outlive it.
class TMain : public QMainWindow {
  Q_OBJECT

 public:
  static inline const QString kCaption = QStringLiteral("Orvex controller v2");
  static constexpr QSize kClientSize{1249, 837};
  // The smallest size at which every control still shows whole.
  static constexpr QSize kMinimumSize{1024, 700};

  TMain(SettingsStore& store, Prompts& prompts, DeviceSession& session, ChannelSettings& channels,
        MeasurementLog& log, QWidget* parent = nullptr);
  ~TMain() override;

  const Toolbar& toolbar() const { return toolbar_; }
  // Adds a control of an optional feature under the toolbar's right end, after
  // DataAge, in the order added. The window takes ownership.
  void AddToolbarItem(QWidget* item);
  MeasurePanel& measurePanel() const { return *measure_; }
  IoPanel& ioPanel() const { return *io_; }
  LogTab& logTab() const { return *logTab_; }

  // Handlers, named after their controls and events. FormCreate is the window's
  // creation handler: run it once, after the window is wired. Each may raise
  // Error.
  void FormCreate();
  void TimingChange();
  void SendCmdTimerTimer();
  void MeasureTimerTimer();

  // The session's state: the caption of Connect and LedConnect; a disconnect by
  // the user puts every channel into its idle presentation.
  void ShowLinkState(LinkState state, LinkChange change);

 Q_SIGNALS:
  // The user closed the main window: the program ends.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* BuildToolbar();
  QWidget* BuildToolbarAdditions();
  // The keys of the toolbar's buttons: Ctrl+O, Ctrl+S, Ctrl+Shift+S, Ctrl+P
  // and Ctrl+K for Connect.
  void AddShortcuts();
  // Colours of the window's own that must read on the palette's background.
  void FollowPalette();
  // IpEdit and the link's host from the stored address.
  void RestoreAddress();
  // Timing from its stored text, running TimingChange when the text differs.
  void RestoreTiming();
  // MeasureTimer's interval from the text of Timing, in seconds.
  void ApplyLogInterval();

  SettingsStore& store_;
  Prompts& prompts_;
  DeviceSession& session_;
  ChannelSettings& channels_;
  MeasurementLog& log_;

  Toolbar toolbar_;
  QHBoxLayout* toolbarItems_ = nullptr;
  MeasurePanel* measure_ = nullptr;
  IoPanel* io_ = nullptr;
  LogTab* logTab_ = nullptr;
  QTabWidget* pages_ = nullptr;
  bool centred_ = false;
};

}  // namespace orvex
