// The program as main() assembles it, recording into a given database, that
// connects to a device and logs rows quickly until it is killed. Prints
// "row N" and the row's eleven cells (tab-separated) once row N is committed.
// Arguments: database, settings file, device port.

#include "app/application.h"
#include "app/unattended_monitoring.h"
#include "device/device_session.h"
#include "log/measurement_log.h"
#include "settings/ini_settings_backend.h"
#include "settings/settings_store.h"
#include "support/fake_prompts.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QTextStream>

#include <clocale>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (argc < 4) return 2;
  orvex::test::FakePrompts prompts;
  orvex::Application::Services services;
  services.store = std::make_unique<orvex::SettingsStore>(
      std::make_unique<orvex::IniSettingsBackend>(QString::fromLocal8Bit(argv[2])), prompts);
  services.prompts = &prompts;
  services.devicePort = static_cast<quint16>(QByteArray(argv[3]).toUInt());
  services.historyPath = QString::fromLocal8Bit(argv[1]);
  orvex::Application app(std::move(services));
  QTextStream out(stdout);
  QObject::connect(&app.log(), &orvex::MeasurementLog::tickLogged,
                   [&](const orvex::MeasurementLog::TickCells& cells) {
                     // Committed before it is told: the parent kills on the word.
                     app.monitoring().recorder()->waitUntilWritten();
                     out << "row " << app.log().loggedRows();
                     for (const QString& cell : cells) out << '\t' << cell;
                     out << Qt::endl;
                   });
  QObject::connect(&app.session(), &orvex::DeviceSession::linkStateChanged,
                   [&](orvex::LinkState state, orvex::LinkChange) {
                     if (state == orvex::LinkState::Connected) {
                       app.session().MeasureTimer().setInterval(40);
                     }
                   });
  app.session().ConnectClick();
  return QApplication::exec();
}
