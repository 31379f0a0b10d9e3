#include "application_fixture.h"

#include "device/device_session.h"
#include "settings/settings_keys.h"

#include "support/file_size_limit.h"
#include "support/test_printers.h"
#include "ui/main/io_panel.h"
#include "ui/main/measure_panel.h"
#include "ui/widgets/analog_meter.h"
#include "ui/widgets/led.h"
#include "ui/widgets/thermometer.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <array>
#include <cstdint>

namespace orvex::test {
namespace {

using Frame = std::array<std::uint8_t, 18>;

Frame MakeFrame(std::array<std::uint16_t, 9> raw) {
  Frame frame{};
  for (std::size_t i = 0; i < raw.size(); ++i) {
    frame[2 * i] = static_cast<std::uint8_t>(raw[i] >> 8);
    frame[2 * i + 1] = static_cast<std::uint8_t>(raw[i] & 0xFF);
  }
  return frame;
}

// The one event flow, from the device's bytes to the read-outs and from the
// input boxes to the device: the program driven by its widget names against a
// device played by a QTcpServer on 127.0.0.1.
class ApplicationSessionTest : public ApplicationTest {
 protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    ASSERT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    MakeStore()->RunFirstRunStep();
    Store(RootKey, "Interface IP", "127.0.0.1");
    Store(RootKey, "Volt 1 enable", "true");
    Store(RootKey, "Ampere 1 enable", "true");
    Store(RootKey, "Temperature 1 enable", "true");
  }

  // Presses Connect and waits for the device's side of the link.
  QTcpSocket* Connect() {
    QTest::mouseClick(Find<QPushButton>("Connect"), Qt::LeftButton);
    if (!server_.hasPendingConnections() && !server_.waitForNewConnection(5000)) return nullptr;
    QTcpSocket* device = server_.nextPendingConnection();
    auto* button = Find<QPushButton>("Connect");
    if (!QTest::qWaitFor([&] { return button->text() == "Connected"; }, 5000)) return nullptr;
    return device;
  }
  void Send(QTcpSocket* device, const Frame& frame) {
    device->write(reinterpret_cast<const char*>(frame.data()), frame.size());
    device->flush();
  }
  QString Readout(const char* name) { return Find<QLineEdit>(QLatin1String(name))->text(); }

