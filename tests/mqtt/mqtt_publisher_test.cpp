/*
 * Runs MqttPublisher against a real mosquitto broker started for each test, and watches what
 * arrives through an MqttSubscriber or through the broker's log. StartPublisher sets the device
 * address and channels before applySettings opens the connection, and WaitForState spins the event
 * loop until the reported state matches. The tests cover discovery and state publishing,
 * availability and the last will, reconnecting with backoff, login and TLS failures, commands,
 * removal of old configs, the publishing pace, and staying off while disabled.
 */
#include "mqtt/mqtt_publisher.h"

#include "broker_process.h"
#include "mqtt_subscriber.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <utility>
#include <vector>

namespace orvex {
namespace {

using test::BrokerProcess;
using test::MqttSubscriber;
using Values = ChannelMap<std::optional<float>>;

const QByteArray kState = "orvex/192_168_1_50/state";
const QByteArray kAvailability = "orvex/192_168_1_50/availability";
const QByteArray kConfigs = "homeassistant/sensor/orvex_192_168_1_50/";
// Upper bound for each wait on the broker or the publisher; the waits return as soon as their
// condition holds.
constexpr int kWaitMs = 15000;

MqttSettings SettingsFor(quint16 port) {
  MqttSettings settings;
  settings.enabled = true;
  settings.host = QStringLiteral("127.0.0.1");
  settings.port = port;
  // 0 sets no pace, so each frame is published at once; the pace test switches from 3600 back to
  // 0.
  settings.publishEverySeconds = 0;
  return settings;
}

// Every channel is enabled and the address set before applySettings starts connecting; Tuning
// keeps its defaults unless a test shortens a timeout.
std::unique_ptr<MqttPublisher> StartPublisher(const MqttSettings& settings,
                                              MqttPublisher::Tuning tuning = {}) {
  auto publisher = std::make_unique<MqttPublisher>(tuning);
  publisher->setDeviceAddress(QStringLiteral("192.168.1.50"));
  for (const ChannelId channel : kAllChannels) publisher->setChannelEnabled(channel, true);
  publisher->applySettings(settings);
  return publisher;
}

// qWaitFor keeps processing events while it polls, which lets the publisher's sockets and timers
// run.
bool WaitForState(MqttPublisher& publisher, MqttState state, int timeoutMs = kWaitMs) {
  return QTest::qWaitFor([&] { return publisher.status().state == state; }, timeoutMs);
}

QJsonObject Json(const QByteArray& payload) { return QJsonDocument::fromJson(payload).object(); }

// Each channel gets the base plus its index: with 10.25, volt1 is 10.25, volt2 is 11.25, and
// ampere4, at index 6, is 16.25.
Values Frame(float base) {
  Values values;
  for (const ChannelId channel : kAllChannels) {
    values[channel] = base + static_cast<float>(IndexOf(channel));
  }
  return values;
}

TEST(MqttPublisherTest, AnnouncesEveryChannelAndPublishesTheReadings) {
  BrokerProcess broker;
  ASSERT_TRUE(broker.running());
  // Subscribing to everything before the publisher starts records each retained config as it is
  // published.
  MqttSubscriber sub(broker.port(), "#");
  ASSERT_TRUE(sub.waitSubscribed());
  auto publisher = StartPublisher(SettingsFor(broker.port()));
  // A name set after applySettings still has to reach the Ampere3 config checked below.
  publisher->setChannelName(ChannelId::Ampere3, QStringLiteral("Battery"));
  ASSERT_TRUE(WaitForState(*publisher, MqttState::Connected));

  for (const ChannelId channel : kAllChannels) {
    const QByteArray topic = kConfigs + ChannelObjectId(channel).toLatin1() + "/config";
    ASSERT_TRUE(QTest::qWaitFor([&] { return sub.last(topic).has_value(); }, kWaitMs))
        << topic.toStdString();
    const QJsonObject config = Json(*sub.last(topic));
    EXPECT_EQ(config.value(QStringLiteral("unique_id")).toString(),
              QStringLiteral("orvex_192_168_1_50_") + ChannelObjectId(channel));
    EXPECT_EQ(config.value(QStringLiteral("state_topic")).toString(), QString::fromLatin1(kState));
    EXPECT_EQ(config.value(QStringLiteral("availability_topic")).toString(),
              QString::fromLatin1(kAvailability));
    EXPECT_FALSE(config.value(QStringLiteral("device")).toObject().isEmpty());
    if (channel == ChannelId::Ampere3) {
      EXPECT_EQ(config.value(QStringLiteral("name")).toString(), QStringLiteral("Battery"));
    }
    // A config must have arrived with a non-empty payload, not only as an empty one that clears
    // it.
    const auto retained = sub.messages();
    EXPECT_TRUE(std::any_of(retained.begin(), retained.end(), [&](const auto& m) {
      return m.topic == topic && m.payload.size() > 0;
    }));
  }

  const qint64 time =
      QDateTime(QDate(2024, 6, 1), QTime(12, 0, 1, 500), Qt::UTC).toMSecsSinceEpoch();
  Values values = Frame(10.25f);
  values[ChannelId::Volt1].reset();  // a voltage not refreshed by this frame stays null
  // frameUtcMs of 12:00:01.500 UTC must come back as the state's ISO time.
  publisher->publishFrame(time, values);
  ASSERT_TRUE(sub.waitForCount(kState, 1));
  QJsonObject state = Json(sub.payloads(kState).last());
  EXPECT_EQ(state.value(QStringLiteral("time")).toString(),
            QStringLiteral("2024-06-01T12:00:01.500Z"));
  EXPECT_TRUE(state.value(QStringLiteral("volt1")).isNull());
  EXPECT_EQ(state.value(QStringLiteral("ampere4")).toDouble(), 16.25);

  // The second frame sets volt1 and leaves volt2 unset; the state keeps volt2 at 11.25 from the
  // first frame, so each channel holds its newest known value.
  values[ChannelId::Volt1] = 48.5f;
  values[ChannelId::Volt2].reset();
  publisher->publishFrame(time + 1000, values);
  ASSERT_TRUE(sub.waitForCount(kState, 2));
  state = Json(sub.payloads(kState).last());
  EXPECT_EQ(state.value(QStringLiteral("volt1")).toDouble(), 48.5);
  EXPECT_EQ(state.value(QStringLiteral("volt2")).toDouble(), 11.25) << "the newest value stays";
}

TEST(MqttPublisherTest, AvailabilityFollowsTheLinkAndStaleData) {
  BrokerProcess broker;
  MqttSubscriber sub(broker.port(), kAvailability);
  ASSERT_TRUE(sub.waitSubscribed());
  auto publisher = StartPublisher(SettingsFor(broker.port()));
  ASSERT_TRUE(sub.waitForLast(kAvailability, "offline")) << "no link to the device yet";

  // Each step must publish exactly one new availability payload, and it reads online only while
  // the link is up and the data is not stale.
  const std::pair<void (*)(MqttPublisher&), const char*> steps[] = {
      {[](MqttPublisher& p) { p.setDeviceOnline(true); }, "online"},
      {[](MqttPublisher& p) { p.setStale(true); }, "offline"},
      {[](MqttPublisher& p) { p.setStale(false); }, "online"},
      {[](MqttPublisher& p) { p.setDeviceOnline(false); }, "offline"},
      {[](MqttPublisher& p) { p.setDeviceOnline(true); }, "online"},
  };
  for (const auto& [step, expected] : steps) {
    const int before = static_cast<int>(sub.payloads(kAvailability).size());
    step(*publisher);
    // Counting from the size before the step requires a new payload even when the text repeats an
    // earlier one.
    ASSERT_TRUE(sub.waitForCount(kAvailability, before + 1));
    EXPECT_EQ(sub.payloads(kAvailability).last(), QByteArray(expected));
  }

  // Leaving says "offline" itself: a goodbye does not publish the last will.
  publisher.reset();
  EXPECT_TRUE(sub.waitForLast(kAvailability, "offline"));
}

TEST(MqttPublisherTest, LastWillSaysOfflineWhenTheClientIsKilled) {
  BrokerProcess broker;
  MqttSubscriber sub(broker.port(), kAvailability);
  ASSERT_TRUE(sub.waitSubscribed());
  // A separate process is killed with SIGKILL, so it never says goodbye; the broker then publishes
  // the client's last will, "offline".
  QProcess client;
  client.start(QStringLiteral(ORVEX_MQTT_CHILD),
               {QString::number(broker.port()), QStringLiteral("192.168.1.50")});
  ASSERT_TRUE(client.waitForStarted());
  ASSERT_TRUE(sub.waitForLast(kAvailability, "online"));

  ::kill(static_cast<pid_t>(client.processId()), SIGKILL);
  client.waitForFinished(kWaitMs);
  EXPECT_TRUE(sub.waitForLast(kAvailability, "offline"));
  // The broker keeps it for whoever subscribes later.
  MqttSubscriber late(broker.port(), kAvailability);
  EXPECT_TRUE(late.waitForLast(kAvailability, "offline"));
  const auto messages = late.messages();
  ASSERT_FALSE(messages.isEmpty());
  // The late subscriber's first message carries the retained flag, so the will was stored as a
  // retained message.
  EXPECT_TRUE(messages.first().retained);
}

TEST(MqttPublisherTest, ReconnectsByItselfAndAnnouncesAgainAfterTheBrokerCameBack) {
  BrokerProcess broker;
  MqttSubscriber sub(broker.port(), "#");
  ASSERT_TRUE(sub.waitSubscribed());
  auto publisher = StartPublisher(SettingsFor(broker.port()));
  // The spy records every status, including each Waiting state with its retry delay.
  QSignalSpy statuses(publisher.get(), &MqttPublisher::statusChanged);
  publisher->setDeviceOnline(true);
  ASSERT_TRUE(WaitForState(*publisher, MqttState::Connected));
  const QByteArray volt1Config = kConfigs + "volt1/config";
  ASSERT_TRUE(sub.waitForCount(volt1Config, 1));

  broker.stop();
  // Refused while the broker is away: 1 s, then 2 s, then 4 s between attempts.
  ASSERT_TRUE(QTest::qWaitFor([&] { return publisher->status().retrySeconds == 4; }, 30000));
  // Only the Waiting statuses carry waits; any other statuses between them are skipped.
  std::vector<int> waits;
  for (const QList<QVariant>& signal : statuses) {
    const auto status = signal.at(0).value<MqttStatus>();
    if (status.state == MqttState::Waiting) waits.push_back(status.retrySeconds);
  }
  EXPECT_EQ(waits, (std::vector<int>{1, 2, 4}));
  EXPECT_FALSE(publisher->status().error.isEmpty());
  // Frames while away are dropped, not queued.
  publisher->publishFrame(1000, Frame(1.0f));
  publisher->publishFrame(2000, Frame(2.0f));
  EXPECT_EQ(publisher->droppedStates(), 2);

  // Forgets what was received so far, so the counts below start from the restart.
  sub.clear();
  ASSERT_TRUE(broker.start());
  ASSERT_TRUE(WaitForState(*publisher, MqttState::Connected, 30000));
  EXPECT_TRUE(publisher->status().error.isEmpty());
  // The broker kept nothing: whatever it holds now was published again.
  EXPECT_TRUE(sub.waitForCount(volt1Config, 1, 30000));
  EXPECT_TRUE(sub.waitForLast(kAvailability, "online", 30000));
  ASSERT_TRUE(sub.waitForCount(kState, 1, 30000));
  publisher->publishFrame(3000, Frame(3.0f));
  ASSERT_TRUE(sub.waitForCount(kState, 2, 30000));
  const QList<QByteArray> states = sub.payloads(kState);
  ASSERT_EQ(states.size(), 2) << "the newest state once, then the next frame";
  // The state sent on reconnect comes from the newest dropped frame, with volt1 at 2.0; the first
  // frame's 1.0 never appears.
  EXPECT_EQ(Json(states[0]).value(QStringLiteral("volt1")).toDouble(), 2.0);
  EXPECT_EQ(Json(states[1]).value(QStringLiteral("volt1")).toDouble(), 3.0);
}

TEST(MqttPublisherTest, WrongPasswordGivesAClearStatusAndKeepsTrying) {
  BrokerProcess broker(
      {.login = BrokerProcess::Login{QStringLiteral("pv"), QStringLiteral("right")}});
  MqttSettings settings = SettingsFor(broker.port());
  settings.user = QStringLiteral("pv");
  settings.password = QStringLiteral("wrong");
  auto publisher = StartPublisher(settings);
  // retrySeconds reaches 2 only at the second wait, after the second refused attempt.
  ASSERT_TRUE(QTest::qWaitFor([&] { return publisher->status().retrySeconds == 2; }, kWaitMs));
  EXPECT_EQ(publisher->status().state, MqttState::Waiting);
  EXPECT_TRUE(publisher->status().error.contains(QStringLiteral("refused the login")))
      << publisher->status().error.toStdString();
  EXPECT_TRUE(MqttStatusText(publisher->status()).contains(QStringLiteral("Next attempt in 2 s")));

  settings.password = QStringLiteral("right");
  // Correcting the password through applySettings is enough; the publisher connects without being
  // recreated.
  publisher->applySettings(settings);
  EXPECT_TRUE(WaitForState(*publisher, MqttState::Connected));
}

TEST(MqttPublisherTest, APeerThatNeverAnswersCountsAsAFailedAttempt) {
  QTcpServer silent;  // accepts, reads nothing, says nothing
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  MqttPublisher::Tuning tuning;
  // A 1 s answer timeout keeps the test short; the missing answer counts as a failure, so the
  // first wait is 1 s.
  tuning.answerTimeoutSeconds = 1;
  auto publisher = StartPublisher(SettingsFor(silent.serverPort()), tuning);
  ASSERT_TRUE(WaitForState(*publisher, MqttState::Waiting));
  EXPECT_EQ(publisher->status().error, QStringLiteral("The broker did not answer within 1 s."));
  // A first failure is followed by the first wait of the backoff: 1 s.
  EXPECT_EQ(publisher->status().retrySeconds, 1);
}

// A certificate authority and a broker certificate for 127.0.0.1, made with openssl.
struct TestCertificates {
  // Holds every generated file, and removes them all when the struct is destroyed.
  QTemporaryDir dir;
  BrokerProcess::Tls files{dir.filePath(QStringLiteral("ca.crt")),
                           dir.filePath(QStringLiteral("broker.crt")),
                           dir.filePath(QStringLiteral("broker.key"))};
  // True only when all three openssl steps exited with 0; a test must check it before using the
  // files.
  bool made = false;

