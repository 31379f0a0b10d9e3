/*
 * Keeps an MQTT broker in step with the device as the GUI thread reports it. Setters store names,
 * enable flags, input states and link states in members and latest_. While connected, they publish
 * only the difference: configs through publishDiscoveryChanges against announced_, availability
 * through publishAvailability, and the state through requestState's pacing. Each BrokerConnection
 * gets a fresh Relay and generation number; its news comes back queued to this thread and is
 * ignored once the generation has moved on. onConnected republishes availability, every config and
 * the newest state, because nothing is queued while the broker is out of reach.
 */
#include "mqtt/mqtt_publisher.h"

#include "broker_connection.h"
#include "settings/settings_keys.h"

#include <QMetaObject>
#include <QRandomGenerator>

namespace orvex {
namespace {

const QByteArray kOnline = QByteArrayLiteral("online");
const QByteArray kOffline = QByteArrayLiteral("offline");

// Trimmed and upper-cased, so " on\n" and "On" both count as ON; any other payload gives no value.
std::optional<bool> SwitchPayload(const QByteArray& payload) {
  const QByteArray text = payload.trimmed().toUpper();
  if (text == "ON") return true;
  if (text == "OFF") return false;
  return std::nullopt;
}

}  // namespace

// Carries one connection's news to the publisher's thread, tagged with the
// connection's generation so that news of a replaced connection is ignored.
class MqttPublisher::Relay : public BrokerListener {
 public:
  Relay(MqttPublisher& publisher, quint64 generation)
      : publisher_(&publisher), generation_(generation) {}

  void brokerConnecting() override {
    post([](MqttPublisher& p, quint64 g) { p.onConnecting(g); });
  }
  void brokerConnected() override {
    post([](MqttPublisher& p, quint64 g) { p.onConnected(g); });
  }
  void brokerFailed(const std::string& reason, int retrySeconds) override {
    // Copied here because `reason` is only valid during this call on the connection's thread; the
    // topic below is copied for the same reason.
    const QString text = QString::fromStdString(reason);
    post([text, retrySeconds](MqttPublisher& p, quint64 g) { p.onFailed(g, text, retrySeconds); });
  }
  void brokerMessage(const std::string& topic, const QByteArray& payload, bool retained) override {
    const QByteArray name = QByteArray::fromStdString(topic);
    post([name, payload, retained](MqttPublisher& p, quint64 g) {
      p.onMessage(g, name, payload, retained);
    });
  }

 private:
  template <typename Call>
  void post(Call call) {
    // Queued with the publisher as context, so the call runs on the publisher's thread, and Qt
    // drops it if the publisher is destroyed first. The generation is captured now and compared by
    // the handlers.
    MqttPublisher* publisher = publisher_;
    const quint64 generation = generation_;
    QMetaObject::invokeMethod(
        publisher, [publisher, generation, call] { call(*publisher, generation); },
        Qt::QueuedConnection);
  }

  MqttPublisher* publisher_;
  quint64 generation_;
};

// For example, broker "broker.lan:1883", error "Refused." and retrySeconds 8 give "Not connected
// to broker.lan:1883: Refused. Next attempt in 8 s."
QString MqttStatusText(const MqttStatus& status) {
  switch (status.state) {
    case MqttState::Off:
      return status.error.isEmpty() ? QStringLiteral("Off")
                                    : QStringLiteral("Off: %1").arg(status.error);
    case MqttState::Connecting:
      return status.error.isEmpty() ? QStringLiteral("Connecting to %1").arg(status.broker)
                                    : QStringLiteral("Connecting to %1 (last attempt: %2)")
                                          .arg(status.broker, status.error);
    case MqttState::Connected:
      return QStringLiteral("Connected to %1").arg(status.broker);
    case MqttState::Waiting:
      return QStringLiteral("Not connected to %1: %2 Next attempt in %3 s.")
          .arg(status.broker, status.error)
          .arg(status.retrySeconds);
  }
  return {};
}

MqttPublisher::MqttPublisher(QObject* parent) : MqttPublisher(Tuning{}, parent) {}

// "orvex-" plus a random 32-bit number as 8 zero-padded hex digits, kept for the publisher's
// lifetime, so every reconnect uses the same id.
MqttPublisher::MqttPublisher(Tuning tuning, QObject* parent)
    : QObject(parent),
      tuning_(tuning),
      clientId_(QStringLiteral("orvex-%1")
                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))) {
  for (const ChannelInfo& channel : kChannels) {
    channelNames_[channel.id] = channel.defaultName.toString();
  }
  inputNames_ = DefaultInputNames;
  // With the default prefixes and an empty address, the device id is "unit" until an address is
  // set.
  topics_ = MqttTopics(settings_.topicPrefix, settings_.discoveryPrefix, DeviceIdOf(address_));
  // requestState arms this once for the rest of the pace, and publishStateNow stops it.
  stateTimer_.setSingleShot(true);
  stateTimer_.setTimerType(Qt::PreciseTimer);
  connect(&stateTimer_, &QTimer::timeout, this, &MqttPublisher::publishStateNow);
}

