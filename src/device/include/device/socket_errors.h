#pragma once

#include <QAbstractSocket>
#include <QString>

namespace orvex {

// The phase of the link in which an error was reported.
enum class ErrorEvent { eeGeneral, eeSend, eeReceive, eeConnect, eeDisconnect, eeAccept, eeLookup };

// The Winsock numbers the session's behaviour depends on. The link reports its
// errors with these numbers on every platform.
namespace winsock {
constexpr int kNoAddress = 1110;  // a connection was started with an empty host
constexpr int kNetworkDown = 10050;
constexpr int kNetworkUnreachable = 10051;
constexpr int kNetworkReset = 10052;
constexpr int kConnectionAborted = 10053;
constexpr int kConnectionReset = 10054;
constexpr int kConnectionTimedOut = 10060;
constexpr int kConnectionRefused = 10061;
constexpr int kHostDown = 10064;
constexpr int kHostUnreachable = 10065;
constexpr int kHostNotFound = 11001;
}  // namespace winsock

// The system's number of the last failed socket call on this thread: errno, or
// WSAGetLastError() on Windows. Read it first thing where Qt reports an error:
// Qt has just failed that call and keeps its number to itself.
int LastSocketSystemError();

// The Winsock number for an error Qt reports on a TCP socket. Never 0: every
// error Qt reports is an error here too. RemoteHostClosedError maps to the
// reset number; the link reports it only for a reset, an orderly close of the
// peer being no error.
//
// Qt folds several system errors into NetworkError (host unreachable, network
// unreachable, a connection timed out by the system); `systemError`, the number
// from LastSocketSystemError(), tells them apart. Without a number it knows,
// NetworkError is 10051.
int WinsockErrorCode(QAbstractSocket::SocketError error, int systemError = 0);

// The texts of the link's own errors.
QString AsynchronousSocketErrorText(int code);
QString WindowsSocketErrorText(const QString& reason, int code, const QString& api);
QString NoAddressText();
QString HostChangeRefusedText();

}  // namespace orvex
