#include "provisioning/com_port.h"

#include "core/error.h"

#include <windows.h>

namespace orvex {

qint64 WriteTimeoutMs(qint64 bytes) { return 1000 + 100 * bytes; }

ComPort::ComPort() = default;

void ComPort::Open() {
  if (port_.isOpen()) return;
  if (settings_.port.isEmpty()) {
    // Until a port is chosen the name is empty, and "\\.\" names no device.
    throw Error(QStringLiteral("Unable to open com port (Error: %1)").arg(ERROR_FILE_NOT_FOUND) +
                QStringLiteral("\nNo port is chosen yet: choose one with \"Set virtual port\"."));
  }
  port_.Open(settings_);
}

qint64 ComPort::WriteStr(const QByteArray& bytes) { return port_.Write(bytes); }

void ComPort::Close() { port_.Close(); }

}  // namespace orvex
