#pragma once

#include "core/channels.h"
#include "device/measurement_frame.h"
#include "mqtt/mqtt_discovery.h"
#include "mqtt/mqtt_settings.h"
#include "mqtt/mqtt_state.h"
#include "mqtt/mqtt_topics.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace orvex {

class BrokerConnection;

// Where the publisher stands with its broker.
enum class MqttState {
  Off,         // not enabled, or the settings cannot be used (see error)
  Connecting,  // an attempt is under way
  Connected,   // the broker accepted the connection
  Waiting,     // the last attempt failed; the next follows after retrySeconds
};

struct MqttStatus {
  MqttState state = MqttState::Off;
  QString broker;  // "host:port"
  // Why the last attempt failed or the connection ended; kept while the next
  // attempt runs, cleared by a connection.
  QString error;
  int retrySeconds = 0;

  bool operator==(const MqttStatus&) const = default;
};

// The status in one line for the user: "Connected to broker.lan:1883",
// "Not connected: <error> Next attempt in 8 s.", "Off".
QString MqttStatusText(const MqttStatus& status);

// Publishes the device's readings to an MQTT broker and announces them to Home
// Assistant; with control allowed, takes commands for the digital inputs.
//
// Fed by the program with what it knows (the device's address, the channels'
// names and enable flags, the inputs' names and states, the link and stale
// states, every frame), it keeps the broker up to date:
//  - the state topic gets one JSON object (StateJson) at most every "Publish
//    every" seconds, the newest values winning; 0 sends one per frame;
//  - the availability topic holds "online" while the link to the device is up
//    and its data fresh, "offline" otherwise; "offline" is also the last will;
//  - discovery configs are retained; what changes is published again, what is
//    no longer announced is removed with an empty retained message;
//  - while the broker is not reached, nothing is queued: frames only update
//    the newest values, and a new connection gets the availability, every
//    config and the newest state again.
// Nothing here blocks: the broker is reached on the connection's own thread.
// GUI thread only.
class MqttPublisher : public QObject {
  Q_OBJECT

 public:
  struct Tuning {
    // How long an attempt may wait for the broker's answer.
    int answerTimeoutSeconds = 20;
  };

  explicit MqttPublisher(QObject* parent = nullptr);
  MqttPublisher(Tuning tuning, QObject* parent = nullptr);
  // Marks the device "offline" and says goodbye to the broker.
  ~MqttPublisher() override;

  // Connects, reconnects with the new settings or disconnects as they ask.
  // While connected, what the change removes (a topic prefix, a switch that
  // became a sensor) is cleared from the broker first.
  void applySettings(const MqttSettings& settings);
  const MqttSettings& settings() const { return settings_; }
  const MqttStatus& status() const { return status_; }

  // The device's address as the user typed it; names its topics and ids.
  void setDeviceAddress(const QString& address);
  void setChannelName(ChannelId channel, const QString& name);
  // A channel switched off is published as null and announced unavailable.
  void setChannelEnabled(ChannelId channel, bool enabled);
  // Digital input `line` (1 to 3).
  void setInputName(int line, const QString& name);
  void setInputState(int line, bool on);
  // Whether the link to the device is up.
  void setDeviceOnline(bool online);
  void setStale(bool stale);
  // One whole frame as the session announces it: its enable flags, its receive
  // time and the value of every channel it refreshed.
  void publishReadings(const FrameReadings& frame);
  // The same from its parts: the time it was received (UTC, ms since the
  // epoch) and the value of every channel it refreshed.
  void publishFrame(qint64 receivedUtcMs, const ChannelMap<std::optional<float>>& refreshed);

  // What has been handed to the broker and what was dropped, since start.
  qint64 publishedStates() const { return publishedStates_; }
  qint64 droppedStates() const { return droppedStates_; }
  const MqttTopics& topics() const { return topics_; }

 Q_SIGNALS:
  void statusChanged(const orvex::MqttStatus& status);
  // A command for digital input `line` (1 to 3) from the broker; only while
  // control is allowed.
  void inputCommanded(int line, bool on);

 private:
  class Relay;

  bool usable() const;
  bool connected() const;
  void restartConnection();
  void stopConnection();
  void setStatus(MqttStatus status);
  DiscoveryInput discoveryInput() const;
  // Publishes what moves the broker from what it was told to `plan`.
  void publishDiscoveryChanges(bool everything);
  void publishAvailability(bool force);
  bool online() const { return deviceOnline_ && !stale_; }
  void requestState();
  void publishStateNow();
  void publishRetained(const QByteArray& topic, const QByteArray& payload);

  void onConnecting(quint64 generation);
  void onConnected(quint64 generation);
  void onFailed(quint64 generation, const QString& reason, int retrySeconds);
  void onMessage(quint64 generation, const QByteArray& topic, const QByteArray& payload,
                 bool retained);

  Tuning tuning_;
  MqttSettings settings_;
  MqttStatus status_;
  QString address_;
  MqttTopics topics_;
  QString clientId_;

  ChannelMap<QString> channelNames_;
  ChannelMap<bool> channelEnabled_;
  std::array<QString, 3> inputNames_;
  bool deviceOnline_ = false;
  bool stale_ = false;
  DeviceState latest_;

  // What the broker was last told: the retained discovery messages and the
  // availability topic with its payload.
  std::vector<RetainedMessage> announced_;
  QByteArray announcedAvailabilityTopic_;
  QByteArray announcedAvailability_;

  QElapsedTimer sinceLastState_;
  QTimer stateTimer_;
  qint64 publishedStates_ = 0;
  qint64 droppedStates_ = 0;

  quint64 generation_ = 0;
  // Declared in this order: the connection goes before the relay it calls.
  std::unique_ptr<Relay> relay_;
  std::unique_ptr<BrokerConnection> connection_;
};

}  // namespace orvex
