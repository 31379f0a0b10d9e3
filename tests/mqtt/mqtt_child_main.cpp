// A client process for the tests that end it the hard way: it publishes to the
// broker on 127.0.0.1:<port> for the device at <address>, with the device's
// link up, until it is killed.
#include "mqtt/mqtt_publisher.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() != 3) return 2;
  orvex::MqttSettings settings;
  settings.enabled = true;
  settings.host = QStringLiteral("127.0.0.1");
  settings.port = arguments.at(1).toInt();
  orvex::MqttPublisher publisher;
  publisher.setDeviceAddress(arguments.at(2));
  publisher.setDeviceOnline(true);
  publisher.applySettings(settings);
  return QCoreApplication::exec();
}