  TestCertificates() {
    const QString caKey = dir.filePath(QStringLiteral("ca.key"));
    const QString request = dir.filePath(QStringLiteral("broker.csr"));
    const QString extensions = dir.filePath(QStringLiteral("ext.cnf"));
    QFile ext(extensions);
    ext.open(QIODevice::WriteOnly);
    ext.write("subjectAltName=IP:127.0.0.1\n");
    ext.close();
    // Each step gets up to 60 s and counts only with exit code 0.
    const auto openssl = [](const QStringList& arguments) {
      QProcess process;
      process.start(QStringLiteral("openssl"), arguments);
      return process.waitForFinished(60000) && process.exitCode() == 0;
    };
    made =
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                 "/CN=Orvex test authority", "-keyout", caKey, "-out", files.caFile}) &&
        openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
                 files.keyFile, "-out", request}) &&
        openssl({"x509", "-req", "-in", request, "-CA", files.caFile, "-CAkey", caKey,
                 "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out", files.certFile});
  }
};

// Points OpenSSL's default trust store at `file` while it lives.
class TrustedCertificates {
 public:
  // qgetenv gives a null array when the variable is unset, and the destructor uses that to unset
  // it again instead of setting it empty.
  explicit TrustedCertificates(const QString& file) : before_(qgetenv("SSL_CERT_FILE")) {
    qputenv("SSL_CERT_FILE", file.toLocal8Bit());
  }
  ~TrustedCertificates() {
    if (before_.isNull()) {
      qunsetenv("SSL_CERT_FILE");
    } else {
      qputenv("SSL_CERT_FILE", before_);
    }
  }

