#pragma once
// A loopback server for the transport tests: HTTP routes and WebSocket echo on one port
// (port 0, so runs never collide), plain or TLS. Blocking, one thread per connection.
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace test_support {

struct TlsFiles {
  std::string cert_chain;
  std::string key;
};

// HTTP routes:
//   /echo            any method: JSON {"method","target","body","headers"} (names lower-case)
//   /status/N        status N, body {"success":false,"message":"m","display":true}
//   /html500         500 with an HTML body
//   /redirect/N?URL  status N with "Location: URL" (URL as it stands, relative or absolute)
//   /delay/MS        answers "late" after MS milliseconds
//   /bytes/N         N bytes, byte i = i % 251
// WebSocket (any path but /silent): echoes text; "close:N" closes with code N; "drop" cuts the
// TCP connection without a close frame. /silent accepts and then never reads or answers.
class TestServer {
 public:
  explicit TestServer(std::optional<TlsFiles> tls = std::nullopt);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const;
  // Headers (lower-case names) of the latest WebSocket upgrade request.
  std::map<std::string, std::string> last_upgrade_headers() const;
  // TCP connections accepted so far (tells reused connections from new ones).
  int accepted() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace test_support
