/*
 * Builds the application's windows and its log actions from a set of services; each service may be
 * supplied or left null, in which case a default is made and owned here. The prompts are settled
 * first, because the settings store and every window take them. Then come the store, the main
 * window, the about window, setup and the measure settings, which are wired to the measure panel,
 * and finally the log dialogs, the exporter and the log actions, whose toolbar buttons are found
 * by name. The destructor releases these objects in a fixed order.
 */
#include "app/windows.h"

#include "core/guard.h"
#include "log/log_actions.h"
#include "log/standard_log_dialogs.h"
#include "log/xlsx_log_exporter.h"
#include "provisioning/port_setup_dialog.h"
#include "provisioning/tform2.h"
#include "settings/settings_store.h"
#include "ui/main/about_window.h"
#include "ui/main/measure_panel.h"
#include "ui/measure_settings/msr_setings.h"
#include "ui/widgets/message_box_prompts.h"

#include <QToolButton>

#ifdef Q_OS_WIN
#include "log/excel_com_exporter.h"
#endif

namespace orvex {
namespace {

// Chosen at build time: the Excel COM exporter on Windows, the XLSX writer elsewhere.
std::unique_ptr<LogExporter> PlatformExporter() {
#ifdef Q_OS_WIN
  return std::make_unique<ExcelComExporter>();
#else
  return std::make_unique<XlsxLogExporter>();
#endif
}

}  // namespace

// With every service empty, each one is made and owned here.
ApplicationWindows::ApplicationWindows() : ApplicationWindows(Services{}) {}

ApplicationWindows::ApplicationWindows(Services services) {
  Prompts* prompts = services.prompts;
  if (!prompts) {
    ownPrompts_ = std::make_unique<MessageBoxPrompts>();
    prompts = ownPrompts_.get();
  }
  store_ = services.store ? std::move(services.store)
                          : std::make_unique<SettingsStore>(CreatePlatformBackend(), *prompts);

  main_ = std::make_unique<TMain>(*store_, *prompts, services.devicePort);
  // A prompts object made here gets the main window as owner only now that the window exists.
  if (ownPrompts_) ownPrompts_->setOwner(main_.get());
  about_ = std::make_unique<TForm1>();

  PortDialogs* portDialogs = services.portDialogs;
  if (!portDialogs) {
    ownPortDialogs_ = std::make_unique<ModalPortDialogs>();
    portDialogs = ownPortDialogs_.get();
  }
  setup_ = std::make_unique<TForm2>(*store_, *prompts, *portDialogs);
  measureSettings_ = std::make_unique<TMsrSetings>(*store_, *prompts);
  MeasurePanel* panel = &main_->measurePanel();
  QObject::connect(measureSettings_.get(), &TMsrSetings::rangeChosen, panel,
                   &MeasurePanel::ApplyRange);
  QObject::connect(measureSettings_.get(), &TMsrSetings::instrumentRenamed, panel,
                   &MeasurePanel::ShowInstrumentName);
  QObject::connect(measureSettings_.get(), &TMsrSetings::acDcLabelChanged, panel,
                   &MeasurePanel::ShowAcDc);
  // The panel connections come first, so that anything FormCreate emits reaches the panel; an
  // error in FormCreate is shown, and construction goes on.
  RunGuarded(*prompts, [this] { measureSettings_->FormCreate(); });
  main_->SetSecondaryWindows(about_.get(), setup_.get(), measureSettings_.get());

  LogDialogs* logDialogs = services.logDialogs;
  if (!logDialogs) {
    ownLogDialogs_ = std::make_unique<StandardLogDialogs>(main_.get());
    logDialogs = ownLogDialogs_.get();
  }
  LogExporter* exporter = services.exporter;
  if (!exporter) {
    ownExporter_ = PlatformExporter();
    exporter = ownExporter_.get();
  }
  logActions_ = std::make_unique<LogActions>(main_->log(), *logDialogs, *exporter);
  // Each name is a toolbar button's name; the lambda reads logActions_ at click time and calls the
  // member handler under the guard.
  const std::pair<const char*, void (LogActions::*)()> logButtons[] = {
      {"Open", &LogActions::OpenClick},   {"SaveAs", &LogActions::SaveAsClick},
      {"Save", &LogActions::SaveClick},   {"Export", &LogActions::ExportClick},
      {"Print", &LogActions::PrintClick},
  };
  for (const auto& [name, handler] : logButtons) {
    ConnectGuarded(main_->toolButton(QLatin1String(name)), &QToolButton::clicked, main_.get(),
                   *prompts, [this, handler] { (logActions_.get()->*handler)(); });
  }
}

ApplicationWindows::~ApplicationWindows() {
  // The dialog drives the main window's gauges: it goes first.
  logActions_.reset();
  measureSettings_.reset();
  setup_.reset();
  about_.reset();
  // The main window goes last, since logActions_ used its log and it was handed pointers to the
  // other windows.
  main_.reset();
}

}  // namespace orvex
