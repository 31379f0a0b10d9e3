#pragma once

namespace orvex {

// The waits between attempts to reach a broker: 1 s, doubling with every
// failure up to 60 s, and 1 s again after a connection that was accepted.
class ReconnectBackoff {
 public:
  static constexpr int kFirstSeconds = 1;
  static constexpr int kLongestSeconds = 60;

  // The wait before the next attempt; each call doubles the following one.
  int next() {
    const int wait = next_;
    next_ = next_ * 2 > kLongestSeconds ? kLongestSeconds : next_ * 2;
    return wait;
  }
  void reset() { next_ = kFirstSeconds; }

 private:
  int next_ = kFirstSeconds;
};

}  // namespace orvex
