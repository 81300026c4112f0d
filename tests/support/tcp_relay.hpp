#pragma once
// A loopback TCP relay between the client and a server, so a test can break the links in the
// ways networks do while the server keeps running: cut them (no close frame: the client sees an
// abnormal close) or freeze them (bytes stop flowing both ways, the sockets stay up: a silent
// link). Connections made after a freeze flow normally.
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace test_support {

class TcpRelay {
 public:
  explicit TcpRelay(int target_port);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  int port() const { return port_; }
  int accepted() const { return accepted_.load(); }
  void cut_all();
  void freeze_all();

 private:
  struct Link {
    int client = -1;
    int server = -1;
    std::atomic<bool> frozen{false};
    std::atomic<bool> done{false};
    std::thread pump;
  };
  void accept_loop();
  static void pump(Link& link);

  int target_port_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::mutex lock_;
  std::vector<std::unique_ptr<Link>> links_;
  std::thread acceptor_;
};

}  // namespace test_support