  QTcpServer server_;
};

TEST_F(ApplicationSessionTest, FramesReachTheReadoutsAndCommandLinesReachTheDevice) {
  Application& app = Start(server_.serverPort());
  QTcpSocket* device = Connect();
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(Find<Led>("LedConnect")->isActive());
  EXPECT_TRUE(app.session().MeasureTimer().isActive());

  // raw: Volt1 1000, Volt2 2048, Ampere1 1000, Temp1 400.
  const Frame first = MakeFrame({1000, 2048, 0, 1000, 0, 0, 0, 400, 0});
  Send(device, first);
  QTRY_COMPARE_WITH_TIMEOUT(Readout("DIgAmeter1"), QString("0,8"), 3000);
  EXPECT_EQ(Readout("DigTemp1"), "25");
  EXPECT_EQ(Find<ThermoMeter>("Thermo1")->value(), 25.0);
  // The first frame leaves the voltage channels as they are.
  EXPECT_EQ(Readout("DigVmeter1"), "0,0");

  Send(device, first);
  QTRY_COMPARE_WITH_TIMEOUT(Readout("DigVmeter1"), QString("19,669921875"), 3000);
  EXPECT_EQ(Find<AnalogMeter>("Volt1")->position(), 20);
  // A disabled channel is never touched.
  EXPECT_EQ(Readout("DigVmeter2"), "0,0");
  EXPECT_EQ(Find<AnalogMeter>("Volt2")->position(), 0);
  EXPECT_EQ(app.session().FrameParity(), 0);

  // An invalid offset abandons the frame at Temp1; Ampere1 is already written.
  Find<QLineEdit>("Tmp1")->setText("1.5");
  Send(device, MakeFrame({0, 0, 0, 2000, 0, 0, 0, 400, 0}));
  QTRY_COMPARE_WITH_TIMEOUT(prompts_.texts().size(), std::size_t{1}, 3000);
  EXPECT_EQ(prompts_.boxes[0].text, "'1.5' is not a valid floating point value.");
  EXPECT_EQ(Readout("DIgAmeter1"), "1,6");
  EXPECT_EQ(Readout("DigTemp1"), "25");
  EXPECT_EQ(app.session().FrameParity(), 0);
  Find<QLineEdit>("Tmp1")->setText("-1,5");
  Send(device, first);
  QTRY_COMPARE_WITH_TIMEOUT(Readout("DigTemp1"), QString("23,5"), 3000);
  EXPECT_EQ(app.session().FrameParity(), 1);

  // The wanted input states go out with the next tick.
  Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
  QTest::mouseClick(Find<QCheckBox>("Din1"), Qt::LeftButton);
  QTest::mouseClick(Find<QCheckBox>("Din3"), Qt::LeftButton);
  QByteArray received;
  QTRY_VERIFY_WITH_TIMEOUT((received += device->readAll()).contains("CMD101\r"), 3000);
  EXPECT_TRUE(received.startsWith("CMD"));
  EXPECT_EQ(received.size() % 7, 0);

  // A user disconnect: idle display, LED off, nothing more reaches the device.
  QTest::mouseClick(Find<QPushButton>("Connect"), Qt::LeftButton);
  EXPECT_EQ(Find<QPushButton>("Connect")->text(), "DisConnected");
  EXPECT_FALSE(Find<Led>("LedConnect")->isActive());
  EXPECT_FALSE(app.session().MeasureTimer().isActive());
  EXPECT_EQ(Readout("DIgAmeter1"), "0,0");
  EXPECT_EQ(Readout("DigTemp1"), "0");
  QTRY_COMPARE_WITH_TIMEOUT(device->state(), QAbstractSocket::UnconnectedState, 3000);
  device->readAll();
  EXPECT_TRUE(app.session().SendCmdTimer().isActive());
  QTest::qWait(1500);
  EXPECT_TRUE(device->readAll().isEmpty());

  // After a reconnect the lines resume without anything else being done.
  QTcpSocket* again = Connect();
  ASSERT_NE(again, nullptr);
  QByteArray resumed;
  QTRY_VERIFY_WITH_TIMEOUT((resumed += again->readAll()).contains("CMD101\r"), 3000);
  EXPECT_EQ(prompts_.boxes.size(), 1u);
}

TEST_F(ApplicationSessionTest, StoredOffsetsLongerThanTheTypingLimitActWholeAndStayStored) {
  Store(RootKey, "Tmp1", "-12,5");
  Store(RootKey, "Tmp2", "-12,5");
  Store(RootKey, "Temperature 2 enable", "true");
  Start(server_.serverPort());
  auto* tmp1 = Find<QLineEdit>("Tmp1");
  EXPECT_EQ(tmp1->text(), "-12,5");
  EXPECT_EQ(Find<QLineEdit>("Tmp2")->text(), "-12,5");

  QTcpSocket* device = Connect();
  ASSERT_NE(device, nullptr);
  Send(device, MakeFrame({0, 0, 0, 0, 0, 0, 0, 400, 400}));
  QTRY_COMPARE_WITH_TIMEOUT(Readout("DigTemp1"), QString("12,5"), 3000);
  EXPECT_EQ(Readout("Digtemp2"), "12,5");

  // The service entry and its OK store the texts as they stand.
  Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
  QTest::mouseDClick(Find<QLabel>("Image1"), Qt::LeftButton);
  Find<QLineEdit>("Pass")->setText("tovk");
  QTest::mouseDClick(Find<QLineEdit>("Pass"), Qt::LeftButton);
  ASSERT_TRUE(tmp1->isVisible());
  QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
  EXPECT_EQ(Stored(RootKey, "Tmp1"), "-12,5");
  EXPECT_EQ(Stored(RootKey, "Tmp2"), "-12,5");
  EXPECT_TRUE(prompts_.boxes.empty());
}

TEST_F(ApplicationSessionTest, AStoreThatCannotBeWrittenStillLoadsAndSendsTheStoredInputs) {
#ifdef _WIN32
  GTEST_SKIP()
      << "Windows has no per-process file-size limit (RLIMIT_FSIZE) to make the store unwritable";
#endif
  Store(RootKey, "Timing", "30");
  Store(RootKey, "Digital input 1 enable", "true");
  // Nothing can be written, not even by root; what is stored can still be read.
  test::FileSizeLimit limit(0);
  ASSERT_TRUE(limit.active());
  Application& app = Start(server_.serverPort());

  // Loading Timing and input 1 runs their handlers, whose writes fail: one box
  // for the load, and the load goes on with what is stored.
  EXPECT_EQ(prompts_.texts(), std::vector<QString>{"Error opening/creating key : Orvex controller\n"
                                                   "2 settings could not be read or stored."});
  EXPECT_TRUE(Find<QCheckBox>("Din1")->isChecked());
  EXPECT_EQ(app.session().MeasureTimer().interval(), 30000);
  EXPECT_EQ(Find<QLineEdit>("IpEdit")->text(), "127.0.0.1");

  QTcpSocket* device = Connect();
  ASSERT_NE(device, nullptr);
  QByteArray received;
  QTRY_VERIFY_WITH_TIMEOUT((received += device->readAll()).contains("CMD"), 3000);
  EXPECT_TRUE(received.startsWith("CMD100\r")) << received.constData();
  EXPECT_EQ(prompts_.boxes.size(), 1u);
}

TEST_F(ApplicationSessionTest, InvalidOffsetShowsOneBoxAtATime) {
  Start(server_.serverPort());
  QTcpSocket* device = Connect();
  ASSERT_NE(device, nullptr);
  Find<QLineEdit>("Tmp1")->setText("x");

  // While the first box is open, more frames arrive and are abandoned silently.
  int framesWhileOpen = 0;
  prompts_.whileOpen = [&](const FakePrompts::Box&) {
    for (int i = 0; i < 3; ++i) Send(device, MakeFrame({0, 0, 0, 1000, 0, 0, 0, 400, 0}));
    QTest::qWait(300);
    framesWhileOpen = 3;
    prompts_.whileOpen = nullptr;
  };
  Send(device, MakeFrame({0, 0, 0, 1000, 0, 0, 0, 400, 0}));
  QTRY_COMPARE_WITH_TIMEOUT(framesWhileOpen, 3, 3000);
  EXPECT_EQ(prompts_.texts(), std::vector<QString>{"'x' is not a valid floating point value."});

  // Once closed, the next frame with the same invalid text shows it again.
  Send(device, MakeFrame({0, 0, 0, 1000, 0, 0, 0, 400, 0}));
  QTRY_COMPARE_WITH_TIMEOUT(prompts_.boxes.size(), std::size_t{2}, 3000);
}

}  // namespace
}  // namespace orvex::test
