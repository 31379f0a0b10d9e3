/*
 * Keeps the link state, the stale flag and the time of the last sign of life. Every event goes
 * through become(), which reports only real transitions as a Change, so callers can emit signals
 * on the returned value alone.
 */
#include "monitoring/stale_watch.h"

namespace orvex {

StaleWatch::Change StaleWatch::become(bool stale) {
  if (stale == stale_) return Change::None;
  stale_ = stale;
  return stale ? Change::BecameStale : Change::BecameFresh;
}

StaleWatch::Change StaleWatch::setStaleAfter(std::int64_t staleAfterMs, std::int64_t now) {
  staleAfterMs_ = staleAfterMs;
  // Zero or a negative time turns the marking off and clears any stale state.
  if (staleAfterMs_ <= 0) return become(false);
  return check(now);
}

StaleWatch::Change StaleWatch::linkUp(std::int64_t now) {
  up_ = true;
  lastSign_ = now;
  return become(false);
}

StaleWatch::Change StaleWatch::linkDown() {
  up_ = false;
  return become(false);
}

StaleWatch::Change StaleWatch::frameReceived(std::int64_t now) {
  lastSign_ = now;
  return become(false);
}

StaleWatch::Change StaleWatch::check(std::int64_t now) {
  if (!up_ || staleAfterMs_ <= 0) return become(false);
  // The comparison is strict: with a 3000 ms stale time and the last sign at 10000, 13000 is still
  // fresh and 13001 is stale.
  return become(now - lastSign_ > staleAfterMs_);
}

std::optional<std::int64_t> StaleWatch::silenceMs(std::int64_t now) const {
  if (!up_) return std::nullopt;
  return now - lastSign_;
}

std::optional<std::int64_t> StaleWatch::staleAt() const {
  if (!up_ || stale_ || staleAfterMs_ <= 0) return std::nullopt;
  // The +1 matches that strict comparison, so a check at this moment finds the data stale.
  return lastSign_ + staleAfterMs_ + 1;
}

QString NoDataText(std::int64_t silenceMs) {
  // Integer division rounds down for any silence that is not negative.
  return QStringLiteral("No data for %1 s").arg(silenceMs / 1000);
}

}  // namespace orvex
