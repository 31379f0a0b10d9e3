#include "broker_connection.h"

#include "mqtt/reconnect_backoff.h"

#include <mosquitto.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>

namespace orvex {
namespace {

using Clock = std::chrono::steady_clock;

// How long one turn of the network loop may wait for the socket. Messages
// handed over go out at the next turn, and a request to stop is seen by then.
constexpr int kLoopTurnMs = 25;
// How long the goodbye may take before the thread ends regardless.
constexpr auto kGoodbyeTime = std::chrono::seconds(2);
// How long the destructor waits for the thread before leaving it to end alone.
constexpr auto kStopWait = std::chrono::seconds(3);

void InitLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

std::string RefusalText(int code) {
  switch (code) {
    case 1:
      return "The broker refused the connection: it does not speak MQTT 3.1.1.";
    case 2:
      return "The broker refused the connection: it does not accept the client id.";
    case 3:
      return "The broker refused the connection: it is not available now.";
    case 4:
      return "The broker refused the login: wrong user name or password.";
    case 5:
      return "The broker refused the login: not authorised (check the user name and password).";
    default:
      return "The broker refused the connection (code " + std::to_string(code) + ").";
  }
}

struct Outgoing {
  QByteArray topic;
  QByteArray payload;  // ignored when there is a state
  int qos;
  bool retain;
  std::optional<DeviceState> state;  // written as StateJson when sent
};

}  // namespace

// Everything the connection's thread works with. Only that thread touches the
// libmosquitto client; other threads reach it through the outbox and atomics.
struct BrokerConnection::Worker {
  Worker(BrokerOptions opts, BrokerListener& l) : options(std::move(opts)), listener(&l) {}
  ~Worker() {
    if (mosq) mosquitto_destroy(mosq);
  }

  BrokerOptions options;
  mosquitto* mosq = nullptr;

  std::mutex listenerMutex;
  BrokerListener* listener;  // null once the owner has gone

  std::mutex stateMutex;
  std::condition_variable stateChanged;
  bool stopRequested = false;  // guarded by stateMutex
  bool finished = false;       // guarded by stateMutex
  std::atomic<bool> stopping{false};

  // True from the broker's acceptance until the connection ends.
  std::atomic<bool> connected{false};
  // Messages handed over by other threads, sent at the loop's next turn.
  std::mutex outboxMutex;
  std::vector<Outgoing> outbox;

  // The rest belongs to the connection's thread alone.
  std::vector<Outgoing> sending;
  std::string refusal;
  std::string lastLogError;
  bool acceptedThisAttempt = false;
  ReconnectBackoff backoff;
  // Messages given to libmosquitto and messages gone out (QoS 0 written,
  // QoS 1 acknowledged) on this connection.
  qint64 handedToClient = 0;
  qint64 sent = 0;

  template <typename Call>
  void report(Call call) {
    std::lock_guard lock(listenerMutex);
    if (listener) call(*listener);
  }