 private:
  QByteArray before_;
};

TEST(MqttPublisherTest, TlsTrustsTheSystemsAuthoritiesOnly) {
  TestCertificates certificates;
  ASSERT_TRUE(certificates.made);
  BrokerProcess broker({.tls = certificates.files});
  ASSERT_TRUE(broker.running());
  MqttSettings settings = SettingsFor(broker.port());
  settings.tls = true;
  {
    // An authority the system does not know: refused, and said why.
    TrustedCertificates trust(certificates.dir.filePath(QStringLiteral("none.crt")));
    // none.crt is never created, so no authority is trusted and verification fails.
    auto publisher = StartPublisher(settings);
    ASSERT_TRUE(WaitForState(*publisher, MqttState::Waiting));
    EXPECT_EQ(
        publisher->status().error,
        QStringLiteral("The TLS connection to the broker failed: certificate verify failed."));
  }
  // The same broker once the system trusts its authority.
  TrustedCertificates trust(certificates.files.caFile);
  // The first publisher and its trust setting end with the block above, so this one starts with
  // only the test authority trusted.
  auto publisher = StartPublisher(settings);
  EXPECT_TRUE(WaitForState(*publisher, MqttState::Connected));
}

TEST(MqttPublisherTest, CommandsOnlyWithControlAndNeverFromRetainedMessages) {
  BrokerProcess broker;
  broker.log();
  MqttSubscriber sub(broker.port(), "homeassistant/#");
  ASSERT_TRUE(sub.waitSubscribed());
  // A command left retained on the broker from some earlier time.
  sub.publish("orvex/192_168_1_50/din1/set", "ON", true);

  // The pass without control runs first. Its log count of 0 subscriptions leaves the later count
  // of 3 to the publisher with control alone.
  for (const bool control : {false, true}) {
    SCOPED_TRACE(control ? "control on" : "control off");
    sub.clear();
    MqttSettings settings = SettingsFor(broker.port());
    settings.allowControl = control;
    auto publisher = StartPublisher(settings);
    QSignalSpy commands(publisher.get(), &MqttPublisher::inputCommanded);
    ASSERT_TRUE(WaitForState(*publisher, MqttState::Connected));
    const QByteArray switchConfig = "homeassistant/switch/orvex_192_168_1_50/din3/config";
    const QByteArray sensorConfig = "homeassistant/binary_sensor/orvex_192_168_1_50/din3/config";
    // The configs follow the subscriptions on the same connection.
    ASSERT_TRUE(sub.waitForCount(control ? switchConfig : sensorConfig, 1));

    // "maybe" is not a command and is ignored; OFF and the lower-case on are taken, giving input 3
    // off and then input 2 on.
    sub.publish("orvex/192_168_1_50/din2/set", "maybe");
    sub.publish("orvex/192_168_1_50/din3/set", "OFF");
    sub.publish("orvex/192_168_1_50/din2/set", "on");
    if (control) {
      EXPECT_EQ(broker.countLog(QStringLiteral("Received SUBSCRIBE from orvex-")), 3)
          << "one for each input";
      // Exactly two commands: neither the retained din1 command nor "maybe" produced one.
      ASSERT_TRUE(QTest::qWaitFor([&] { return commands.size() >= 2; }, kWaitMs));
      ASSERT_EQ(commands.size(), 2);
      EXPECT_EQ(commands[0], (QList<QVariant>{3, false}));
      EXPECT_EQ(commands[1], (QList<QVariant>{2, true}));
    } else {
      // The marker went out after the commands; the commands had nowhere to go.
      sub.publish("homeassistant/marker", "x");
      ASSERT_TRUE(sub.waitForCount("homeassistant/marker", 1));
      // Delivers any pending signals before the spy is counted.
      QCoreApplication::processEvents();
      EXPECT_EQ(commands.size(), 0);
      EXPECT_EQ(broker.countLog(QStringLiteral("Received SUBSCRIBE from orvex-")), 0)
          << "no subscription at all";
    }
  }
}

