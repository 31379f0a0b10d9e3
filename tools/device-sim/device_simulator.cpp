/*
 * Accepts TCP clients and hands each socket to a SimConnection parented to the simulator. When a
 * down time is set, a connection that the simulator ends itself makes the server stop listening
 * for that many seconds and then listen again on the same port.
 */
#include "device_simulator.h"

#include "sim_connection.h"

#include <QTcpSocket>
#include <QTimer>

#include <cmath>

namespace orvex {

DeviceSimulator::DeviceSimulator(const SimOptions& options, QTextStream& out, QObject* parent)
    : QObject(parent), options_(options), out_(out) {
  connect(&server_, &QTcpServer::newConnection, this, &DeviceSimulator::acceptClients);
}

bool DeviceSimulator::listen(QString* error) {
  if (server_.listen(QHostAddress::Any, options_.port)) {
    // The port actually bound is kept, so that a requested port of 0 reports the chosen one and
    // goDown can listen again on that same port.
    port_ = server_.serverPort();
    return true;
  }
  *error =
      QStringLiteral("Cannot listen on port %1: %2").arg(options_.port).arg(server_.errorString());
  return false;
}

void DeviceSimulator::acceptClients() {
  // One newConnection signal may stand for several pending sockets, so all of them are taken.
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    auto* connection = new SimConnection(socket, options_, out_, this);
    // Only with a down time does an ended connection take the server down.
    if (options_.downFor > 0) {
      connect(connection, &SimConnection::endedBySimulator, this, &DeviceSimulator::goDown);
    }
  }
}

void DeviceSimulator::goDown() {
  // Several connections may end while the server is down; only the first closes it and schedules
  // the restart.
  if (!server_.isListening()) return;
  server_.close();
  out_ << "down for " << options_.downFor << " s" << Qt::endl;
  // Seconds become milliseconds, e.g. a down time of 2.5 gives 2500 ms.
  QTimer::singleShot(static_cast<int>(std::lround(options_.downFor * 1000)), this, [this] {
    if (server_.listen(QHostAddress::Any, port_)) {
      out_ << "listening again on port " << port_ << Qt::endl;
    } else {
      out_ << "cannot listen again on port " << port_ << ": " << server_.errorString() << Qt::endl;
    }
  });
}

}  // namespace orvex
