#pragma once
// The game's owner of one WebSocket client for one address. It adds nothing to the transport
// but the game's vocabulary: IsAlive, a normal close, and a ping whose pong is noted.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/websocket_client.hpp"

namespace Varnelo::Network {

class WsClient {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  // The handlers run on the transport's own thread.
  WsClient(std::string url, engine::WebSocketHandlers handlers, engine::WebSocketOptions options = {});
  // Joins the transport's thread: never destroy one from inside its handlers.
  ~WsClient();
  WsClient(const WsClient&) = delete;
  WsClient& operator=(const WsClient&) = delete;

  engine::WebSocketClient& WS() { return *_ws; }
  const std::string& Url() const { return _url; }
  // The client exists and its connection is open.
  bool IsAlive() const { return _ws && _ws->is_open(); }
  // Starts connecting without waiting; the headers go with the upgrade request. False while a
  // previous connection is still connecting, open or closing.
  bool Connect(Headers headers = {});
  // A normal close (1000), only when open.
  void Disconnect();
  void Send(std::string text);
  // A ping frame; an empty one that gets its pong writes "Pinged" to the console. done, when
  // given, learns on the transport's thread whether the pong came.
  void Ping(std::string message = {}, std::function<void(bool)> done = {});

 private:
  std::string _url;
  std::unique_ptr<engine::WebSocketClient> _ws;
};

}  // namespace Varnelo::Network
