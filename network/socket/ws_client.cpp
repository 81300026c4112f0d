/*
 * Forwards each call to the transport client it owns, using the address fixed at construction, so
 * a new address needs a new object.
 */
#include "network/socket/ws_client.hpp"

#include "engine/console.hpp"

namespace Varnelo::Network {

WsClient::WsClient(std::string url, engine::WebSocketHandlers handlers, engine::WebSocketOptions options)
    : _url(std::move(url)), _ws(std::make_unique<engine::WebSocketClient>(std::move(handlers), std::move(options))) {}

WsClient::~WsClient() = default;

bool WsClient::Connect(Headers headers) { return _ws->connect(_url, std::move(headers)); }

void WsClient::Disconnect() {
  if (IsAlive()) _ws->close(engine::WebSocketClient::kNormalClosure);
}

void WsClient::Send(std::string text) { _ws->send(std::move(text)); }

void WsClient::Ping(std::string message, std::function<void(bool)> done) {
  // Read before the message is moved into the call below; the callback could no longer tell
  // whether it was empty.
  const bool empty = message.empty();
  _ws->ping(std::move(message), [empty, done = std::move(done)](bool pong) {
    if (pong && empty) engine::Console::log("Pinged");
    if (done) done(pong);
  });
}

}  // namespace Varnelo::Network
