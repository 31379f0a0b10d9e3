// orvex-device-sim: a stand-in for the PV monitoring unit on TCP, for demos
// and for the client's integration tests. See --help.

#include "device_simulator.h"
#include "interrupt_watcher.h"
#include "sim_options.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <variant>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("orvex-device-sim"));
  QCoreApplication::setApplicationVersion(QStringLiteral(ORVEX_VERSION));
  QTextStream out(stdout);
  QTextStream err(stderr);

  // Help or version text is printed and exits with 0, a bad command line with 2, and a port that
  // cannot be listened on with 1.
  const auto parsed = orvex::ParseSimOptions(QCoreApplication::arguments());
  if (const auto* info = std::get_if<orvex::SimInfo>(&parsed)) {
    out << info->text << Qt::flush;
    return 0;
  }
  if (const auto* error = std::get_if<QString>(&parsed)) {
    err << *error << Qt::endl;
    return 2;
  }
  // Both other alternatives have returned above, so the variant holds SimOptions here.
  const auto& options = std::get<orvex::SimOptions>(parsed);

  orvex::InterruptWatcher interrupts;
  orvex::DeviceSimulator simulator(options, out);
  QString listenError;
  if (!simulator.listen(&listenError)) {
    err << listenError << Qt::endl;
    return 1;
  }
  // On an interrupt the event loop quits, app.exec returns and "stopped" is printed before exit.
  QObject::connect(&interrupts, &orvex::InterruptWatcher::interrupted, &app,
                   &QCoreApplication::quit);
  out << "listening on port " << simulator.port() << Qt::endl;
  // Runs until quit; the simulator's timers and sockets work only inside this loop.
  const int status = app.exec();
  out << "stopped" << Qt::endl;
  return status;
}
