// The serial port through Win32, under Wine, against a pseudo-terminal that the
// Wine prefix maps as COM5. The test runs inside pty_com_peer, which owns the
// terminal and answers on ORVEX_PTY_PEER_PORT what reached it.
#include "core/error.h"
#include "provisioning/com_port.h"
#include "provisioning/provisioning_line.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace orvex {
namespace {

// The Linux side of the terminal, asked over loopback TCP.
class TerminalPeer {
 public:
  TerminalPeer() {
    const int port = qEnvironmentVariableIntValue("ORVEX_PTY_PEER_PORT");
    if (port == 0) return;
    socket_.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    socket_.waitForConnected(-1);
  }
  bool isConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }

  QByteArray Read(int count) { return Ask("read " + QByteArray::number(count)); }
  QByteArray Pending() { return Ask("pending"); }
  QString Settings() { return QString::fromLatin1(Ask("settings")); }

 private:
  QByteArray Ask(const QByteArray& request) {
    socket_.write(request + '\n');
    while (!socket_.canReadLine()) {
      if (!socket_.waitForReadyRead(-1)) return "peer gone";
    }
    const qsizetype length = socket_.readLine().trimmed().toLongLong();
    while (socket_.bytesAvailable() < length) {
      if (!socket_.waitForReadyRead(-1)) return "peer gone";
    }
    return socket_.read(length);
  }

  QTcpSocket socket_;
};

QString ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.text();
  }
  return QStringLiteral("no error");
}

class Win32ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer_.isConnected()) << "run inside pty_com_peer (ORVEX_PTY_PEER_PORT)";
    port_.settings().port = QStringLiteral("COM5");
  }

  TerminalPeer peer_;
  ComPort port_;
};

TEST_F(Win32ComPortTest, TheProvisioningLineArrivesByteForByte) {
  struct Case {
    QString ssid;
    QString pass;
    QByteArray bytes;
  };
  const Case cases[] = {
      {QStringLiteral("Home"), QStringLiteral("abc"),
       QByteArray::fromHex("23 486f6d65 7c 4f72766578 7c 616263 7c 0d")},
      {QString(), QString(), QByteArray::fromHex("23 7c 4f72766578 7c 7c 0d")},
      {QStringLiteral("Caf\u00e9"), QStringLiteral("p\u00e9"),
       QByteArray::fromHex("23 436166e9 7c 4f72766578 7c 70e9 7c 0d")},
  };
  for (const Case& c : cases) {
    const QByteArray line = ProvisioningLine(c.ssid, c.pass);
    port_.Open();
    EXPECT_EQ(port_.WriteStr(line), line.size());
    port_.Close();
    EXPECT_FALSE(port_.isOpen());
    EXPECT_EQ(peer_.Read(int(c.bytes.size())).toHex(' '), c.bytes.toHex(' '));
    EXPECT_EQ(peer_.Pending(), QByteArray());
  }
}

TEST_F(Win32ComPortTest, EachWriteOpensAndClosesThePort) {
  const QByteArray line = ProvisioningLine(QStringLiteral("Net"), QStringLiteral("pw"));
  for (int i = 0; i < 2; ++i) {
    port_.Open();
    port_.Open();  // already open: nothing
    port_.WriteStr(line);
    port_.Close();
    port_.Close();  // already closed: nothing
  }
  EXPECT_EQ(peer_.Read(int(2 * line.size())), line + line);
}

struct LineCase {
  const char* name;
  std::function<void(ComPortSettings&)> choose;
  const char* settings;  // what the terminal shows while the port is open
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class Win32ComPortSettings : public Win32ComPortTest,
                             public ::testing::WithParamInterface<LineCase> {};

// Wine hands the settings to the terminal through termios. A pseudo-terminal
// keeps the rate, the stop bits, the flow control and the kind of parity (odd,
// mark, space); it carries 8-bit characters without a parity bit whatever is
// set. (Parity checking is not compared: Wine turns it on with any parity.)
TEST_P(Win32ComPortSettings, ReachTheTerminal) {
  GetParam().choose(port_.settings());
  port_.Open();
  EXPECT_EQ(peer_.Settings().toStdString(), GetParam().settings);
  port_.Close();
}

INSTANTIATE_TEST_SUITE_P(
    , Win32ComPortSettings,
    ::testing::Values(
        LineCase{"DesignValues", [](ComPortSettings&) {},
                 "rate=9600 cstopb=0 parodd=0 cmspar=0 crtscts=0 ixon=0 ixoff=0 opost=0"},
        LineCase{"TwoStopBitsHardware",
                 [](ComPortSettings& s) {
                   s.baudRate = BaudRate::Br115200;
                   s.stopBits = StopBits::Two;
                   ApplyFlowControl(FlowControl::Hardware, s.flow);
                 },
                 "rate=115200 cstopb=1 parodd=0 cmspar=0 crtscts=1 ixon=0 ixoff=0 opost=0"},
        LineCase{"Software",
                 [](ComPortSettings& s) {
                   s.baudRate = BaudRate::Br57600;
                   ApplyFlowControl(FlowControl::Software, s.flow);
                 },
                 "rate=57600 cstopb=0 parodd=0 cmspar=0 crtscts=0 ixon=1 ixoff=1 opost=0"},
        LineCase{"MarkParity", [](ComPortSettings& s) { s.parity = Parity::Mark; },
                 "rate=9600 cstopb=0 parodd=1 cmspar=1 crtscts=0 ixon=0 ixoff=0 opost=0"},
        LineCase{"OddParity1200",
                 [](ComPortSettings& s) {
                   s.baudRate = BaudRate::Br1200;
                   s.parity = Parity::Odd;
                 },
                 "rate=1200 cstopb=0 parodd=1 cmspar=0 crtscts=0 ixon=0 ixoff=0 opost=0"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_F(Win32ComPortTest, AMissingPortIsAnOpenErrorWithTheSystemsNumber) {
  port_.settings().port = QStringLiteral("COM7");
  EXPECT_EQ(ErrorOf([&] { port_.Open(); }), QStringLiteral("Unable to open com port (Error: 2)"));
  EXPECT_FALSE(port_.isOpen());
  // Nothing reached the terminal, and the port can be used again.
  port_.settings().port = QStringLiteral("COM5");
  port_.Open();
  port_.Close();
  EXPECT_EQ(peer_.Pending(), QByteArray());
}

}  // namespace
}  // namespace orvex
