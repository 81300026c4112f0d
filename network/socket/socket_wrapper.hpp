#pragma once
// The client's one WebSocket session with the game server. It connects when it starts, pings
// after 15 s without an exchange, reconnects after abnormal closes and whenever the link is
// found dead, sends what components hand to SendEvent, and raises every server message on the
// hub on the main thread.
//
// The transport's handlers run on its own thread; there they only set the attempt flag, log,
// attach or detach the sender and queue work through the Dispatcher. Everything else (sending,
// the ping check, Connect and the connection task) runs on the main thread.
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "engine/net/websocket_client.hpp"
#include "engine/singleton.hpp"
#include "core/records/socket_events.hpp"
#include "network/socket/ws_client.hpp"
#include "core/event.hpp"

namespace Varnelo::Network {

class SocketWrapper : public engine::SceneSingleton<SocketWrapper> {
 public:
  // The sender every component uses, from the main thread. While the connection is open it
  // holds Send; otherwise a message handed to it is dropped without a word.
  static inline Utils::Event<const SocketMessageEvent&> SendEvent;

  // Replaced by their translations once the tables are loaded.
  static inline std::string LoadingMessage = "Loading Battle Royale";
  static inline std::string ConnectingMessage = "Connecting to Battle Royale!";
  static inline std::string ReconnectingMessage = "Reconnecting to Battle Royale!";

  // The transport's settings for sessions started from now on. The idle time-out is what finds
  // a link that went silent: the transport pings at half of it and, with no frame at all for the
  // whole of it, closes as abnormal (1006), which the reconnection below takes over.
  static engine::WebSocketOptions& TransportOptions();

  static constexpr double kTimeBetweenPings = 15;
  // While open, a small ping this often measures the round trip for the server clock; it is
  // not an exchange, so the silence rule above still finds a dead link.
  static constexpr double kTimeBetweenRoundTrips = 1;
  static constexpr double kReconnectDelay = 1;

  // Starts a connection attempt unless one is under way.
  void Connect();
  // Closes the connection normally; the next ping check reconnects while the session lives.
  void Disconnect();
  // What SendEvent calls while open.
  void Send(const SocketMessageEvent& message);

  bool HasClient() const { return _wsClient != nullptr; }
  bool IsConnected() const { return _wsClient && _wsClient->IsAlive(); }
  bool IsAttemptingConnection() const { return _shared->attempting.load(); }
  WsClient* Client() { return _wsClient.get(); }
  // For the connection overlay: "open", "connecting", "closing" or "closed", and the
  // reconnections after abnormal closes since the start.
  std::string StateName() const;
  int Reconnections() const { return _reconnections; }

  float _timeBetweenPings = static_cast<float>(kTimeBetweenPings);

 protected:
  void singleton_awake() override;
  void start() override;
  void update() override;
  void singleton_destroy() override;

 private:
  // What the transport's thread may touch: it outlives the component until the transport is gone.
  struct Shared {
    std::atomic<bool> attempting{false};
    // Set and cleared on the main thread only; actions queued by the transport's thread check it
    // there before they touch the component.
    SocketWrapper* owner = nullptr;
    std::string url;
    std::mutex senderLock;
    Utils::Subscription sender;
    // The clock exchange on this connection: asked once, and then again only while answered,
    // so a server that does not know it hears of it once.
    std::atomic<int> exchangesAsked{0};
    std::atomic<bool> exchangeAnswered{false};
  };

  engine::Task ConnectionTask();
  engine::Task ConnectLater(double delay, bool reconnecting);
  void SendPing();
  void MeasureRoundTrip();
  void AttemptReconnection();
  // A client for the address of the current identity, made anew when the address changed.
  void EnsureClient();
  double Now() const;

  // Handlers, on the transport's thread.
  static void OnOpen(const std::shared_ptr<Shared>& shared);
  static void OnMessage(const std::shared_ptr<Shared>& shared, const std::string& text);
  // The server's answer to a clock exchange, taken on the transport's thread as it arrives;
  // false when the message is another.
  static bool TakeExchange(const std::shared_ptr<Shared>& shared, const std::string& text,
                           std::chrono::steady_clock::time_point arrived);
  static void OnError(const std::shared_ptr<Shared>& shared, const std::string& error);
  static void OnClose(const std::shared_ptr<Shared>& shared, int code, const std::string& reason);

  std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
  std::unique_ptr<WsClient> _wsClient;
  engine::TaskHandle _connectionTaskHandle;
  engine::TaskHandle _connectLaterHandle;
  double _timeAtLastExchange = std::numeric_limits<double>::lowest();
  double _timeAtLastRoundTrip = std::numeric_limits<double>::lowest();
  int _reconnections = 0;
};

}  // namespace Varnelo::Network
