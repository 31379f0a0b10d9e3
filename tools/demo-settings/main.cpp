// Writes the settings the demo runs with into an INI file of its own: the
// first-run defaults, the simulator's address and all nine channels enabled;
// with a broker port, publishing to that broker on 127.0.0.1 with every frame.
// On Windows the settings file may be "registry": the settings then go where the
// program keeps them there, below HKEY_CURRENT_USER.
#include "core/channels.h"
#include "core/prompts.h"
#include "settings/ini_settings_backend.h"
#ifdef Q_OS_WIN
#include "settings/registry_settings_backend.h"
#endif
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QTextStream>

#include <memory>

namespace {

// Any message box the store would show becomes a line on standard error.
class ConsolePrompts : public orvex::Prompts {
 public:
  void message(const QString& text) override { print(text); }
  void information(const QString& text) override { print(text); }
  void error(const QString& text) override { print(text); }
  int count = 0;

 private:
  void print(const QString& text) {
    QTextStream(stderr) << text << '\n';
    ++count;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 3 && args.size() != 4) {
    QTextStream(stderr)
        << "usage: orvex-demo-settings <settings file> <device address> [<MQTT broker port>]\n";
    return 2;
  }
  ConsolePrompts prompts;
  std::unique_ptr<orvex::SettingsBackend> backend;
#ifdef Q_OS_WIN
  if (args[1] == QLatin1String("registry"))
    backend = std::make_unique<orvex::RegistrySettingsBackend>();
#endif
  if (!backend) backend = std::make_unique<orvex::IniSettingsBackend>(args[1]);
  orvex::SettingsStore store(std::move(backend), prompts);
  store.RunFirstRunStep();
  store.WriteSetting(orvex::RootKey, orvex::InterfaceIpName, args[2]);
  for (const orvex::ChannelInfo& channel : orvex::kChannels) {
    store.WriteSetting(orvex::RootKey, channel.enableValue.toString(), orvex::FlagText(true));
  }
  if (args.size() == 4) {
    store.WriteSetting(orvex::MqttKey, orvex::MqttEnabledName, orvex::FlagText(true));
    store.WriteSetting(orvex::MqttKey, orvex::MqttHostName, QStringLiteral("127.0.0.1"));
    store.WriteSetting(orvex::MqttKey, orvex::MqttPortName, args[3]);
    store.WriteSetting(orvex::MqttKey, orvex::MqttPublishEveryName, QStringLiteral("0"));
  }
  return prompts.count == 0 ? 0 : 1;
}
