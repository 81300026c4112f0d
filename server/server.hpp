#pragma once
// The server as a whole: store, content, rules and REST behind one HTTP + WebSocket port.
// Only the wiring lives here; the network side is the transport.
#include <cstdint>
#include <memory>
#include <string>

#include "server/settings.hpp"

namespace varnelo::server {

class Clock;
class Game;
class Store;

class Server {
public:
  // clock: null for the system clock; it must outlive the server.
  explicit Server(Settings settings, const Clock* clock = nullptr, std::uint32_t seed = 0);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the store, loads the content, binds the port and starts serving on background
  // threads; in a cluster role (settings.cluster), a gateway or a coordinator. An error text
  // when any of it fails.
  std::string start();
  void stop();
  int port() const;
  // The open-files limit and connection caps in force, for the log.
  std::string limits() const;
  const Settings& settings() const;
  Game& game();
  Store& store();
  // Connected WebSockets right now.
  std::size_t socket_count() const;

private:
  std::string start_cluster();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace varnelo::server