MqttPublisher::~MqttPublisher() { stopConnection(); }

bool MqttPublisher::usable() const {
  return settings_.enabled && MqttSettingsProblem(settings_).isEmpty();
}

bool MqttPublisher::connected() const { return connection_ && connection_->connected(); }

void MqttPublisher::applySettings(const MqttSettings& settings) {
  // Unchanged settings with a running connection, or unchanged settings that cannot be used, need
  // nothing; unchanged usable settings without a connection fall through and connect.
  if (settings == settings_ && (connection_ || !usable())) return;
  // The old settings with the new pace: they equal the new settings only when publishEverySeconds
  // is the sole difference.
  MqttSettings paceOnly = settings_;
  paceOnly.publishEverySeconds = settings.publishEverySeconds;
  settings_ = settings;
  // Only the pace changed: the connection stays, and a state held back by the
  // old pace goes out as soon as the new one allows.
  if (connection_ && paceOnly == settings) {
    if (stateTimer_.isActive()) {
      stateTimer_.stop();
      // The new pace counts from the last sent state. Example: 12 s after a state, a pace of 5 s
      // sends at once, while a pace of 30 s arms the timer for 18 s.
      requestState();
    }
    return;
  }

  const MqttTopics topics(settings.topicPrefix, settings.discoveryPrefix, DeviceIdOf(address_));
  if (connected()) {
    // Tidy the broker up while the old connection still stands: what the new
    // settings no longer announce is removed.
    topics_ = topics;
    // The old announcement is compared with a plan built on the new topics, so every config under
    // an old topic gets an empty payload; publishAvailability likewise clears the old availability
    // topic.
    publishDiscoveryChanges(false);
    publishAvailability(false);
  }
  topics_ = topics;
  if (!usable()) {
    stopConnection();
    // The error shows the settings problem, which is empty when publishing is only switched off.
    setStatus({MqttState::Off, {}, MqttSettingsProblem(settings), 0});
    return;
  }
  restartConnection();
}

void MqttPublisher::setDeviceAddress(const QString& address) {
  if (address == address_) return;
  address_ = address;
  const MqttTopics topics(settings_.topicPrefix, settings_.discoveryPrefix, DeviceIdOf(address));
  // Addresses such as "Box A" and "box.a" both give "box_a": only the device name in the configs
  // changes, and no reconnect is needed.
  if (topics == topics_) {
    if (connected()) publishDiscoveryChanges(false);
    return;
  }
  topics_ = topics;
  // Without a connection, the new topics are only kept for the next one.
  if (!connection_) return;
  // The last will names the availability topic: a new device needs a new connection.
  if (connected()) {
    publishDiscoveryChanges(false);
    publishAvailability(false);
  }
  restartConnection();
}

void MqttPublisher::setChannelName(ChannelId channel, const QString& name) {
  QString& current = channelNames_[channel];
  if (current == name) return;
  current = name;
  if (connected()) publishDiscoveryChanges(false);
}

void MqttPublisher::setChannelEnabled(ChannelId channel, bool enabled) {
  bool& current = channelEnabled_[channel];
  if (current == enabled) return;
  current = enabled;
  // The next state then carries null for this channel; enabling it again restores nothing until a
  // frame refreshes it.
  if (!enabled) latest_.channels[channel].reset();
  if (connected()) publishDiscoveryChanges(false);
}

void MqttPublisher::setInputName(int line, const QString& name) {
  QString& current = inputNames_[static_cast<std::size_t>(line - 1)];
  if (current == name) return;
  current = name;
  if (connected()) publishDiscoveryChanges(false);
}

void MqttPublisher::setInputState(int line, bool on) {
  // `line` must be 1 to 3, since it indexes the array unchecked. publishStateNow ignores the pace
  // and restarts its clock.
  bool& current = latest_.inputs[static_cast<std::size_t>(line - 1)];
  if (current == on) return;
  current = on;
  // A switch in Home Assistant waits for its state: a change goes out at once.
  if (connected()) publishStateNow();
}

void MqttPublisher::setDeviceOnline(bool online) {
  if (online == deviceOnline_) return;
  deviceOnline_ = online;
  // While not connected, publishAvailability sends nothing; the flag is kept and goes out when
  // onConnected forces availability.
  publishAvailability(false);
}