  void run();
  // A client with the options and this worker's callbacks, not connected.
  mosquitto* makeClient();
  void sendOutbox();
  void dropOutbox();
  std::string failureText(int rc, int error) const;
  // Waits up to `seconds` or until a stop is requested; true when stopping.
  bool waitOrStop(int seconds);
  void sayGoodbye();
};

std::string BrokerConnection::Worker::failureText(int rc, int error) const {
  switch (rc) {
    case MOSQ_ERR_ERRNO:
      return std::string("Could not reach the broker: ") + std::strerror(error) + ".";
    case MOSQ_ERR_EAI:
      return "The broker's host name \"" + options.host + "\" could not be resolved.";
    case MOSQ_ERR_TLS:
    case MOSQ_ERR_TLS_HANDSHAKE: {
      // OpenSSL's reason without its codes: "... SSL routines::certificate verify failed".
      const std::size_t codes = lastLogError.rfind("::");
      const std::string why =
          codes == std::string::npos ? lastLogError : lastLogError.substr(codes + 2);
      return "The TLS connection to the broker failed" + (why.empty() ? "." : ": " + why + ".");
    }
    default:
      return std::string("Could not reach the broker: ") + mosquitto_strerror(rc);
  }
}

bool BrokerConnection::Worker::waitOrStop(int seconds) {
  std::unique_lock lock(stateMutex);
  return stateChanged.wait_for(lock, std::chrono::seconds(seconds),
                               [this] { return stopRequested; });
}

void BrokerConnection::Worker::sendOutbox() {
  {
    // The two vectors trade places and keep their capacity, so handing over
    // does not allocate once they have grown.
    std::lock_guard lock(outboxMutex);
    if (outbox.empty()) return;
    sending.swap(outbox);
  }
  for (const Outgoing& message : sending) {
    const QByteArray payload = message.state ? StateJson(*message.state) : message.payload;
    if (mosquitto_publish(mosq, nullptr, message.topic.constData(),
                          static_cast<int>(payload.size()), payload.constData(), message.qos,
                          message.retain) == MOSQ_ERR_SUCCESS) {
      ++handedToClient;
    }
  }
  sending.clear();
}

void BrokerConnection::Worker::dropOutbox() {
  std::lock_guard lock(outboxMutex);
  outbox.clear();
}

void BrokerConnection::Worker::run() {
  while (!stopping) {
    refusal.clear();
    lastLogError.clear();
    acceptedThisAttempt = false;
    handedToClient = 0;
    sent = 0;
    report([](BrokerListener& l) { l.brokerConnecting(); });

    // Every attempt starts with a new client (after a failed TLS handshake
    // libmosquitto refuses to connect the old one again). The host name is
    // resolved here, on this thread; the TCP connection completes inside the
    // loop below.
    if (mosq) mosquitto_destroy(mosq);
    mosq = makeClient();
    errno = 0;
    int rc =
        mosquitto_connect_async(mosq, options.host.c_str(), options.port, options.keepAliveSeconds);
    int error = errno;

    std::string reason;
    if (rc != MOSQ_ERR_SUCCESS) {
      reason = failureText(rc, error);
    } else {
      const auto deadline = Clock::now() + std::chrono::seconds(options.answerTimeoutSeconds);
      while (!stopping) {
        sendOutbox();
        errno = 0;
        rc = mosquitto_loop(mosq, kLoopTurnMs, 1);
        error = errno;
        if (rc != MOSQ_ERR_SUCCESS) {
          if (!refusal.empty()) {
            reason = refusal;
          } else if (acceptedThisAttempt) {
            reason = "The connection to the broker was lost.";
          } else {
            reason = failureText(rc, error);
          }
          break;
        }
        if (!acceptedThisAttempt && Clock::now() > deadline) {
          reason = "The broker did not answer within " +
                   std::to_string(options.answerTimeoutSeconds) + " s.";
          break;
        }
      }
    }
    if (stopping) break;
    // What could not be sent is dropped: the next connection starts afresh.
    connected = false;
    dropOutbox();
    const int wait = backoff.next();
    report([&](BrokerListener& l) { l.brokerFailed(reason, wait); });
    if (waitOrStop(wait)) break;
  }
  sayGoodbye();
  std::lock_guard lock(stateMutex);
  finished = true;
  stateChanged.notify_all();
}

void BrokerConnection::Worker::sayGoodbye() {
  if (!connected.exchange(false)) return;
  const auto deadline = Clock::now() + kGoodbyeTime;
  // First everything handed over goes out and is acknowledged: libmosquitto
  // takes an acknowledgement that arrives after its goodbye for a protocol
  // error and drops the connection before the goodbye is written.
  sendOutbox();
  while (sent < handedToClient && Clock::now() < deadline &&
         mosquitto_loop(mosq, kLoopTurnMs, 1) == MOSQ_ERR_SUCCESS) {
  }
  if (mosquitto_disconnect(mosq) != MOSQ_ERR_SUCCESS) return;
  while (Clock::now() < deadline && mosquitto_loop(mosq, kLoopTurnMs, 1) == MOSQ_ERR_SUCCESS) {
  }
}

mosquitto* BrokerConnection::Worker::makeClient() {
  mosquitto* client =
      mosquitto_new(options.clientId.empty() ? nullptr : options.clientId.c_str(), true, this);
  if (!options.user.empty()) {
    mosquitto_username_pw_set(client, options.user.c_str(), options.password.c_str());
  }
  if (!options.willTopic.empty()) {
    mosquitto_will_set(client, options.willTopic.c_str(),
                       static_cast<int>(options.willPayload.size()), options.willPayload.data(), 1,
                       true);
  }
  if (options.tls) mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1);

