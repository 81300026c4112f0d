#pragma once
// A one-thread loopback HTTP server whose answers a test chooses: the shapes the reference
// server never sends (an envelope without display, a body that is not JSON, a slow answer).
#include <atomic>
#include <cstddef>
#include <memory>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

struct FakeRequest {
  std::string method, target, body;
  std::map<std::string, std::string> headers;  // names in lower case
};

struct FakeReply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  // When set, the body is this text over and over, with no length declared, until the client
  // hangs up or streamBytes went out: a server that never ends its answer.
  std::string stream;
  std::size_t streamBytes = std::size_t{1} << 30;
  // How many bytes of the stream went out before the client hung up (written by the server).
  std::shared_ptr<std::atomic<std::size_t>> streamed;
};

class FakeHttp {
 public:
  using Handler = std::function<FakeReply(const FakeRequest&)>;
  explicit FakeHttp(Handler handler);
  ~FakeHttp();
  FakeHttp(const FakeHttp&) = delete;
  FakeHttp& operator=(const FakeHttp&) = delete;

  // "http://127.0.0.1:PORT/" (with the separator, as a base address).
  std::string base() const;
  std::vector<FakeRequest> requests() const;

 private:
  void run();
  void serve(int fd);

  Handler handler_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex lock_;
  std::vector<FakeRequest> requests_;
  std::thread thread_;
};

}  // namespace test_support
