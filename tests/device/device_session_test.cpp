/*
 * Drives DeviceSession over real TCP sockets: against a simulator process, against an in-test
 * LoopbackDevice whose bytes the test chooses, and against ports that refuse or never answer.
 * SessionRecord listens to the session's linkStateChanged and readingsReceived signals, so tests
 * can check states, changes and complete frames in order. FakePrompts collects the boxes the
 * session shows, and its whileOpen hook runs test code while a box is open. The fixture keeps
 * settings in an ini file in a temporary directory, builds the session with startSession and waits
 * on the event loop through QTest::qWaitFor helpers.
 */
#include "device/device_session.h"

#include "core/error.h"
#include "core/guard.h"
#include "pv_day.h"
#include "settings/ini_settings_backend.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "sim_process.h"
#include "support/fake_prompts.h"
#include "support/test_printers.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvex {
namespace {

using test::FakePrompts;
using test::SimProcess;
using Frame = std::array<std::uint8_t, kFrameSize>;
using Kind = FakePrompts::Kind;

// The text of the information box that each user-started failure and the reset case show first in
// these tests.
const QString kFailedToJoin = QStringLiteral("Failed to join network !");

// What the session announces, as its consumers see it.
class SessionRecord {
 public:
  // The lambdas have no context object, so the record must outlive the session; the fixture
  // declares record_ before session_, so the session is destroyed first.
  void follow(DeviceSession& session) {
    QObject::connect(&session, &DeviceSession::linkStateChanged,
                     [this](LinkState next, LinkChange change) {
                       state = next;
                       changes.push_back(change);
                       // everConnected stays true once set, so a test can tell that an attempt
                       // never reached Connected.
                       if (next == LinkState::Connected) everConnected = true;
                       // onState runs inside the signal, letting a test sample the session at the
                       // moment the state changes.
                       if (onState) onState(next);
                     });
    QObject::connect(&session, &DeviceSession::readingsReceived,
                     [this](const FrameReadings& readings) {
                       // Only readings marked complete are kept, so a frame whose computation
                       // failed leaves no entry.
                       if (readings.complete) frames.push_back(readings.bytes);
                     });
  }
  int closedByUser() const {
    return static_cast<int>(std::count(changes.begin(), changes.end(), LinkChange::ClosedByUser));
  }

  LinkState state = LinkState::Disconnected;
  std::vector<LinkChange> changes;
  bool everConnected = false;
  std::vector<Frame> frames;  // frames computed completely, in order
  std::function<void(LinkState)> onState;
};

// Every byte is set to fill and the first byte tells frames apart, so FrameOf(2) sent twice yields
// two equal frames.
Frame FrameOf(std::uint8_t first, std::uint8_t fill = 0) {
  Frame frame;
  frame.fill(fill);
  frame[0] = first;
  return frame;
}

// Concatenates the raw bytes of each frame in order, as one stream the device could send.
QByteArray BytesOf(const std::vector<Frame>& frames) {
  QByteArray bytes;
  for (const Frame& frame : frames) {
    bytes.append(reinterpret_cast<const char*>(frame.data()), kFrameSize);
  }
  return bytes;
}

// The first count frames of a PvDay started at startHour; tests compare them one for one with what
// the session applied from the simulator.
std::vector<Frame> PvDayFrames(double startHour, std::size_t count) {
  const PvDay day(startHour, 60.0);
  std::vector<Frame> frames;
  for (std::size_t i = 0; i < count; ++i) frames.push_back(day.frame(i));
  return frames;
}

// A port on 127.0.0.1 that nothing listens on.
quint16 UnusedPort() {
  // Port 0 lets the system pick a free port; the server closes on return, so nothing listens there
  // afterwards.
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();
}

// A device stand-in inside the test, for byte patterns the test decides.
class LoopbackDevice {
 public:
  // Listens on a free port of the given address; the session is pointed at port().
  explicit LoopbackDevice(const QHostAddress& address = QHostAddress::LocalHost) {
    server_.listen(address, 0);
  }
  quint16 port() const { return server_.serverPort(); }
  // The current connection of the session, once one has come in.
  QTcpSocket* client() { return client_ ? client_ : nextClient(); }
  // Waits for the session's next connection and makes it the current one.
  QTcpSocket* nextClient() {
    // Waits up to 3 seconds; on timeout client_ keeps its old value, which is null before the
    // first connection, so callers assert it is not null.
    if (QTest::qWaitFor([this] { return server_.hasPendingConnections(); }, 3000)) {
      client_ = server_.nextPendingConnection();
    }
    return client_;
  }
  // flush hands the bytes to the socket at once instead of waiting for the event loop, so each
  // slice a test sends goes out by itself.
  void send(const QByteArray& bytes) {
    client()->write(bytes);
    client()->flush();
  }

