#pragma once
// A loopback TCP relay between the client and a server, so a test can break the links in the
// ways networks do while the server keeps running: cut them (no close frame: the client sees an
// abnormal close) or freeze them (bytes stop flowing both ways, the sockets stay up: a silent
// link). Connections made after a freeze flow normally. Each direction may also be slowed by a
// delay with jitter, as a long link would be; bytes keep their order, as TCP keeps it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace test_support {

class TcpRelay {
 public:
  // Each chunk read waits base plus a uniform draw in [-jitter, +jitter] (never below zero, and
  // never before the chunk ahead of it) before it is passed on.
  struct Delay {
    std::chrono::microseconds base{0};
    std::chrono::microseconds jitter{0};
  };

  // Listens on listen_port (0: a free one) and relays each connection to target_port.
  explicit TcpRelay(int target_port, int listen_port = 0);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  int port() const { return port_; }
  int accepted() const { return accepted_.load(); }
  void cut_all();
  void freeze_all();
  // Applies to what is read from now on, on every link.
  void set_delay(Delay to_server, Delay to_client);

 private:
  struct Link {
    int client = -1;
    int server = -1;
    std::atomic<bool> frozen{false};
    std::atomic<bool> done{false};
    std::thread pump;
  };
  void accept_loop();
  void pump(Link& link, unsigned seed);

  int target_port_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  // Microseconds: to the server base and jitter, to the client base and jitter.
  std::atomic<std::int64_t> delay_[4] = {0, 0, 0, 0};
  std::mutex lock_;
  std::vector<std::unique_ptr<Link>> links_;
  std::thread acceptor_;
};

}  // namespace test_support
