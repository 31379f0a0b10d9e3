/*
 * Turns socket failures into Winsock error numbers and builds the user-facing error texts around
 * them. LastSocketSystemError reads the platform's last error, and WinsockErrorCode maps a Qt
 * SocketError plus that system error to a Winsock number. On non-Windows systems the POSIX errno
 * of a network error is translated into its Winsock counterpart, so both platforms report the same
 * numbers for those failures. The text functions wrap such numbers and fixed messages in display
 * strings.
 */
#include "device/socket_errors.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <cerrno>
#endif

namespace orvex {
namespace {

// The Winsock number of a system error behind Qt's NetworkError; 0 for others.
int WinsockNumberOfNetworkError(int systemError) {
#ifdef Q_OS_WIN
  // Winsock's own numbers already.
  switch (systemError) {
    // Only these eight network failures pass through unchanged; any other system error yields 0,
    // so the caller falls back to its default code.
    case winsock::kNetworkDown:
    case winsock::kNetworkUnreachable:
    case winsock::kNetworkReset:
    case winsock::kConnectionAborted:
    case winsock::kConnectionReset:
    case winsock::kConnectionTimedOut:
    case winsock::kHostDown:
    case winsock::kHostUnreachable:
      return systemError;
  }
  return 0;
#else
  // POSIX errno values differ from Winsock's, so each of the eight is mapped by name, e.g.
  // ECONNRESET returns kConnectionReset.
  switch (systemError) {
    case ENETDOWN:
      return winsock::kNetworkDown;
    case ENETUNREACH:
      return winsock::kNetworkUnreachable;
    case ENETRESET:
      return winsock::kNetworkReset;
    case ECONNABORTED:
      return winsock::kConnectionAborted;
    case ECONNRESET:
      return winsock::kConnectionReset;
    case ETIMEDOUT:
      return winsock::kConnectionTimedOut;
    case EHOSTDOWN:
      return winsock::kHostDown;
    case EHOSTUNREACH:
      return winsock::kHostUnreachable;
  }
  return 0;
#endif
}

}  // namespace

// Read it right after the failing socket call, before any later call can overwrite the thread's
// last error.
int LastSocketSystemError() {
#ifdef Q_OS_WIN
  return WSAGetLastError();
#else
  return errno;
#endif
}

int WinsockErrorCode(QAbstractSocket::SocketError error, int systemError) {
  using E = QAbstractSocket::SocketError;
  switch (error) {
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError:
      return winsock::kConnectionRefused;
    case E::RemoteHostClosedError:
    case E::ProxyConnectionClosedError:
      return winsock::kConnectionReset;
    case E::HostNotFoundError:
    case E::ProxyNotFoundError:
      return winsock::kHostNotFound;
    case E::SocketTimeoutError:
    case E::ProxyConnectionTimeoutError:
      return winsock::kConnectionTimedOut;
    case E::NetworkError:
      // A recognised system error gives the precise code, e.g. errno EHOSTUNREACH yields
      // kHostUnreachable; zero or any other value falls back to kNetworkUnreachable.
      if (const int code = WinsockNumberOfNetworkError(systemError); code != 0) return code;
      return winsock::kNetworkUnreachable;
    case E::SocketAccessError:
    case E::ProxyAuthenticationRequiredError:
      return 10013;  // WSAEACCES
    case E::SocketResourceError:
      return 10055;  // WSAENOBUFS
    case E::DatagramTooLargeError:
      return 10040;  // WSAEMSGSIZE
    case E::AddressInUseError:
      return 10048;  // WSAEADDRINUSE
    case E::SocketAddressNotAvailableError:
      return 10049;  // WSAEADDRNOTAVAIL
    case E::UnsupportedSocketOperationError:
      return 10047;  // WSAEAFNOSUPPORT: Qt reports a missing IPv6 stack this way
    case E::UnfinishedSocketOperationError:
      return 10036;  // WSAEINPROGRESS
    case E::TemporaryError:
      return 10035;  // WSAEWOULDBLOCK
    case E::OperationError:
      return 10022;  // WSAEINVAL: an operation in the wrong socket state
    case E::ProxyProtocolError:
    case E::SslHandshakeFailedError:
    case E::SslInternalError:
    case E::SslInvalidUserDataError:
    case E::UnknownSocketError:
      break;
  }
  // Reached by the proxy protocol, SSL and unknown errors that break out of the switch, and by any
  // enum value the switch does not list.
  return 10107;  // WSASYSCALLFAILURE: Winsock's number for a failure it cannot name
}

// The code is inserted as a decimal number, e.g. 10054 gives "Asynchronous socket error 10054".
QString AsynchronousSocketErrorText(int code) {
  return QStringLiteral("Asynchronous socket error %1").arg(code);
}

// Example: reason "refused", code 10061 and api "connect" give "Windows socket error: refused
// (10061), on API 'connect'".
QString WindowsSocketErrorText(const QString& reason, int code, const QString& api) {
  // One multi-argument call: a "%1" inside the reason text stays as it is.
  return QStringLiteral("Windows socket error: %1 (%2), on API '%3'")
      .arg(reason, QString::number(code), api);
}

QString NoAddressText() { return QStringLiteral("No address specified"); }

QString HostChangeRefusedText() {
  return QStringLiteral("Can't change value while socket is active");
}

}  // namespace orvex