 private:
  QTcpServer server_;
  QTcpSocket* client_ = nullptr;
};

class DeviceSessionTest : public ::testing::Test {
 protected:
  // The store writes orvex.ini inside the temporary directory, so each test starts without
  // settings. dir_ is declared before store_, so the path exists when the store is built.
  DeviceSessionTest()
      : store_(std::make_unique<IniSettingsBackend>(dir_.filePath(QStringLiteral("orvex.ini"))),
               prompts_) {}

  // Replaces any earlier session, points its wifi link at host and port, and starts recording its
  // signals before any attempt is made.
  DeviceSession& startSession(quint16 port, const QString& host = QStringLiteral("127.0.0.1")) {
    session_ = std::make_unique<DeviceSession>(store_, prompts_, channels_, port);
    session_->wifi().setHost(host);
    record_.follow(*session_);
    return *session_;
  }

  // What the main window does with "Write ip": the handler runs through the guard.
  void writeIp(const QString& address) {
    RunGuarded(prompts_, [&] { session_->WriteIPClick(address); });
  }

  // Each waiter spins the event loop, which delivers socket events, until the condition holds or
  // timeoutMs passes, and returns whether it held.
  bool waitForState(LinkState state, int timeoutMs = 3000) {
    return QTest::qWaitFor([&] { return record_.state == state; }, timeoutMs);
  }
  bool waitForBoxes(std::size_t count, int timeoutMs = 3000) {
    return QTest::qWaitFor([&] { return prompts_.boxes.size() >= count; }, timeoutMs);
  }
  bool waitForFrames(std::size_t count, int timeoutMs = 3000) {
    return QTest::qWaitFor([&] { return record_.frames.size() >= count; }, timeoutMs);
  }
  bool connectSession(DeviceSession& session) {
    session.ConnectClick();
    return waitForState(LinkState::Connected);
  }

  std::vector<FakePrompts::Kind> boxKinds() const {
    std::vector<FakePrompts::Kind> kinds;
    for (const auto& box : prompts_.boxes) kinds.push_back(box.kind);
    return kinds;
  }

