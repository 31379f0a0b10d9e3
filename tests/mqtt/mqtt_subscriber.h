#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTest>

#include <mosquitto.h>

#include <mutex>
#include <optional>
#include <string>

namespace orvex::test {

// A client of the test's own that subscribes to a topic filter on the broker
// and records every message it gets, retained ones included. Reconnects and
// subscribes again by itself when the broker comes back.
class MqttSubscriber {
 public:
  struct Message {
    QByteArray topic;
    QByteArray payload;
    bool retained;
  };

  MqttSubscriber(quint16 port, const QByteArray& filter, const char* user = nullptr,
                 const char* password = nullptr)
      : filter_(filter) {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(nullptr, true, this);
    if (user) mosquitto_username_pw_set(mosq_, user, password);
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
      auto& s = *static_cast<MqttSubscriber*>(self);
      if (rc == 0) mosquitto_subscribe(m, &s.subscribeId_, s.filter_.constData(), 1);
    });
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
      auto& s = *static_cast<MqttSubscriber*>(self);
      std::lock_guard lock(s.mutex_);
      ++s.subscriptions_;
    });
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto& s = *static_cast<MqttSubscriber*>(self);
      std::lock_guard lock(s.mutex_);
      s.messages_.append({QByteArray(m->topic),
                          QByteArray(static_cast<const char*>(m->payload), m->payloadlen),
                          m->retain});
    });
    mosquitto_connect_async(mosq_, "127.0.0.1", port, 30);
    mosquitto_loop_start(mosq_);
  }
  ~MqttSubscriber() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
  }
  MqttSubscriber(const MqttSubscriber&) = delete;
  MqttSubscriber& operator=(const MqttSubscriber&) = delete;

  // True once the broker confirmed `count` subscriptions (one per connection).
  bool waitSubscribed(int count = 1, int timeoutMs = 10000) {
    return QTest::qWaitFor([&] { return subscriptions() >= count; }, timeoutMs);
  }
  int subscriptions() {
    std::lock_guard lock(mutex_);
    return subscriptions_;
  }

  QList<Message> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  QList<QByteArray> payloads(const QByteArray& topic) {
    QList<QByteArray> result;
    for (const Message& m : messages()) {
      if (m.topic == topic) result.append(m.payload);
    }
    return result;
  }
  std::optional<QByteArray> last(const QByteArray& topic) {
    const QList<QByteArray> all = payloads(topic);
    if (all.isEmpty()) return std::nullopt;
    return all.last();
  }
  void clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }

  // Waits until the newest message on `topic` is `payload`.
  bool waitForLast(const QByteArray& topic, const QByteArray& payload, int timeoutMs = 10000) {
    return QTest::qWaitFor([&] { return last(topic) == payload; }, timeoutMs);
  }
  // Waits until `topic` has had `count` messages.
  bool waitForCount(const QByteArray& topic, int count, int timeoutMs = 10000) {
    return QTest::qWaitFor([&] { return payloads(topic).size() >= count; }, timeoutMs);
  }

  // Publishes as any other client of the broker would.
  void publish(const QByteArray& topic, const QByteArray& payload, bool retain = false) {
    mosquitto_publish(mosq_, nullptr, topic.constData(), static_cast<int>(payload.size()),
                      payload.constData(), 1, retain);
  }

 private:
  QByteArray filter_;
  mosquitto* mosq_ = nullptr;
  int subscribeId_ = 0;
  std::mutex mutex_;
  int subscriptions_ = 0;
  QList<Message> messages_;
};

}  // namespace orvex::test
