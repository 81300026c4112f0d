#pragma once
// Shared by the transport tests: bounded real waits (network I/O is the one place a test must
// wait for real), a local certificate authority made with the openssl command line, and a
// port that refuses connections.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/headless.hpp"
#include "support/step_until.hpp"

namespace test_support {

// Notes kept by handlers on another thread, waited for under a real bound.
class Waiter {
 public:
  template <class Fn>
  void update(Fn&& change) {
    {
      std::lock_guard guard(lock_);
      change();
    }
    cv_.notify_all();
  }
  template <class Pred>
  bool wait(Pred&& pred, double real_seconds = 5) {
    std::unique_lock guard(lock_);
    return cv_.wait_for(guard, std::chrono::duration<double>(real_seconds), pred);
  }
  std::mutex& lock() { return lock_; }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
};

// Made once per test program in a fresh temporary folder, removed at exit. All server
// certificates share one key; "good" and "expired" name localhost and 127.0.0.1,
// "wrong_host" names another host, "self_signed" has no authority behind it.
struct Certs {
  std::string dir;
  std::string ca;
  // A hashed certificate folder holding only the local CA, as the system's folder is laid out.
  std::string ca_folder;
  std::string key;
  std::string good, wrong_host, expired, self_signed;
  static const Certs& get();
};

// A loopback port on which nothing listens.
int closed_port();

}  // namespace test_support
