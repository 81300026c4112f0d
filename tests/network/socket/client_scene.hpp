#pragma once
// A headless client scene with what the WebSocket session needs around it (hub, global state,
// loading indicator, connection handler), and notes of what reached the hub, what components
// handed to the sender and what was logged. Network I/O is waited for in real time; everything
// the client times itself runs on the manual clock.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/headless.hpp"
#include "support/step_until.hpp"
#include "core/records/socket_events.hpp"
#include "network/socket/socket_wrapper.hpp"
#include "core/event.hpp"
#include "support/server_process.hpp"
#include "support/state_scopes.hpp"
#include "core/ui/loading_indicator.hpp"

namespace test_support {

using Varnelo::Network::SocketEvents;
using Varnelo::Network::SocketMessageEvent;
using Varnelo::Network::SocketWrapper;

struct Received {
  SocketEvents kind;
  std::string data;
  std::thread::id thread;
  std::uint64_t frame;
};

class ClientScene {
 public:
  // session: the session record as JSON; user_values_ready: whether start-up has accepted it.
  explicit ClientScene(const std::string& session, std::string scene = "Lobby", bool user_values_ready = true);
  ~ClientScene();
  ClientScene(const ClientScene&) = delete;
  ClientScene& operator=(const ClientScene&) = delete;

  engine::Headless h;

  SocketWrapper& socket() const;
  Varnelo::Utils::LoadingIndicatorLogo& indicator() const;
  // The text the indicator shows now.
  std::string indicator_text() const;
  void set_user_values_ready(bool ready);

  // Frames (manual clock) until the condition holds, within a real bound.
  template <class Fn>
  bool step_until(Fn&& condition, double real_seconds = 10) {
    return test_support::step_until(h, condition, real_seconds);
  }
  bool connected() const { return socket().IsConnected(); }

  std::vector<Received> received;  // main thread
  int opens = 0;                   // OnSocketConnectionOpen raises
  std::vector<SocketMessageEvent> handed;
  int count(SocketEvents kind) const;
  int handed_count(SocketEvents kind) const;

  // Console lines (the logger writes there too), from any thread.
  std::vector<std::string> lines() const;
  int lines_containing(const std::string& part) const;

 private:
  test_support::SessionScope session_{"varnelo-socket"};
  Varnelo::Utils::SubscriptionSet subs_;
  Varnelo::Utils::Subscription handed_sub_;
  mutable std::mutex lines_lock_;
  std::vector<std::string> lines_;
};

}  // namespace test_support
