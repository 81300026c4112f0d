#pragma once
// A WebSocket client (ws:// and wss://) on its own io thread. Every notification (open,
// message, error, close, ping, pong) is called ON THAT THREAD: the owner moves what it needs
// to the main thread itself. send, ping and close may be called from any thread; writes leave
// one at a time, in the order given. The library code stays in the .cpp.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct WebSocketOptions {
  // Extra trusted certificates (a PEM bundle), on top of ca_path. Verification is never off.
  std::string ca_file;
  std::string ca_path = "/etc/ssl/certs";
  // Name resolution, TCP, TLS and the upgrade together; zero means none.
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(10)};
  // A link with no frames at all (pongs included) for this long is closed as abnormal (1006);
  // a ping goes out at half of it so that a quiet but healthy peer answers. Zero means none.
  std::chrono::milliseconds idle_timeout{std::chrono::seconds(30)};
  // How long ping() waits for its pong before reporting false.
  std::chrono::milliseconds pong_timeout{std::chrono::seconds(10)};
};

struct WebSocketHandlers {
  std::function<void()> on_open;
  std::function<void(const std::string& text)> on_message;
  std::function<void(const std::string& error)> on_error;
  // Once per connection attempt that got as far as starting, after open or after a failed one.
  std::function<void(int code, const std::string& reason)> on_close;
  // Pings the peer sent (already answered by the library).
  std::function<void(const std::string& payload)> on_ping;
  // The round trip of a ping() that got its pong: from the frame leaving to the pong read,
  // before done is called.
  std::function<void(std::chrono::microseconds round_trip)> on_round_trip;
};

class WebSocketClient {
 public:
  static constexpr int kNormalClosure = 1000;
  static constexpr int kProtocolError = 1002;
  // Never sent on the wire: the link ended without a close handshake (or never opened).
  static constexpr int kAbnormalClosure = 1006;

  enum class State { Closed, Connecting, Open, Closing };

  explicit WebSocketClient(WebSocketHandlers handlers, WebSocketOptions options = {});
  // Stops the io thread; no handler runs once this returns. Must not be called from a handler.
  ~WebSocketClient();
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;

  // Starts connecting without waiting. False (and nothing happens) while a connection is
  // still connecting, open or closing. A malformed address fails through on_error/on_close.
  bool connect(std::string url, std::vector<std::pair<std::string, std::string>> headers = {});
  // Queued; dropped when the connection is not open by the time it is written.
  void send(std::string text);
  // A ping frame; done (on the io thread) learns whether its pong came within pong_timeout.
  void ping(std::string payload = {}, std::function<void(bool pong)> done = {});
  // Starts the close handshake; on_close follows with the code the peer echoes. While still
  // connecting, the attempt is abandoned and closes as abnormal.
  void close(int code = kNormalClosure, std::string reason = {});

  State state() const;
  bool is_open() const { return state() == State::Open; }
  std::string url() const;

  // Defined beside the library code.
  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine
