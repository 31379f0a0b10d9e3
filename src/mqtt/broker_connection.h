#pragma once

#include "mqtt/mqtt_state.h"

#include <QByteArray>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace orvex {

// How to reach a broker and what to leave there.
struct BrokerOptions {
  std::string host;
  int port = 1883;
  // TLS with the system's trusted certificates; the host name must match.
  bool tls = false;
  std::string user;  // no login when empty
  std::string password;
  std::string clientId;
  // The last will: published by the broker, retained with QoS 1, when the
  // connection ends without a goodbye. None when the topic is empty.
  std::string willTopic;
  std::string willPayload;
  // Subscribed with QoS 1 on every connection. None: the client subscribes to nothing.
  std::vector<std::string> subscriptions;
  int keepAliveSeconds = 30;
  // How long an attempt may wait for the broker's answer before it counts as failed.
  int answerTimeoutSeconds = 20;
};

// What the connection reports, from its own thread. Implementations hand the
// news over to their own thread and return at once.
class BrokerListener {
 public:
  virtual ~BrokerListener() = default;
  // An attempt to reach the broker has begun.
  virtual void brokerConnecting() = 0;
  // The broker accepted the connection; the subscriptions are under way.
  virtual void brokerConnected() = 0;
  // The attempt failed or the connection ended, for `reason`; the next
  // attempt follows in `retrySeconds`.
  virtual void brokerFailed(const std::string& reason, int retrySeconds) = 0;
  // A message on a subscribed topic; `retained` when the broker kept it from before.
  virtual void brokerMessage(const std::string& topic, const QByteArray& payload,
                             bool retained) = 0;
};

// One client connection to an MQTT broker (libmosquitto), kept up by a thread of
// its own: it resolves the host, connects, runs the network loop and, after a
// failure or a lost connection, tries again with ReconnectBackoff's waits, until
// it is destroyed. Only that thread touches libmosquitto. Publishing puts a
// message in its outbox, which it sends within one turn of its loop (25 ms):
// no caller waits for the network, and none pays for waking that thread. A
// state is handed over as it is and written as text on that thread too.
class BrokerConnection {
 public:
  // Starts at once. Does not take ownership of `listener`, which is called from
  // the connection's thread until the destructor returns.
  BrokerConnection(BrokerOptions options, BrokerListener& listener);
  // Says goodbye to the broker when connected (so the last will is not
  // published), ends the thread and returns. A thread still waiting for a
  // host name lookup is left to end on its own, without reporting anything.
  ~BrokerConnection();

  BrokerConnection(const BrokerConnection&) = delete;
  BrokerConnection& operator=(const BrokerConnection&) = delete;

  // Any thread. Hands a message over for sending; false, dropping it, while the
  // broker has not accepted the connection. What is handed over when the
  // connection ends is dropped too.
  bool publish(const QByteArray& topic, const QByteArray& payload, int qos, bool retain);
  // The same for a state, QoS 0, not retained: the connection's thread writes
  // it as StateJson, so the caller only copies it (no allocation, no text).
  bool publishState(const QByteArray& topic, const DeviceState& state);
  bool connected() const;

  struct Worker;

 private:
  std::shared_ptr<Worker> worker_;
  std::thread thread_;
};

}  // namespace orvex
