#include "broker_connection.h"

#include "mqtt/reconnect_backoff.h"

#include <mosquitto.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace orvex {
namespace {

using Clock = std::chrono::steady_clock;

// How long one turn of the network loop may wait for the socket, so that a
// request to stop is seen soon.
constexpr int kLoopTurnMs = 100;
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

}  // namespace

struct BrokerConnection::Worker {
  explicit Worker(BrokerOptions opts, BrokerListener& l) : options(std::move(opts)), listener(&l) {}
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

  std::atomic<bool> connected{false};
  // Held while `mosq` is replaced for a new attempt; publish() does not wait
  // for it, it drops the message.
  std::mutex restartMutex;
  // Messages handed over and messages gone out (QoS 0 written, QoS 1 acknowledged).
  std::atomic<qint64> handedOver{0};
  std::atomic<qint64> sent{0};
  // Set by the callbacks, read by the loop; both run on the worker's thread.
  std::string refusal;
  std::string lastLogError;
  bool acceptedThisAttempt = false;
  ReconnectBackoff backoff;

  template <typename Call>
  void report(Call call) {
    std::lock_guard lock(listenerMutex);
    if (listener) call(*listener);
  }

  void run();
  // A client with the options and this worker's callbacks, not connected.
  mosquitto* makeClient();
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

void BrokerConnection::Worker::run() {
  while (!stopping) {
    refusal.clear();
    lastLogError.clear();
    acceptedThisAttempt = false;
    report([](BrokerListener& l) { l.brokerConnecting(); });

    // Every attempt starts with a new client (after a failed TLS handshake
    // libmosquitto refuses to connect the old one again). The host name is
    // resolved here, on this thread; the TCP connection completes inside the
    // loop below.
    int rc = MOSQ_ERR_SUCCESS;
    int error = 0;
    {
      std::lock_guard lock(restartMutex);
      if (mosq) mosquitto_destroy(mosq);
      mosq = makeClient();
      errno = 0;
      rc = mosquitto_connect_async(mosq, options.host.c_str(), options.port,
                                   options.keepAliveSeconds);
      error = errno;
    }

    std::string reason;
    if (rc != MOSQ_ERR_SUCCESS) {
      reason = failureText(rc, error);
    } else {
      const auto deadline = Clock::now() + std::chrono::seconds(options.answerTimeoutSeconds);
      while (!stopping) {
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
    connected = false;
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
  while (sent < handedOver && Clock::now() < deadline &&
         mosquitto_loop(mosq, kLoopTurnMs, 1) == MOSQ_ERR_SUCCESS) {
  }
  if (mosquitto_disconnect(mosq) != MOSQ_ERR_SUCCESS) return;
  while (Clock::now() < deadline && mosquitto_loop(mosq, kLoopTurnMs, 1) == MOSQ_ERR_SUCCESS) {
  }
}

mosquitto* BrokerConnection::Worker::makeClient() {
  mosquitto* client =
      mosquitto_new(options.clientId.empty() ? nullptr : options.clientId.c_str(), true, this);
  // This program runs the network loop on a thread of its own: publishing from
  // another thread then only queues the message and wakes that thread.
  mosquitto_threaded_set(client, true);
  if (!options.user.empty()) {
    mosquitto_username_pw_set(client, options.user.c_str(), options.password.c_str());
  }
  if (!options.willTopic.empty()) {
    mosquitto_will_set(client, options.willTopic.c_str(),
                       static_cast<int>(options.willPayload.size()), options.willPayload.data(), 1,
                       true);
  }
  if (options.tls) {
    mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
  }

  mosquitto_connect_callback_set(client, [](mosquitto* mosq, void* data, int code) {
    auto& self = *static_cast<Worker*>(data);
    if (code != 0) {
      self.refusal = RefusalText(code);
      return;
    }
    self.acceptedThisAttempt = true;
    self.backoff.reset();
    // What a lost connection left unsent is gone with it.
    self.sent = self.handedOver.load();
    for (const std::string& topic : self.options.subscriptions) {
      mosquitto_subscribe(mosq, nullptr, topic.c_str(), 1);
    }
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
  const std::unique_lock lock(worker_->restartMutex, std::try_to_lock);
  if (!lock.owns_lock() || !worker_->connected) return false;
  if (mosquitto_publish(worker_->mosq, nullptr, topic.constData(), static_cast<int>(payload.size()),
                        payload.constData(), qos, retain) != MOSQ_ERR_SUCCESS) {
    return false;
  }
  ++worker_->handedOver;
  return true;
}

bool BrokerConnection::connected() const { return worker_->connected; }

}  // namespace orvex
