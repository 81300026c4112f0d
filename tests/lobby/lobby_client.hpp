#pragma once
// The whole client, headless on the manual clock with its real REST and WebSocket stacks,
// started against a reference server (fast profile, longer lobbies so a person could join)
// and run up to the lobby scene with lobby data in.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/engine.hpp"
#include "engine/headless.hpp"
#include "engine/node.hpp"
#include "lobby/lobby_handler.hpp"
#include "support/server_process.hpp"

namespace test_support {

class LobbyClient {
 public:
  // lobbySeconds: each lobby's countdown on the server.
  explicit LobbyClient(int lobbySeconds = 14, int bots = 3);
  ~LobbyClient();

  // Signs `member` in and runs the client to lobby data; false when that did not happen.
  bool Start(const std::string& member = "lobbyist");
  // Frames of the manual clock, advanced by the real time that passed, until done or the time
  // runs out (RunUntil) or for a while (Run).
  bool RunUntil(const std::function<bool()>& done, double realSeconds = 20);
  void Run(double seconds);
  void Frame();

  // A tap at the centre of a node, as a person does it.
  void Tap(engine::Node* node);
  engine::Node* Find(const std::string& path) { return h.engine().find(path); }
  Varnelo::BattleRoyal::LobbyHandler* Handler();
  const std::string& Scene() { return h.engine().active_scene_name(); }

  engine::Headless h;
  std::unique_ptr<test_support::ServerProcess> server;

 private:
  test_support::TempFolder folder_{"varnelo-lobby-client"};
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace test_support
