// One connection attempt of the device session to HOST, printing every message
// box it shows as "<kind>: <text>", one a line, then "caption: <caption>" once
// the attempt is over. The link gives up after TIMEOUT_MS (default five minutes,
// longer than any time-out of the system). A test runs it inside a network
// namespace of its own, where the test decides what the network does.

#include "core/guard.h"
#include "core/prompts.h"
#include "device/channel_settings.h"
#include "device/device_session.h"
#include "settings/ini_settings_backend.h"
#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void PrintLine(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

class PrintingPrompts : public orvex::Prompts {
 public:
  void message(const QString& text) override { PrintLine(u"message: " + text); }
  void information(const QString& text) override { PrintLine(u"information: " + text); }
  void error(const QString& text) override { PrintLine(u"error: " + text); }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s HOST [TIMEOUT_MS]\n", argv[0]);
    return 2;
  }
  QTemporaryDir settings;
  if (!settings.isValid()) return 2;
  PrintingPrompts prompts;
  orvex::SettingsStore store(
      std::make_unique<orvex::IniSettingsBackend>(settings.filePath(QStringLiteral("orvex.ini"))),
      prompts);
  orvex::ChannelSettings channels;
  orvex::DeviceSession session(store, prompts, channels);
  QObject::connect(&session, &orvex::DeviceSession::linkStateChanged,
                   [](orvex::LinkState state, orvex::LinkChange) {
                     // The link shows its own error right after the handler that
                     // moved the session back returns: end once that has happened.
                     if (state != orvex::LinkState::Disconnected) return;
                     QTimer::singleShot(0, [state] {
                       PrintLine(u"caption: " + orvex::LinkStateCaption(state));
                       QCoreApplication::quit();
                     });
                   });
  session.wifi().setHost(QString::fromLocal8Bit(argv[1]));
  session.wifi().setConnectTimeout(argc == 3 ? std::chrono::milliseconds(std::atoll(argv[2]))
                                             : std::chrono::minutes(5));
  QTimer::singleShot(0, [&] { orvex::RunGuarded(prompts, [&] { session.ConnectClick(); }); });
  return app.exec();
}