  QTemporaryDir dir_;
  FakePrompts prompts_;
  SettingsStore store_;
  ChannelSettings channels_;
  SessionRecord record_;
  std::unique_ptr<DeviceSession> session_;
};

// --- attempts that fail ---------------------------------------------------

struct FailedAttempt {
  // The name also names the generated test case, through the lambda given to
  // INSTANTIATE_TEST_SUITE_P.
  const char* name;
  QString host;
  std::vector<QString> texts;  // every box, in order
};

void PrintTo(const FailedAttempt& row, std::ostream* os) { *os << row.name; }

class FailedAttemptTest : public DeviceSessionTest,
                          public ::testing::WithParamInterface<FailedAttempt> {};

// State is sampled while the information box is open: the session still reports Connecting then
// and reaches Disconnected only after the boxes are shown.
TEST_P(FailedAttemptTest, ShowsTheBoxesThenDisconnected) {
  const FailedAttempt& row = GetParam();
  DeviceSession& session = startSession(UnusedPort(), row.host);
  std::optional<LinkState> stateWhileOpen;
  prompts_.whileOpen = [&](const FakePrompts::Box& box) {
    if (box.kind == Kind::Information) stateWhileOpen = record_.state;
  };

  session.ConnectClick();
  EXPECT_EQ(record_.state, LinkState::Connecting);
  session.ConnectClick();  // a second press during the attempt does nothing
  EXPECT_EQ(record_.state, LinkState::Connecting);

  ASSERT_TRUE(waitForBoxes(row.texts.size()));
  QTest::qWait(100);  // and nothing more comes
  EXPECT_EQ(prompts_.texts(), row.texts);
  EXPECT_EQ(prompts_.boxes.front().kind, Kind::Information);
  EXPECT_EQ(stateWhileOpen, LinkState::Connecting);
  EXPECT_EQ(record_.state, LinkState::Disconnected);
  EXPECT_FALSE(record_.everConnected);
  // After a failed attempt neither timer runs and the wifi link is inactive.
  EXPECT_FALSE(session.MeasureTimer().isActive());
  EXPECT_FALSE(session.SendCmdTimer().isActive());
  EXPECT_FALSE(session.wifi().active());
}

// A refused connection shows only the information box; an empty or unresolvable host adds a second
// box with the socket error text.
INSTANTIATE_TEST_SUITE_P(
    , FailedAttemptTest,
    ::testing::Values(
        FailedAttempt{"Refused", QStringLiteral("127.0.0.1"), {kFailedToJoin}},
        FailedAttempt{
            "EmptyHost", QString(), {kFailedToJoin, QStringLiteral("No address specified.")}},
        // A name the resolver refuses without asking any name server.
        FailedAttempt{"UnresolvableHost",
                      QStringLiteral("orvex..invalid"),
                      {kFailedToJoin, QStringLiteral("Windows socket error: Host not found "
                                                     "(11001), on API 'ASync Lookup'")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceSessionTest, AttemptThatGetsNoAnswerTimesOut) {
  // A listening socket whose accept queue is full drops further connection
  // requests, so an attempt to it neither connects nor is refused.
  QTcpServer device;
  // With a backlog of 0 and accepting paused, the fillers take up the queue; the loop stops at the
  // first filler that cannot connect, since the queue is then full.
  device.setListenBacklogSize(0);
  ASSERT_TRUE(device.listen(QHostAddress::LocalHost, 0));
  device.pauseAccepting();
  std::vector<std::unique_ptr<QTcpSocket>> fillers;
  for (int i = 0; i < 5; ++i) {
    auto filler = std::make_unique<QTcpSocket>();
    filler->connectToHost(QHostAddress::LocalHost, device.serverPort());
    const bool connected = filler->waitForConnected(200);
    fillers.push_back(std::move(filler));
    if (!connected) break;
  }

  // With a 400 ms connect timeout the one box must not come before 350 ms, which leaves room for
  // timer slack.
  DeviceSession& session = startSession(device.serverPort());
  session.wifi().setConnectTimeout(std::chrono::milliseconds(400));
  QElapsedTimer elapsed;
  elapsed.start();
  session.ConnectClick();
  ASSERT_TRUE(waitForBoxes(1));
  EXPECT_GE(elapsed.elapsed(), 350);
  QTest::qWait(100);
  EXPECT_EQ(prompts_.texts(), std::vector<QString>{kFailedToJoin});
  EXPECT_EQ(record_.state, LinkState::Disconnected);
  EXPECT_FALSE(record_.everConnected);
}

// --- a link to the simulator ------------------------------------------------

TEST_F(DeviceSessionTest, ConnectsAndAppliesTheDeviceFramesInOrder) {
  // The simulator runs with --rate 50 and --start-hour 12, so the frames applied must match a
  // PvDay started at hour 12.
  SimProcess sim({QStringLiteral("--rate"), QStringLiteral("50"), QStringLiteral("--start-hour"),
                  QStringLiteral("12")});
  ASSERT_NE(sim.port(), 0);
  DeviceSession& session = startSession(sim.port());
  // Before connecting neither timer runs; once Connected, both run with a 1000 ms interval.
  EXPECT_FALSE(session.MeasureTimer().isActive());
  EXPECT_FALSE(session.SendCmdTimer().isActive());

  ASSERT_TRUE(connectSession(session));
  EXPECT_EQ(record_.state, LinkState::Connected);
  EXPECT_TRUE(session.wifi().active());
  EXPECT_TRUE(session.MeasureTimer().isActive());
  EXPECT_EQ(session.MeasureTimer().interval(), 1000);
  EXPECT_TRUE(session.SendCmdTimer().isActive());
  EXPECT_EQ(session.SendCmdTimer().interval(), 1000);

  ASSERT_TRUE(waitForFrames(5));
  const std::vector<Frame> applied = record_.frames;
  // The copy takes however many frames have arrived, which may be more than five, and each must
  // match its PvDay frame in order.
  EXPECT_EQ(applied, PvDayFrames(12.0, applied.size()));
  EXPECT_TRUE(prompts_.boxes.empty());
}

struct Delivery {
  const char* name;
  QStringList options;
};

void PrintTo(const Delivery& row, std::ostream* os) { *os << row.name; }

class FrameDeliveryTest : public DeviceSessionTest,
                          public ::testing::WithParamInterface<Delivery> {};

// Without --start-hour the frames match a day started at hour 8. Whether frames come split or
// several to a write, whole frames must be applied in order.
TEST_P(FrameDeliveryTest, AppliesWholeFramesInOrder) {
  SimProcess sim(QStringList{QStringLiteral("--rate"), QStringLiteral("50")} + GetParam().options);
  ASSERT_NE(sim.port(), 0);
  DeviceSession& session = startSession(sim.port());
  ASSERT_TRUE(connectSession(session));
  ASSERT_TRUE(waitForFrames(7));
  const std::vector<Frame> applied = record_.frames;
  EXPECT_EQ(applied, PvDayFrames(8.0, applied.size()));
  EXPECT_TRUE(prompts_.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    , FrameDeliveryTest,
    ::testing::Values(
        Delivery{"SplitFrames", {QStringLiteral("--split")}},
        Delivery{"SeveralFramesPerWrite", {QStringLiteral("--burst"), QStringLiteral("3")}},
        Delivery{"SplitBursts",
                 {QStringLiteral("--split"), QStringLiteral("--burst"), QStringLiteral("2")}}),
    [](const auto& info) { return std::string(info.param.name); });

// The simulator closes after three frames. The session counts this as ClosedByDevice and shows no
// box. It stops measuring but keeps the send timer running, and it keeps the frames already shown.
TEST_F(DeviceSessionTest, DeviceCloseShowsTheLinkLostAndTheNextPressReconnects) {
  SimProcess sim({QStringLiteral("--rate"), QStringLiteral("50"), QStringLiteral("--close-after"),
                  QStringLiteral("3")});
  ASSERT_NE(sim.port(), 0);
  DeviceSession& session = startSession(sim.port());
  ASSERT_TRUE(connectSession(session));

  ASSERT_TRUE(waitForState(LinkState::Disconnected));
  QTest::qWait(50);
  EXPECT_EQ(record_.frames, PvDayFrames(8.0, 3));  // the display keeps what came
  EXPECT_EQ(record_.closedByUser(), 0);
  EXPECT_EQ(record_.changes.back(), LinkChange::ClosedByDevice);
  EXPECT_FALSE(session.wifi().active());
  EXPECT_FALSE(session.MeasureTimer().isActive());
  EXPECT_TRUE(session.SendCmdTimer().isActive());
  EXPECT_TRUE(prompts_.boxes.empty());

  session.ConnectClick();
  EXPECT_EQ(record_.state, LinkState::Connecting);
  ASSERT_TRUE(waitForState(LinkState::Connected));
  ASSERT_TRUE(waitForFrames(4));
  // A new connection: the device starts its day again.
  EXPECT_EQ(record_.frames[3], PvDayFrames(8.0, 1)[0]);
}

// A reset must show the information box and then an error box with the socket error text.
// Measuring is already stopped while the first box is open.
TEST_F(DeviceSessionTest, ResetByTheDeviceShowsBothBoxesAndTheLinkLost) {
#ifdef _WIN32
  GTEST_SKIP() << "Qt reports a reset as a close, and only on Linux does PeerResetProbe tell "
                  "them apart";
#endif
  SimProcess sim({QStringLiteral("--rate"), QStringLiteral("50"), QStringLiteral("--reset-after"),
                  QStringLiteral("3")});
  ASSERT_NE(sim.port(), 0);
  DeviceSession& session = startSession(sim.port());
  bool measuring = true;
  std::optional<LinkState> stateWhileOpen;
  prompts_.whileOpen = [&](const FakePrompts::Box& box) {
    if (box.kind != Kind::Information) return;
    stateWhileOpen = record_.state;
    measuring = session.MeasureTimer().isActive();
  };
  ASSERT_TRUE(connectSession(session));

  ASSERT_TRUE(waitForBoxes(2));
  QTest::qWait(50);
  EXPECT_EQ(
      prompts_.texts(),
      (std::vector<QString>{kFailedToJoin, QStringLiteral("Asynchronous socket error 10054.")}));
  EXPECT_EQ(boxKinds(), (std::vector<Kind>{Kind::Information, Kind::Error}));
  EXPECT_FALSE(measuring);  // the link was closed before the box
  // The state is still Connected while the information box is open; Disconnected, with a Failed
  // change, comes after the boxes.
  EXPECT_EQ(stateWhileOpen, LinkState::Connected);
  EXPECT_EQ(record_.state, LinkState::Disconnected);
  EXPECT_EQ(record_.changes.back(), LinkChange::Failed);
  EXPECT_FALSE(session.wifi().active());
  EXPECT_EQ(record_.frames, PvDayFrames(8.0, 3));
  EXPECT_EQ(record_.closedByUser(), 0);
}

// --- attempts the program starts by itself -----------------------------------

// Failures of an automatic attempt are announced, never shown: no box, the
// reason in lastErrorCode.
TEST_P(FailedAttemptTest, AnAutomaticAttemptFailsWithoutABox) {
  const FailedAttempt& row = GetParam();
  DeviceSession& session = startSession(UnusedPort(), row.host);
  // The attempt stays marked automatic until it ends; its failure shows nothing and leaves a
  // non-zero lastErrorCode.
  session.ConnectAutomatically();
  EXPECT_TRUE(session.automaticAttempt());
  ASSERT_TRUE(waitForState(LinkState::Disconnected));
  QTest::qWait(100);
  EXPECT_TRUE(prompts_.boxes.empty());
  EXPECT_EQ(record_.changes.front(), LinkChange::AttemptStarted);
  EXPECT_EQ(record_.changes.back(), LinkChange::Failed);
  EXPECT_NE(session.lastErrorCode(), 0);
  EXPECT_FALSE(session.automaticAttempt());
}

TEST_F(DeviceSessionTest, APressDuringAnAutomaticAttemptMakesItTheUsersOwn) {
  DeviceSession& session = startSession(UnusedPort());
  session.ConnectAutomatically();
  session.ConnectClick();  // changes nothing else while connecting, as specified
  // The press clears the automatic mark, so the failure shows the box as for a pressed attempt;
  // lastErrorCode is 10061 for this unused port.
  EXPECT_FALSE(session.automaticAttempt());
  ASSERT_TRUE(waitForBoxes(1));
  EXPECT_EQ(prompts_.texts(), std::vector<QString>{kFailedToJoin});
  EXPECT_EQ(session.lastErrorCode(), 10061);
}

TEST_F(DeviceSessionTest, AQuietLinkLossShowsNoBoxAndTellsTheReason) {
#ifdef _WIN32
  GTEST_SKIP() << "Qt reports a reset as a close, and only on Linux does PeerResetProbe tell "
                  "them apart";
#endif
  SimProcess sim({QStringLiteral("--rate"), QStringLiteral("50"), QStringLiteral("--reset-after"),
                  QStringLiteral("3")});
  ASSERT_NE(sim.port(), 0);
  DeviceSession& session = startSession(sim.port());
  // With quiet link loss the reset shows no box; lastErrorCode holds 10054, the number the reset
  // test shows in its error box.
  session.setQuietLinkLoss(true);
  ASSERT_TRUE(connectSession(session));
  ASSERT_TRUE(waitForState(LinkState::Disconnected));
  QTest::qWait(50);
  EXPECT_TRUE(prompts_.boxes.empty());
  EXPECT_EQ(record_.changes.back(), LinkChange::Failed);
  EXPECT_EQ(session.lastErrorCode(), 10054);
  EXPECT_FALSE(session.MeasureTimer().isActive());
  EXPECT_FALSE(session.wifi().active());
}

TEST_F(DeviceSessionTest, CommandLinesReachTheDeviceOnlyWhileTheLinkIsUp) {
  SimProcess sim({QStringLiteral("--rate"), QStringLiteral("50")});
  ASSERT_NE(sim.port(), 0);
  DeviceSession& session = startSession(sim.port());
  // SendText returns the number of bytes written: 0 while there is no link, and 7 for the
  // seven-byte command once Connected.
  EXPECT_EQ(session.wifi().SendText(QByteArrayLiteral("CMD111\r")), 0);

  ASSERT_TRUE(connectSession(session));
  EXPECT_EQ(session.wifi().SendText(QByteArrayLiteral("CMD101\r")), 7);
  // waitForLine confirms that the command reached the simulator's output.
  EXPECT_TRUE(sim.waitForLine(QStringLiteral("command: CMD101")));

  // A press while Connected disconnects at once, so the state is checked without waiting.
  session.ConnectClick();
  ASSERT_EQ(record_.state, LinkState::Disconnected);
  EXPECT_EQ(session.wifi().SendText(QByteArrayLiteral("CMD010\r")), 0);
  QTest::qWait(100);
  // Only the command sent while the link was up appears in the simulator's output.
  const QStringList commands = sim.lines().filter(QStringLiteral("command"));
  EXPECT_EQ(commands, QStringList{QStringLiteral("command: CMD101")});
}

// --- a device stand-in inside the test ------------------------------------

TEST_F(DeviceSessionTest, PartialFrameWaitsForItsRest) {
  LoopbackDevice device;
  DeviceSession& session = startSession(device.port());
  ASSERT_TRUE(connectSession(session));
  ASSERT_NE(device.client(), nullptr);
  const std::vector<Frame> sent = {FrameOf(1, 0x11), FrameOf(2, 0x22), FrameOf(3, 0x33)};
  const QByteArray bytes = BytesOf(sent);

  // After the first 10 bytes no frame is complete. After 41 bytes two frames are, and the third
  // waits for the rest of its bytes.
  device.send(bytes.first(10));
  QTest::qWait(100);
  EXPECT_TRUE(record_.frames.empty());

  device.send(bytes.sliced(10, 8 + 18 + 5));
  ASSERT_TRUE(waitForFrames(2));
  QTest::qWait(50);
  EXPECT_EQ(record_.frames, std::vector<Frame>(sent.begin(), sent.begin() + 2));

  device.send(bytes.sliced(41));
  ASSERT_TRUE(waitForFrames(3));
  EXPECT_EQ(record_.frames, sent);
}

TEST_F(DeviceSessionTest, FrameThatFailsShowsTheErrorAndTheOthersGoOnInOrder) {
  // Temperature 1 is refreshed by every frame: its offset text decides whether
  // a frame is computed completely.
  channels_.setEnabled(ChannelId::Temp1, true);
  channels_.setOffsetText(ChannelId::Temp1, QStringLiteral("0"));
  LoopbackDevice device;
  DeviceSession& session = startSession(device.port());
  ASSERT_TRUE(connectSession(session));
  ASSERT_NE(device.client(), nullptr);
  const QString errorBox = QStringLiteral("'x' is not a valid floating point value.");
  device.send(BytesOf({FrameOf(1)}));
  ASSERT_TRUE(waitForFrames(1));
  // FrameParity changes with each frame computed completely: 1 after the first, and 0 again after
  // frame 3, with failed frame 2 not counted.
  EXPECT_EQ(session.FrameParity(), 1);

  // The user types an offset that is no number, and corrects it while the box
  // of the first frame that meets it is open.
  channels_.setOffsetText(ChannelId::Temp1, QStringLiteral("x"));
  // The hook sets the offset back to 0 while the error box for frame 2 is open, so frame 3 is
  // computed completely.
  prompts_.whileOpen = [&](const FakePrompts::Box&) {
    channels_.setOffsetText(ChannelId::Temp1, QStringLiteral("0"));
  };
  device.send(BytesOf({FrameOf(2), FrameOf(3)}));
  ASSERT_TRUE(waitForFrames(2));
  QTest::qWait(50);
  EXPECT_EQ(record_.frames, (std::vector<Frame>{FrameOf(1), FrameOf(3)}));
  EXPECT_EQ(prompts_.texts(), std::vector<QString>{errorBox});
  EXPECT_EQ(session.FrameParity(), 0) << "the failed frame left the parity alone";
  EXPECT_EQ(record_.state, LinkState::Connected);
  EXPECT_TRUE(session.wifi().active());

  // While the error box is open, the device sends another frame; it is taken
  // behind the box, after the frame that followed the failing one.
  channels_.setOffsetText(ChannelId::Temp1, QStringLiteral("x"));
  // The hook sends frame 5 and spins the event loop until four frames are recorded. Frames 4 and 5
  // are therefore taken while the error box is still open, in the order they arrived.
  prompts_.whileOpen = [&](const FakePrompts::Box&) {
    channels_.setOffsetText(ChannelId::Temp1, QStringLiteral("0"));
    device.send(BytesOf({FrameOf(5)}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return record_.frames.size() >= 4; }, 1000));
  };
  device.send(BytesOf({FrameOf(2), FrameOf(4)}));
  ASSERT_TRUE(waitForFrames(4));
  EXPECT_EQ(record_.frames, (std::vector<Frame>{FrameOf(1), FrameOf(3), FrameOf(4), FrameOf(5)}));
  EXPECT_EQ(prompts_.texts(), (std::vector<QString>{errorBox, errorBox}));
  EXPECT_TRUE(session.wifi().active());
}

// Ten bytes of frame 1 arrive, then the device closes. After reconnecting, frame 2 must come out
// whole and unchanged, so leftover bytes of the lost link are dropped.
TEST_F(DeviceSessionTest, BytesOfALostLinkNeverBeginAFrameOfTheNext) {
  LoopbackDevice device;
  DeviceSession& session = startSession(device.port());
  ASSERT_TRUE(connectSession(session));
  ASSERT_NE(device.client(), nullptr);
  device.send(BytesOf({FrameOf(1)}).first(10));
  QTest::qWait(50);
  device.client()->disconnectFromHost();
  ASSERT_TRUE(waitForState(LinkState::Disconnected));

  ASSERT_TRUE(connectSession(session));
  // nextClient takes the new connection; client() would still return the closed one.
  ASSERT_NE(device.nextClient(), nullptr);
  device.send(BytesOf({FrameOf(2)}));
  ASSERT_TRUE(waitForFrames(1));
  QTest::qWait(50);
  EXPECT_EQ(record_.frames, std::vector<Frame>{FrameOf(2)});
}

TEST_F(DeviceSessionTest, UserDisconnectStopsMeasuringResetsTheDisplayAndClosesTheLink) {
  LoopbackDevice device;
  DeviceSession& session = startSession(device.port());
  ASSERT_TRUE(connectSession(session));
  QTcpSocket* peer = device.client();
  ASSERT_NE(peer, nullptr);
  bool measuringAtCaption = true;
  // Samples the measure timer when the state changes, so the test shows measuring stops before
  // Disconnected is announced.
  record_.onState = [&](LinkState) { measuringAtCaption = session.MeasureTimer().isActive(); };

  // Pressing while Connected disconnects synchronously: the state, the single ClosedByUser change
  // and the inactive link are checked without waiting.
  session.ConnectClick();
  EXPECT_EQ(record_.state, LinkState::Disconnected);
  EXPECT_FALSE(measuringAtCaption);
  EXPECT_EQ(record_.closedByUser(), 1);
  EXPECT_FALSE(session.wifi().active());
  // The send timer keeps running after a user disconnect, as it does after a device close.
  EXPECT_TRUE(session.SendCmdTimer().isActive());
  // The device's socket sees the close, so the link was really shut down and not only marked
  // inactive.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return peer->state() == QAbstractSocket::UnconnectedState; }, 3000));
  EXPECT_TRUE(prompts_.boxes.empty());
}

struct AddressChange {
  const char* name;
  QString address;
  std::vector<QString> boxes;
};

void PrintTo(const AddressChange& row, std::ostream* os) { *os << row.name; }

class WriteIpWhileConnectedTest : public DeviceSessionTest,
                                  public ::testing::WithParamInterface<AddressChange> {};

TEST_P(WriteIpWhileConnectedTest, StoresTheAddressAndKeepsTheLink) {
  // The IPv4-mapped IPv6 host reaches a server listening on Any; the same address in upper case
  // counts as unchanged, so no box is expected for it.
  const QString host = QStringLiteral("::ffff:127.0.0.1");
  LoopbackDevice device(QHostAddress::Any);
  DeviceSession& session = startSession(device.port(), host);
  ASSERT_TRUE(connectSession(session));
  ASSERT_NE(device.client(), nullptr);

  // In both cases the address is stored. A different address while connected shows the box, and
  // the link keeps its host and state.
  writeIp(GetParam().address);
  EXPECT_EQ(store_.ReadSetting(RootKey, InterfaceIpName), GetParam().address);
  EXPECT_EQ(prompts_.texts(), GetParam().boxes);
  EXPECT_EQ(session.wifi().host(), host);
  EXPECT_EQ(record_.state, LinkState::Connected);

  // A frame still arrives after the change, so the link stayed usable.
  device.send(BytesOf({FrameOf(7)}));
  EXPECT_TRUE(waitForFrames(1));
}

INSTANTIATE_TEST_SUITE_P(
    , WriteIpWhileConnectedTest,
    ::testing::Values(
        AddressChange{"SameAddressInOtherCase", QStringLiteral("::FFFF:127.0.0.1"), {}},
        AddressChange{"OtherAddress",
                      QStringLiteral("127.0.0.2"),
                      {QStringLiteral("Can't change value while socket is active.")}}),
    [](const auto& info) { return std::string(info.param.name); });

// While disconnected, the new address is stored and becomes the link's host without a box, and the
// next attempt connects through it.
TEST_F(DeviceSessionTest, WriteIpWhileDisconnectedTakesEffectAtTheNextAttempt) {
  LoopbackDevice device;
  DeviceSession& session = startSession(device.port(), QStringLiteral("127.0.0.2"));
  writeIp(QStringLiteral("127.0.0.1"));
  EXPECT_EQ(store_.ReadSetting(RootKey, InterfaceIpName), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(session.wifi().host(), QStringLiteral("127.0.0.1"));
  EXPECT_TRUE(connectSession(session));
  EXPECT_TRUE(prompts_.boxes.empty());
}

}  // namespace
}  // namespace orvex
