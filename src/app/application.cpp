#include "app/application.h"

#include "core/guard.h"
#include "device/device_session.h"
#include "log/measurement_log.h"
#ifdef ORVEX_HAVE_XLSX_EXPORTER
#include "log/xlsx_log_exporter.h"
#endif
#include "settings/settings_store.h"
#include "ui/log/log_actions.h"
#include "ui/log/standard_log_dialogs.h"
#include "ui/main/about_window.h"
#include "ui/main/main_window.h"
#include "ui/main/measure_panel.h"
#include "ui/measure_settings/measure_settings_dialog.h"
#include "ui/setup/port_setup_dialog.h"
#include "ui/setup/setup_window.h"
#include "ui/widgets/message_box_prompts.h"
#include "ui/widgets/window_helpers.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#ifdef Q_OS_WIN
#include "log/excel_com_exporter.h"
#endif

namespace orvex {
namespace {

// Excel where it is installed; the workbook written by the program itself
// where it is not, or a clear error when this build has no such writer.
std::unique_ptr<LogExporter> PlatformExporter() {
#ifdef Q_OS_WIN
#ifdef ORVEX_HAVE_XLSX_EXPORTER
  return std::make_unique<ExcelComExporter>(std::make_unique<XlsxLogExporter>());
#else
  return std::make_unique<ExcelComExporter>();
#endif
#else
  return std::make_unique<XlsxLogExporter>();
#endif
}

// SetupClick, SpeedButton7Click and MeasureSettingsClick: a button that shows
// a secondary window, modeless.
void ShowOnClick(QAbstractButton* button, QWidget* window, Prompts& prompts) {
  ConnectGuarded(button, &QAbstractButton::clicked, window, prompts,
                 [window] { ShowWindow(window); });
}

}  // namespace

Application::Application() : Application(Services{}) {}

Application::Application(Services services) {
  Prompts* prompts = services.prompts;
  if (!prompts) {
    ownPrompts_ = std::make_unique<MessageBoxPrompts>();
    prompts = ownPrompts_.get();
  }
  store_ = services.store ? std::move(services.store)
                          : std::make_unique<SettingsStore>(CreatePlatformBackend(), *prompts);
  session_ = std::make_unique<DeviceSession>(*store_, *prompts, channels_, services.devicePort);
  log_ = std::make_unique<MeasurementLog>();

  CreateMainWindow(*prompts);

  about_ = std::make_unique<TForm1>();

  PortDialogs* portDialogs = services.portDialogs;
  if (!portDialogs) {
    ownPortDialogs_ = std::make_unique<ModalPortDialogs>();
    portDialogs = ownPortDialogs_.get();
  }
  setup_ = std::make_unique<TForm2>(*store_, *prompts, *portDialogs);
  RunGuarded(*prompts, [this] { setup_->FormCreate(); });

  CreateMeasureSettings(*prompts);

  const Toolbar& toolbar = main_->toolbar();
  ShowOnClick(toolbar.setup, setup_.get(), *prompts);
  ShowOnClick(toolbar.speedButton7, about_.get(), *prompts);
  ShowOnClick(main_->measurePanel().measureSettingsButton(), measureSettings_.get(), *prompts);

  CreateLogActions(*prompts, services.logDialogs, services.exporter);
}

Application::~Application() = default;

void Application::CreateMainWindow(Prompts& prompts) {
  main_ = std::make_unique<TMain>(*store_, prompts, *session_, channels_, *log_);
  if (ownPrompts_) ownPrompts_->setOwner(main_.get());
  TMain* main = main_.get();
  DeviceSession* session = session_.get();
  const Toolbar& toolbar = main->toolbar();

  // The session's announcements: its state on the toolbar, each frame on the
  // measure panel.
  QObject::connect(session, &DeviceSession::linkStateChanged, main, &TMain::ShowLinkState);
  QObject::connect(session, &DeviceSession::readingsReceived, &main->measurePanel(),
                   &MeasurePanel::ShowReadings);

  // The session's controls and timers.
  ConnectGuarded(toolbar.connect, &QPushButton::clicked, session, prompts,
                 &DeviceSession::ConnectClick);
  QLineEdit* ipEdit = toolbar.ipEdit;
  ConnectGuarded(toolbar.writeIp, &QPushButton::clicked, session, prompts,
                 [session, ipEdit] { session->WriteIPClick(ipEdit->text()); });
  ConnectGuarded(&session->SendCmdTimer(), &QTimer::timeout, main, prompts,
                 &TMain::SendCmdTimerTimer);
  ConnectGuarded(&session->MeasureTimer(), &QTimer::timeout, main, prompts,
                 &TMain::MeasureTimerTimer);

  RunGuarded(prompts, [main] { main->FormCreate(); });
}

void Application::CreateMeasureSettings(Prompts& prompts) {
  measureSettings_ = std::make_unique<TMsrSetings>(*store_, prompts);
  // The dialog's choices reach the main window's gauges through the panel.
  MeasurePanel* panel = &main_->measurePanel();
  TMsrSetings* dialog = measureSettings_.get();
  QObject::connect(dialog, &TMsrSetings::rangeChosen, panel, &MeasurePanel::ApplyRange);
  QObject::connect(dialog, &TMsrSetings::instrumentRenamed, panel,
                   &MeasurePanel::ShowInstrumentName);
  QObject::connect(dialog, &TMsrSetings::acDcLabelChanged, panel, &MeasurePanel::ShowAcDc);
  RunGuarded(prompts, [dialog] { dialog->FormCreate(); });
}

void Application::CreateLogActions(Prompts& prompts, LogDialogs* dialogs, LogExporter* exporter) {
  if (!dialogs) {
    ownLogDialogs_ = std::make_unique<StandardLogDialogs>(main_.get());
    dialogs = ownLogDialogs_.get();
  }
  if (!exporter) {
    ownExporter_ = PlatformExporter();
    exporter = ownExporter_.get();
  }
  logActions_ = std::make_unique<LogActions>(*log_, *dialogs, *exporter);
  LogActions* actions = logActions_.get();
  const Toolbar& toolbar = main_->toolbar();
  const std::pair<QToolButton*, void (LogActions::*)()> buttons[] = {
      {toolbar.open, &LogActions::OpenClick},   {toolbar.saveAs, &LogActions::SaveAsClick},
      {toolbar.save, &LogActions::SaveClick},   {toolbar.exportLog, &LogActions::ExportClick},
      {toolbar.print, &LogActions::PrintClick},
  };
  for (const auto& [button, handler] : buttons) {
    ConnectGuarded(button, &QToolButton::clicked, main_.get(), prompts,
                   [actions, handler] { (actions->*handler)(); });
  }
}

}  // namespace orvex