void MqttPublisher::setStale(bool stale) {
  if (stale == stale_) return;
  stale_ = stale;
  // Staleness changes both the availability and the state's "stale" field; the state still follows
  // the pace.
  latest_.stale = stale;
  publishAvailability(false);
  requestState();
}

void MqttPublisher::publishReadings(const FrameReadings& frame) {
  ChannelMap<std::optional<float>> refreshed;
  for (const ChannelId channel : kAllChannels) {
    // Enable flags are applied before the values, so discovery changes for a channel switched on
    // or off go out before this frame's state.
    setChannelEnabled(channel, frame.enabled[channel]);
    if (const auto& reading = frame.readings[channel]) refreshed[channel] = reading->value;
  }
  publishFrame(frame.receivedUtcMs, refreshed);
}

void MqttPublisher::publishFrame(qint64 receivedUtcMs,
                                 const ChannelMap<std::optional<float>>& refreshed) {
  latest_.frameUtcMs = receivedUtcMs;
  for (const ChannelId channel : kAllChannels) {
    // Only refreshed channels overwrite latest_, and the others keep their last reading; the frame
    // time always advances.
    if (refreshed[channel]) latest_.channels[channel] = refreshed[channel];
  }
  // Without a connection (publishing off), nothing is counted. While the broker has not accepted
  // the connection, the frame counts as dropped, and its values wait in latest_ for onConnected.
  if (!connection_) return;
  if (!connection_->connected()) {
    ++droppedStates_;
    return;
  }
  requestState();
}

void MqttPublisher::requestState() {
  if (!connected()) return;
  // Widened before multiplying; the largest pace, 86400 s, gives 86,400,000 ms, which still fits
  // the int the timer takes.
  const qint64 intervalMs = qint64{settings_.publishEverySeconds} * 1000;
  // Sends at once when the pace is 0, before the first state, or after a full interval; otherwise
  // one timer covers the rest. Example: pace 5 s and 1.2 s elapsed arm 3.8 s, and frames arriving
  // meanwhile only update latest_.
  if (intervalMs == 0 || !sinceLastState_.isValid() || sinceLastState_.elapsed() >= intervalMs) {
    publishStateNow();
  } else if (!stateTimer_.isActive()) {
    stateTimer_.start(static_cast<int>(intervalMs - sinceLastState_.elapsed()));
  }
}

void MqttPublisher::publishStateNow() {
  // Stopped first, so a state sent directly, such as after an input change, leaves no timer to
  // send a second one.
  stateTimer_.stop();
  if (!connection_) return;
  if (connection_->publishState(topics_.state(), latest_)) {
    ++publishedStates_;
    // Restarted only on success, so after a drop the next request sends at once.
    sinceLastState_.start();
  } else {
    ++droppedStates_;
  }
}

void MqttPublisher::publishRetained(const QByteArray& topic, const QByteArray& payload) {
  // Retained with QoS 1; callers check the connection first. Anything the connection drops is
  // covered by onConnected republishing everything.
  connection_->publish(topic, payload, 1, true);
}

DiscoveryInput MqttPublisher::discoveryInput() const {
  DiscoveryInput input;
  input.topics = topics_;
  input.address = address_;
  for (const ChannelId channel : kAllChannels) {
    // One sensor per channel in kAllChannels order, available exactly when its channel is enabled.
    input.sensors.push_back(ChannelSensor(channel, channelNames_[channel], channelEnabled_[channel]));
  }
  input.inputNames = inputNames_;
  input.control = settings_.allowControl;
  return input;
}

void MqttPublisher::publishDiscoveryChanges(bool everything) {
  std::vector<RetainedMessage> plan = DiscoveryMessages(discoveryInput());
  // With everything set, the plan is compared with nothing, so every planned message is published
  // again after a reconnect.
  const auto changes =
      DiscoveryChanges(everything ? std::vector<RetainedMessage>{} : announced_, plan);
  for (const RetainedMessage& message : changes) publishRetained(message.topic, message.payload);
  // That comparison yields no removals, so topics of the previous announcement that the plan lacks
  // are cleared here.
  if (everything) {
    for (const RetainedMessage& message : Removals(announced_)) {
      if (std::none_of(plan.begin(), plan.end(),
                       [&](const RetainedMessage& m) { return m.topic == message.topic; })) {
        publishRetained(message.topic, message.payload);
      }
    }
  }
  announced_ = std::move(plan);
}

