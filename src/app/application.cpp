/*
 * Builds the program's objects in a fixed order and joins them with signal connections; the
 * objects themselves only receive references. The constructor fills each missing service with a
 * production one owned here. It then makes the settings store, device session and measurement log,
 * then the main window, About window, setup window and measurement settings dialog. The log
 * actions, unattended monitoring and insight feature follow, each taking references to objects
 * made before it. Where built with MQTT, the publisher is made last and fed from the session, the
 * dialogs and the Input/Output panel. Every button handler goes through ConnectGuarded with the
 * one shared Prompts.
 */
#include "app/application.h"
#include "app/insight_feature.h"

#include "app/unattended_monitoring.h"

#include "core/guard.h"
#include "device/device_session.h"
#include "log/measurement_log.h"
#ifdef ORVEX_HAVE_XLSX_EXPORTER
#include "log/xlsx_log_exporter.h"
#endif
#include "settings/ini_settings_backend.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "ui/log/log_actions.h"
#include "ui/log/standard_log_dialogs.h"
#include "ui/main/about_window.h"
#include "ui/main/io_panel.h"
#include "ui/main/main_window.h"
#include "ui/main/measure_panel.h"
#include "ui/measure_settings/measure_settings_dialog.h"
#include "ui/monitoring/monitoring_window.h"
#include "ui/setup/port_setup_dialog.h"
#include "ui/setup/setup_window.h"
#include "ui/widgets/message_box_prompts.h"
#include "ui/widgets/window_helpers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#ifdef Q_OS_WIN
#include "log/excel_com_exporter.h"
#endif
#ifdef ORVEX_WITH_MQTT
#include "monitoring/stale_monitor.h"
#include "mqtt/mqtt_publisher.h"
#include "mqtt/mqtt_settings.h"
#include "ui/mqtt/mqtt_settings_panel.h"
#include "ui/mqtt/mqtt_status_mark.h"
#endif