  mosquitto_connect_callback_set(client, [](mosquitto* mosq, void* data, int code) {
    auto& self = *static_cast<Worker*>(data);
    if (code != 0) {
      self.refusal = RefusalText(code);
      return;
    }
    self.acceptedThisAttempt = true;
    self.backoff.reset();
    for (const std::string& topic : self.options.subscriptions) {
      mosquitto_subscribe(mosq, nullptr, topic.c_str(), 1);
    }
    // A message handed over just as the last connection ended is not for this one.
    self.dropOutbox();
    self.connected = true;
    self.report([](BrokerListener& l) { l.brokerConnected(); });
  });
  mosquitto_disconnect_callback_set(
      client, [](mosquitto*, void* data, int) { static_cast<Worker*>(data)->connected = false; });
  mosquitto_message_callback_set(
      client, [](mosquitto*, void* data, const mosquitto_message* message) {
        auto& self = *static_cast<Worker*>(data);
        const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
        const std::string topic = message->topic;
        self.report([&](BrokerListener& l) { l.brokerMessage(topic, payload, message->retain); });
      });
  mosquitto_publish_callback_set(
      client, [](mosquitto*, void* data, int) { ++static_cast<Worker*>(data)->sent; });
  mosquitto_log_callback_set(client, [](mosquitto*, void* data, int level, const char* text) {
    if (level == MOSQ_LOG_ERR) static_cast<Worker*>(data)->lastLogError = text;
  });
  return client;
}

BrokerConnection::BrokerConnection(BrokerOptions options, BrokerListener& listener)
    : worker_(std::make_shared<Worker>(std::move(options), listener)) {
  InitLibraryOnce();
  thread_ = std::thread([worker = worker_] { worker->run(); });
}

BrokerConnection::~BrokerConnection() {
  Worker& w = *worker_;
  {
    std::lock_guard lock(w.listenerMutex);
    w.listener = nullptr;
  }
  w.stopping = true;
  std::unique_lock lock(w.stateMutex);
  w.stopRequested = true;
  w.stateChanged.notify_all();
  if (w.stateChanged.wait_for(lock, kStopWait, [&w] { return w.finished; })) {
    lock.unlock();
    thread_.join();
  } else {
    // Stuck in a host name lookup: the thread keeps the worker alive and ends
    // when the lookup returns.
    lock.unlock();
    thread_.detach();
  }
}

bool BrokerConnection::publish(const QByteArray& topic, const QByteArray& payload, int qos,
                               bool retain) {
  if (!worker_->connected) return false;
  std::lock_guard lock(worker_->outboxMutex);
  worker_->outbox.push_back({topic, payload, qos, retain, std::nullopt});
  return true;
}

bool BrokerConnection::publishState(const QByteArray& topic, const DeviceState& state) {
  if (!worker_->connected) return false;
  std::lock_guard lock(worker_->outboxMutex);
  worker_->outbox.push_back({topic, {}, 0, false, state});
  return true;
}

bool BrokerConnection::connected() const { return worker_->connected; }

}  // namespace orvex