void MqttPublisher::publishAvailability(bool force) {
  // While not connected, nothing is sent and the announced topic and payload stay unchanged.
  if (!connected()) return;
  const QByteArray& topic = topics_.availability();
  const QByteArray payload = online() ? kOnline : kOffline;
  // After a change of prefix or device id, the old retained availability is cleared with an empty
  // payload.
  if (!announcedAvailabilityTopic_.isEmpty() && announcedAvailabilityTopic_ != topic) {
    publishRetained(announcedAvailabilityTopic_, {});
  }
  // force is used when a connection is accepted, since the broker may still hold a last-will
  // "offline".
  if (force || topic != announcedAvailabilityTopic_ || payload != announcedAvailability_) {
    publishRetained(topic, payload);
  }
  announcedAvailabilityTopic_ = topic;
  announcedAvailability_ = payload;
}

void MqttPublisher::restartConnection() {
  // The old connection says goodbye first. The relay is created before the connection, which calls
  // it.
  stopConnection();
  ++generation_;
  relay_ = std::make_unique<Relay>(*this, generation_);
  BrokerOptions options;
  options.host = settings_.host.trimmed().toStdString();
  options.port = settings_.port;
  options.tls = settings_.tls;
  options.user = settings_.user.toStdString();
  options.password = settings_.password.toStdString();
  options.clientId = clientId_.toStdString();
  // The last will names the current availability topic, which is why new topics need a new
  // connection.
  options.willTopic = topics_.availability().toStdString();
  options.willPayload = kOffline.toStdString();
  options.answerTimeoutSeconds = tuning_.answerTimeoutSeconds;
  // Command topics are subscribed only with control allowed; onMessage checks the setting again.
  if (settings_.allowControl) {
    for (int line = 1; line <= 3; ++line)
      options.subscriptions.push_back(topics_.command(line).toStdString());
  }
  setStatus({MqttState::Connecting,
             QStringLiteral("%1:%2").arg(settings_.host.trimmed()).arg(settings_.port),
             {},
             0});
  connection_ = std::make_unique<BrokerConnection>(std::move(options), *relay_);
}

void MqttPublisher::stopConnection() {
  if (!connection_) return;
  if (connection_->connected()) {
    // A goodbye does not publish the last will: say "offline" first.
    if (announcedAvailabilityTopic_.isEmpty()) announcedAvailabilityTopic_ = topics_.availability();
    publishRetained(announcedAvailabilityTopic_, kOffline);
    announcedAvailability_ = kOffline;
  }
  stateTimer_.stop();
  // Connection before relay: the connection calls the relay until its destructor returns.
  connection_.reset();
  relay_.reset();
  // News from the stopped connection that is still queued now carries an old generation and is
  // ignored.
  ++generation_;
}

void MqttPublisher::setStatus(MqttStatus status) {
  if (status == status_) return;
  status_ = std::move(status);
  Q_EMIT statusChanged(status_);
}

void MqttPublisher::onConnecting(quint64 generation) {
  if (generation != generation_) return;
  // The previous error is kept, so the status reads "(last attempt: …)" while the next attempt
  // runs.
  MqttStatus status = status_;
  status.state = MqttState::Connecting;
  status.retrySeconds = 0;
  setStatus(status);
}

void MqttPublisher::onConnected(quint64 generation) {
  // Also ignores news that arrives after the connection was stopped without a restart.
  if (generation != generation_ || !connection_) return;
  // Availability goes first and overrides a retained last will, then every config, then the newest
  // state; frameUtcMs 0 means no frame has arrived.
  publishAvailability(true);
  publishDiscoveryChanges(true);
  if (latest_.frameUtcMs != 0) publishStateNow();
  MqttStatus status = status_;
  status.state = MqttState::Connected;
  status.error.clear();
  status.retrySeconds = 0;
  setStatus(status);
}

void MqttPublisher::onFailed(quint64 generation, const QString& reason, int retrySeconds) {
  if (generation != generation_) return;
  // A pending paced state is abandoned; the next connection sends the newest state anyway.
  stateTimer_.stop();
  MqttStatus status = status_;
  status.state = MqttState::Waiting;
  status.error = reason;
  status.retrySeconds = retrySeconds;
  setStatus(status);
}

void MqttPublisher::onMessage(quint64 generation, const QByteArray& topic,
                              const QByteArray& payload, bool retained) {
  if (generation != generation_ || !settings_.allowControl) return;
  // A command kept by the broker from some earlier time is not a command now.
  if (retained) return;
  for (int line = 1; line <= 3; ++line) {
    // Only the three command topics count; a payload other than ON or OFF is ignored, as is any
    // other topic.
    if (topic != topics_.command(line)) continue;
    if (const std::optional<bool> on = SwitchPayload(payload)) Q_EMIT inputCommanded(line, *on);
    return;
  }
}

}  // namespace orvex