TEST(MqttPublisherTest, RemovesWhatItNoLongerAnnounces) {
  BrokerProcess broker;
  MqttSubscriber sub(broker.port(), "#");
  ASSERT_TRUE(sub.waitSubscribed());
  MqttSettings settings = SettingsFor(broker.port());
  auto publisher = StartPublisher(settings);
  publisher->setDeviceOnline(true);
  const QByteArray sensorConfig = "homeassistant/binary_sensor/orvex_192_168_1_50/din1/config";
  // Without control, the inputs are announced as binary sensors.
  ASSERT_TRUE(sub.waitForCount(sensorConfig, 1));

  // Control on: the inputs become switches; their sensor configs are emptied.
  settings.allowControl = true;
  publisher->applySettings(settings);
  // An empty retained payload removes the old config from the broker.
  EXPECT_TRUE(sub.waitForLast(sensorConfig, ""));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const auto config = sub.last("homeassistant/switch/orvex_192_168_1_50/din1/config");
        return config && !config->isEmpty();
      },
      kWaitMs));

  // A channel switched off is announced unavailable, and available again.
  const QByteArray temp2 = "orvex/192_168_1_50/temp2/availability";
  publisher->setChannelEnabled(ChannelId::Temp2, false);
  EXPECT_TRUE(sub.waitForLast(temp2, "offline"));
  EXPECT_EQ(Json(*sub.last(kConfigs + "temp2/config"))
                .value(QStringLiteral("availability_topic"))
                .toString(),
            QString::fromLatin1(temp2));
  publisher->setChannelEnabled(ChannelId::Temp2, true);
  // Once switched on again, its own availability message is emptied rather than set to online.
  EXPECT_TRUE(sub.waitForLast(temp2, ""));

  // A new device address: the old device's configs and availability are emptied.
  publisher->setDeviceAddress(QStringLiteral("10.0.0.9"));
  // The old device's configs and availability are emptied, then the new device id 10_0_0_9 is
  // announced and marked online.
  EXPECT_TRUE(sub.waitForLast(kConfigs + "volt1/config", ""));
  EXPECT_TRUE(sub.waitForLast(kAvailability, ""));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return sub.last("homeassistant/sensor/orvex_10_0_0_9/volt1/config").value_or("").size() > 0;
      },
      kWaitMs));
  EXPECT_TRUE(sub.waitForLast("orvex/10_0_0_9/availability", "online"));
}