namespace orvex {
namespace {

// An empty folder selects the platform's own backend; any other folder gets an INI backend on the
// file that SettingsFileIn names inside it.
std::unique_ptr<SettingsBackend> SettingsBackendFor(const QString& folder) {
  if (folder.isEmpty()) return CreatePlatformBackend();
  return std::make_unique<IniSettingsBackend>(SettingsFileIn(folder));
}

// Excel where it is installed; the workbook written by the program itself
// where it is not, or a clear error when this build has no such writer.

std::unique_ptr<LogExporter> PlatformExporter() {
#ifdef Q_OS_WIN
#ifdef ORVEX_HAVE_XLSX_EXPORTER
  return std::make_unique<ExcelComExporter>(std::make_unique<XlsxLogExporter>());
#else
  // Without the built-in workbook writer, the Excel exporter is made with no writer to fall back
  // on.
  return std::make_unique<ExcelComExporter>();
#endif
#else
  return std::make_unique<XlsxLogExporter>();
#endif
}

// SetupClick, SpeedButton7Click and MeasureSettingsClick: a button that shows
// a secondary window, modeless.
void ShowOnClick(QAbstractButton* button, QWidget* window, Prompts& prompts) {
  // The window is not created here and not shown until the click; each click shows the same
  // instance again.
  ConnectGuarded(button, &QAbstractButton::clicked, window, prompts,
                 [window] { ShowWindow(window); });
}

}  // namespace

// Delegates with an all-default Services: production prompts and dialogs, the platform's settings,
// device port 2000 and an empty history path, so nothing is recorded.
Application::Application() : Application(Services{}) {}

Application::Application(Services services) {
  // Prompts are settled first because the store, the session and every window take them.
  Prompts* prompts = services.prompts;
  if (!prompts) {
    ownPrompts_ = std::make_unique<MessageBoxPrompts>();
    // ownPrompts_ being set is later what tells CreateMainWindow to give these message boxes the
    // main window as owner.
    prompts = ownPrompts_.get();
  }
  // A given store is moved in; otherwise one is built over the backend that settingsFolder
  // selects, reporting through the prompts.
  store_ = services.store ? std::move(services.store)
                          : std::make_unique<SettingsStore>(
                                SettingsBackendFor(services.settingsFolder), *prompts);
  // channels_ is a plain member, already constructed, and is shared by reference with the session
  // and later the main window.
  session_ = std::make_unique<DeviceSession>(*store_, *prompts, channels_, services.devicePort);
  log_ = std::make_unique<MeasurementLog>();

  // Must come before the other windows and the log actions, whose wiring uses its toolbar and
  // measure panel.
  CreateMainWindow(*prompts);

  about_ = std::make_unique<TForm1>();

  // Same fallback as for prompts: a ModalPortDialogs owned here when none is given.
  PortDialogs* portDialogs = services.portDialogs;
  if (!portDialogs) {
    ownPortDialogs_ = std::make_unique<ModalPortDialogs>();
    portDialogs = ownPortDialogs_.get();
  }
  setup_ = std::make_unique<TForm2>(*store_, *prompts, *portDialogs);
  RunGuarded(*prompts, [this] { setup_->FormCreate(); });

  CreateMeasureSettings(*prompts);

  // Wired only once all three secondary windows exist; speedButton7 opens the About window.
  const Toolbar& toolbar = main_->toolbar();
  ShowOnClick(toolbar.setup, setup_.get(), *prompts);
  ShowOnClick(toolbar.speedButton7, about_.get(), *prompts);
  ShowOnClick(main_->measurePanel().measureSettingsButton(), measureSettings_.get(), *prompts);

  // Before monitoring, which takes *logActions_ by reference.
  CreateLogActions(*prompts, services.logDialogs, services.exporter);

  // Beside the specified program: stale marking, reconnection and the recorder.
  UnattendedMonitoring::Options monitoring;
  // With an empty path, monitoring_->recorder() is null, and InsightFeature accepts a null
  // recorder.
  monitoring.historyPath = services.historyPath;
  // The application name and version joined by one space, as set on QCoreApplication before this
  // runs.
  monitoring.program = QCoreApplication::applicationName() + QLatin1Char(' ') +
                       QCoreApplication::applicationVersion();
  monitoring.secondMs = services.monitoringSecondMs;
  monitoring.commitIntervalMs = services.recorderCommitMs;
  // Needs the store, prompts, session, log, log actions and main window, so it is made after all
  // of them. It is also declared after them, so it is destroyed before them.
  monitoring_ = std::make_unique<UnattendedMonitoring>(monitoring, *store_, *prompts, *session_,
                                                       *log_, *logActions_, *main_);
  // Closing the main window is the program's normal end.
  QObject::connect(main_.get(), &TMain::closed, monitoring_.get(),
                   &UnattendedMonitoring::closeCleanly);
  // Takes the stale monitor, Monitoring window and recorder from monitoring_, so it must follow
  // it. Options{} gives the system time zone and a null utcNow, which InsightFeature replaces with
  // the system clock.
  insight_ = std::make_unique<InsightFeature>(*store_, *session_, main_->measurePanel(),
                                              monitoring_->staleMonitor(), monitoring_->window(),
                                              monitoring_->recorder(), InsightFeature::Options{});
#ifdef ORVEX_WITH_MQTT
  // Last, because it connects to monitoring_'s stale monitor and Monitoring window and to
  // measureSettings_'s rename signal.
  CreateMqtt(*prompts);
#endif
}

// Members go in reverse declaration order: MQTT, insight and monitoring first, then the windows,
// the session and the store, and the owned services last.
Application::~Application() = default;

void Application::CreateMainWindow(Prompts& prompts) {
  main_ = std::make_unique<TMain>(*store_, prompts, *session_, channels_, *log_);
  // Given prompts are left as they are; only the ones made here get an owner.
  if (ownPrompts_) ownPrompts_->setOwner(main_.get());
  TMain* main = main_.get();
  DeviceSession* session = session_.get();
  const Toolbar& toolbar = main->toolbar();

  // The session's announcements: its state on the toolbar, each frame on the
  // measure panel.
  QObject::connect(session, &DeviceSession::linkStateChanged, main, &TMain::ShowLinkState);
  // Readings go straight to the measure panel, not through TMain.
  QObject::connect(session, &DeviceSession::readingsReceived, &main->measurePanel(),
                   &MeasurePanel::ShowReadings);

  // The session's controls and timers.
  ConnectGuarded(toolbar.connect, &QPushButton::clicked, session, prompts,
                 &DeviceSession::ConnectClick);
  // The edit is captured as a pointer so its text is read at click time, not at wiring time.
  QLineEdit* ipEdit = toolbar.ipEdit;
  ConnectGuarded(toolbar.writeIp, &QPushButton::clicked, session, prompts,
                 [session, ipEdit] { session->WriteIPClick(ipEdit->text()); });
  // The timers belong to the session, but the work done on each timeout is TMain's.
  ConnectGuarded(&session->SendCmdTimer(), &QTimer::timeout, main, prompts,
                 &TMain::SendCmdTimerTimer);
  ConnectGuarded(&session->MeasureTimer(), &QTimer::timeout, main, prompts,
                 &TMain::MeasureTimerTimer);

  // Any link state or readings that FormCreate causes the session to announce already reach the
  // toolbar and the panel.
  RunGuarded(prompts, [main] { main->FormCreate(); });
}

void Application::CreateMeasureSettings(Prompts& prompts) {
  // The dialog's signals reach the panel only, so the panel must exist before this point.
  measureSettings_ = std::make_unique<TMsrSetings>(*store_, prompts);
  // The dialog's choices reach the main window's gauges through the panel.
  MeasurePanel* panel = &main_->measurePanel();
  TMsrSetings* dialog = measureSettings_.get();
  QObject::connect(dialog, &TMsrSetings::rangeChosen, panel, &MeasurePanel::ApplyRange);
  QObject::connect(dialog, &TMsrSetings::instrumentRenamed, panel,
                   &MeasurePanel::ShowInstrumentName);
  QObject::connect(dialog, &TMsrSetings::acDcLabelChanged, panel, &MeasurePanel::ShowAcDc);
  // Its restore emits through the three connections above, so they must be made before this call.
  RunGuarded(prompts, [dialog] { dialog->FormCreate(); });
}

void Application::CreateLogActions(Prompts& prompts, LogDialogs* dialogs, LogExporter* exporter) {
  if (!dialogs) {
    // The production dialogs are given the main window, which is why this follows
    // CreateMainWindow.
    ownLogDialogs_ = std::make_unique<StandardLogDialogs>(main_.get());
    dialogs = ownLogDialogs_.get();
  }
  if (!exporter) {
    ownExporter_ = PlatformExporter();
    exporter = ownExporter_.get();
  }
  logActions_ = std::make_unique<LogActions>(*log_, *dialogs, *exporter);
  LogActions* actions = logActions_.get();
  // The title names the file Save writes to and marks rows not yet saved.
  TMain* main = main_.get();
  MeasurementLog* log = log_.get();
  const auto showTitle = [main, actions, log] {
    main->setWindowTitle(
        LogActions::WindowTitle(TMain::kCaption, actions->openedFileName(), log->hasUnsavedRows()));
  };
  // Called once now for the first title, then again on each change of the opened file name or of
  // the unsaved state.
  showTitle();
  QObject::connect(actions, &LogActions::openedFileNameChanged, main, showTitle);
  QObject::connect(log, &MeasurementLog::unsavedRowsChanged, main, showTitle);
  const Toolbar& toolbar = main_->toolbar();
  // Each toolbar button is paired with a LogActions member function. A click calls that member on
  // actions through the pointer-to-member.
  const std::pair<QToolButton*, void (LogActions::*)()> buttons[] = {
      {toolbar.open, &LogActions::OpenClick},   {toolbar.saveAs, &LogActions::SaveAsClick},
      {toolbar.save, &LogActions::SaveClick},   {toolbar.exportLog, &LogActions::ExportClick},
      {toolbar.print, &LogActions::PrintClick},
  };
  for (const auto& [button, handler] : buttons) {
    // actions and handler are captured by value; each lambda keeps its own pair.
    ConnectGuarded(button, &QToolButton::clicked, main_.get(), prompts,
                   [actions, handler] { (actions->*handler)(); });
  }
}

#ifdef ORVEX_WITH_MQTT
// Fills the publisher with the current state first, then connects it for later changes, then
// applies its stored settings.
void Application::CreateMqtt(Prompts& prompts) {
  mqtt_ = std::make_unique<MqttPublisher>();
  MqttPublisher* mqtt = mqtt_.get();
  DeviceSession* session = session_.get();
  IoPanel* io = &main_->ioPanel();

  // What the publisher knows, as the start-up left it. The stored names are
  // read without reports: with publishing off, nothing here may show a box
  // that the program would not show without it.
  SettingsBackend& backend = store_->backend();
  for (const ChannelInfo& channel : kChannels) {
    // The backend is read directly, not through store_. Any status other than Ok falls back to the
    // channel's default name.
    const auto stored = backend.readString(InstrumentNamesKey, channel.nameValue.toString());
    mqtt->setChannelName(channel.id, stored.status == SettingsBackend::Status::Ok
                                         ? stored.value
                                         : channel.defaultName.toString());
    // The enabled flags come from the same ChannelSettings that the session and main window share.
    mqtt->setChannelEnabled(channel.id, channels_.enabled(channel.id));
  }
  // The Input/Output panel's inputs are numbered 1 to 3.
  for (int n = 1; n <= 3; ++n) {
    mqtt->setInputName(n, io->inputLabel(n)->text());
    mqtt->setInputState(n, io->inputBox(n)->isChecked());
  }
  mqtt->setDeviceAddress(session->wifi().host());
  // Only Connected counts as online; every other link state publishes as offline.
  mqtt->setDeviceOnline(session->state() == LinkState::Connected);

  // What changes later.
  QObject::connect(session, &DeviceSession::linkStateChanged, mqtt, [mqtt](LinkState state) {
    mqtt->setDeviceOnline(state == LinkState::Connected);
  });
  QObject::connect(session, &DeviceSession::readingsReceived, mqtt,
                   &MqttPublisher::publishReadings);
  QObject::connect(&monitoring_->staleMonitor(), &StaleMonitor::staleChanged, mqtt,
                   &MqttPublisher::setStale);
  QObject::connect(measureSettings_.get(), &TMsrSetings::instrumentRenamed, mqtt,
                   &MqttPublisher::setChannelName);
  QObject::connect(io, &IoPanel::inputRenamed, mqtt, &MqttPublisher::setInputName);
  for (int n = 1; n <= 3; ++n) {
    // n is captured by value, so each box reports its own input number.
    QObject::connect(io->inputBox(n), &QCheckBox::toggled, mqtt,
                     [mqtt, n](bool checked) { mqtt->setInputState(n, checked); });
  }
  // After the session's own handler of "Write ip" has taken the address.
  QObject::connect(main_->toolbar().writeIp, &QPushButton::clicked, mqtt,
                   [mqtt, session] { mqtt->setDeviceAddress(session->wifi().host()); });
  // A command from the broker is a change of the box by code.
  QObject::connect(mqtt, &MqttPublisher::inputCommanded, io, [io, &prompts](int n, bool on) {
    // A failure in SetInput is reported through the prompts instead of leaving the slot. The
    // prompts are captured by reference and must outlive the publisher.
    RunGuarded(prompts, [io, n, on] { io->SetInput(n, on); });
  });

  // Its settings are a page of the Monitoring window; on the toolbar, a button
  // that opens that page and the mark beside it.
  MonitoringWindow& window = monitoring_->window();
  mqttSettings_ = new MqttSettingsPanel(*store_);
  MqttSettingsPanel* panel = mqttSettings_;
  window.addPage(panel, QStringLiteral("MQTT"));
  auto* button = new QToolButton;
  button->setObjectName(QStringLiteral("MqttButton"));
  button->setText(QStringLiteral("MQTT"));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::StrongFocus);
  SetHint(button, QStringLiteral("Publish the readings to an MQTT broker (Home Assistant)"));
  // Copies the tooltip that SetHint has just set, so it must follow SetHint.
  button->setAccessibleName(button->toolTip());
  ConnectGuarded(button, &QToolButton::clicked, panel, prompts,
                 [&window, panel] { window.showPage(panel); });
  main_->AddToolbarItem(button);
  mqttMark_ = new MqttStatusMark;
  main_->AddToolbarItem(mqttMark_);
  MqttStatusMark* mark = mqttMark_;
  // One status signal feeds both views, the toolbar mark and the settings page.
  QObject::connect(mqtt, &MqttPublisher::statusChanged, mark, &MqttStatusMark::showStatus);
  QObject::connect(mqtt, &MqttPublisher::statusChanged, panel, &MqttSettingsPanel::showStatus);
  // Each time the page applies its settings, the publisher is reconfigured with them.
  QObject::connect(panel, &MqttSettingsPanel::settingsApplied, mqtt, &MqttPublisher::applySettings);

  // Applied only after every connection exists, so status changes during the apply already reach
  // both views.
  mqtt->applySettings(ReadMqttSettings(backend));
  // Both views are also given the current status directly, so they show it whether or not the
  // apply emitted statusChanged.
  mark->showStatus(mqtt->status());
  panel->showStatus(mqtt->status());
}
#endif

}  // namespace orvex
