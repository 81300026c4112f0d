#pragma once
// Where the logger hands its lines to monitoring. Log calls come from the main thread and from
// the socket's threads, so the logger's reused payload map and monitoring's record store are
// both guarded by this one lock. Monitoring takes it in its own Record too, which the logger
// reaches while holding it, hence recursive.
#include <mutex>

namespace Varnelo::Network {

struct MonitoringHandOff {
  static std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
  }
};

}  // namespace Varnelo::Network