TEST(MqttPublisherTest, PublishesAtMostAtThePaceSetAndTheNewestValuesWin) {
  BrokerProcess broker;
  MqttSubscriber sub(broker.port(), kState);
  ASSERT_TRUE(sub.waitSubscribed());
  MqttSettings settings = SettingsFor(broker.port());
  // One state per hour: the first frame goes out, and the next nine are held back, each replacing
  // the held one.
  settings.publishEverySeconds = 3600;
  auto publisher = StartPublisher(settings);
  ASSERT_TRUE(WaitForState(*publisher, MqttState::Connected));
  QCoreApplication::processEvents();

  for (int i = 1; i <= 10; ++i) publisher->publishFrame(i * 1000, Frame(static_cast<float>(i)));
  ASSERT_TRUE(sub.waitForCount(kState, 1));
  // publishedStates counts what actually went out: one of ten frames.
  EXPECT_EQ(publisher->publishedStates(), 1);
  EXPECT_EQ(Json(sub.payloads(kState).first()).value(QStringLiteral("volt1")).toDouble(), 1.0);

  // A quicker pace lets the held-back state out: the newest frame's.
  settings.publishEverySeconds = 0;
  publisher->applySettings(settings);
  // Lowering the pace releases the held state at once, and it carries the tenth frame's values.
  ASSERT_TRUE(sub.waitForCount(kState, 2));
  EXPECT_EQ(Json(sub.payloads(kState).last()).value(QStringLiteral("volt1")).toDouble(), 10.0);
  EXPECT_EQ(publisher->publishedStates(), 2);
}

TEST(MqttPublisherTest, OpensNoConnectionWhileNotEnabled) {
  BrokerProcess broker;
  const QString connected = QStringLiteral("New client connected");
  MqttSettings settings = SettingsFor(broker.port());
  settings.enabled = false;
  auto publisher = StartPublisher(settings);
  // None of these calls may open a connection while the publisher is disabled, and the state stays
  // Off.
  publisher->setDeviceOnline(true);
  publisher->publishFrame(1000, Frame(1.0f));
  publisher->setStale(true);
  publisher->setDeviceAddress(QStringLiteral("10.0.0.9"));
  QCoreApplication::processEvents();
  EXPECT_EQ(publisher->status().state, MqttState::Off);

  // Enabled now: the one connection the broker ever sees is this one.
  settings.enabled = true;
  publisher->applySettings(settings);
  ASSERT_TRUE(broker.waitForLog(connected, kWaitMs));
  // Counted again after Connected, so a second connection made during the handshake would also
  // show.
  EXPECT_EQ(broker.countLog(connected), 1);
  ASSERT_TRUE(WaitForState(*publisher, MqttState::Connected));
  EXPECT_EQ(broker.countLog(connected), 1);
}

}  // namespace
}  // namespace orvex
