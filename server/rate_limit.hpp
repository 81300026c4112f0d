#pragma once
// Calls per member as a bucket of tokens: `burst` at most, refilled at a steady rate on the
// server's clock. Buckets that are full again are forgotten, so the map stays small.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <unordered_map>

namespace varnelo::server {

class RateLimit {
public:
  // A rate or burst of 0 (or less) lets everything through.
  RateLimit(double per_second, int burst) : per_ms_(per_second / 1000.0), burst_(burst) {}

  // 0 when the call may go ahead (and is counted); otherwise the milliseconds until one may.
  std::int64_t take(std::uint64_t member, std::int64_t now_ms) {
    if (per_ms_ <= 0 || burst_ <= 0) return 0;
    std::lock_guard lock(mu_);
    if (buckets_.size() > 4096) forget_full(now_ms);
    auto [it, fresh] = buckets_.try_emplace(member, Bucket{static_cast<double>(burst_), now_ms});
    Bucket& b = it->second;
    if (!fresh) refill(b, now_ms);
    if (b.tokens >= 1.0) {
      b.tokens -= 1.0;
      return 0;
    }
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil((1.0 - b.tokens) / per_ms_)));
  }

private:
  struct Bucket {
    double tokens;
    std::int64_t at_ms;
  };
  void refill(Bucket& b, std::int64_t now_ms) const {
    // A clock set back refills nothing rather than taking tokens away.
    if (now_ms > b.at_ms) b.tokens = std::min<double>(burst_, b.tokens + static_cast<double>(now_ms - b.at_ms) * per_ms_);
    b.at_ms = now_ms;
  }
  void forget_full(std::int64_t now_ms) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      refill(it->second, now_ms);
      it = it->second.tokens >= burst_ ? buckets_.erase(it) : std::next(it);
    }
  }

  double per_ms_;
  int burst_;
  std::mutex mu_;
  std::unordered_map<std::uint64_t, Bucket> buckets_;
};

}  // namespace varnelo::server
