#include "device/socket_errors.h"

#include "support/test_printers.h"

#include <QMetaEnum>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#endif

namespace orvex {
namespace {

// The system's numbers for the errors behind NetworkError: errno values, or on
// Windows Winsock's own numbers.
#ifdef _WIN32
constexpr int kHostUnreachable = WSAEHOSTUNREACH;
constexpr int kNetworkUnreachable = WSAENETUNREACH;
constexpr int kTimedOut = WSAETIMEDOUT;
constexpr int kNetworkDown = WSAENETDOWN;
constexpr int kHostDown = WSAEHOSTDOWN;
constexpr int kConnectionReset = WSAECONNRESET;
constexpr int kConnectionAborted = WSAECONNABORTED;
constexpr int kTryAgain = WSAEWOULDBLOCK;
constexpr int kInterrupted = WSAEINTR;
#else
constexpr int kHostUnreachable = EHOSTUNREACH;
constexpr int kNetworkUnreachable = ENETUNREACH;
constexpr int kTimedOut = ETIMEDOUT;
constexpr int kNetworkDown = ENETDOWN;
constexpr int kHostDown = EHOSTDOWN;
constexpr int kConnectionReset = ECONNRESET;
constexpr int kConnectionAborted = ECONNABORTED;
constexpr int kTryAgain = EAGAIN;
constexpr int kInterrupted = EINTR;
#endif

using E = QAbstractSocket::SocketError;

TEST(WinsockErrorCode, GivesTheNumbersTheSessionDependsOn) {
  struct Row {
    E error;
    int code;
  };
  for (const Row& row : {
           Row{E::ConnectionRefusedError, 10061},
           Row{E::SocketTimeoutError, 10060},
           Row{E::HostNotFoundError, 11001},
           Row{E::NetworkError, 10051},
           Row{E::RemoteHostClosedError, 10054},
       }) {
    EXPECT_EQ(WinsockErrorCode(row.error), row.code) << int(row.error);
  }
}

// Qt reports host-unreachable, network-unreachable and a time-out of the system
// all as NetworkError; the system's number keeps them apart.
TEST(WinsockErrorCode, TellsNetworkErrorsApartByTheSystemNumber) {
  struct Row {
    E error;
    int systemError;
    int code;
  };
  for (const Row& row : {
           Row{E::NetworkError, kHostUnreachable, 10065},
           Row{E::NetworkError, kNetworkUnreachable, 10051},
           Row{E::NetworkError, kTimedOut, 10060},
           Row{E::NetworkError, kNetworkDown, 10050},
           Row{E::NetworkError, kHostDown, 10064},
           Row{E::NetworkError, kConnectionReset, 10054},
           Row{E::NetworkError, kConnectionAborted, 10053},
           // A number that tells nothing, or none: the network is unreachable.
           Row{E::NetworkError, 0, 10051},
           Row{E::NetworkError, kTryAgain, 10051},
           Row{E::NetworkError, kInterrupted, 10051},
           // Only NetworkError is refined: Qt's own distinctions stand.
           Row{E::ConnectionRefusedError, kHostUnreachable, 10061},
           Row{E::SocketAccessError, kTimedOut, 10013},
           Row{E::HostNotFoundError, kNetworkUnreachable, 11001},
       }) {
    EXPECT_EQ(WinsockErrorCode(row.error, row.systemError), row.code)
        << int(row.error) << " with system error " << row.systemError;
  }
}

// The session silences 10060 and 10061 and shows a second box for every
// other number; no other error may take one of these numbers or 0.
TEST(WinsockErrorCode, OnlyRefusalsAndTimeOutsMapToTheSilencedNumbers) {
  const QMetaEnum errors = QMetaEnum::fromType<E>();
  ASSERT_GT(errors.keyCount(), 20);
  for (int i = 0; i < errors.keyCount(); ++i) {
    const auto error = static_cast<E>(errors.value(i));
    const int code = WinsockErrorCode(error);
    const QByteArray name = errors.key(i);
    EXPECT_NE(code, 0) << name.constData();
    if (code == winsock::kConnectionRefused) {
      EXPECT_TRUE(name.contains("ConnectionRefused")) << name.constData();
    }
    if (code == winsock::kConnectionTimedOut) {
      EXPECT_TRUE(name.contains("Timeout")) << name.constData();
    }
  }
}

TEST(SocketErrorTexts, FillTheComponentsMessages) {
  EXPECT_EQ(AsynchronousSocketErrorText(10054), QStringLiteral("Asynchronous socket error 10054"));
  EXPECT_EQ(WindowsSocketErrorText(QStringLiteral("Host not found"), 11001,
                                   QStringLiteral("ASync Lookup")),
            QStringLiteral("Windows socket error: Host not found (11001), on API 'ASync Lookup'"));
  // A reason that holds a placeholder of its own is shown as it stands.
  EXPECT_EQ(WindowsSocketErrorText(QStringLiteral("bad %1 %2"), 10054, QStringLiteral("recv")),
            QStringLiteral("Windows socket error: bad %1 %2 (10054), on API 'recv'"));
}

}  // namespace
}  // namespace orvex
