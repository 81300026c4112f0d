#pragma once
// A headless client with the hub, the server clock, the REST handler, a toast and the loading
// indicator, its own prefs folder and the console captured; signed in against a real reference
// server when a test asks for one.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/headless.hpp"
#include "network/api/api_handler.hpp"
#include "core/event.hpp"
#include "session/game_events.hpp"
#include "session/server_time_keeper.hpp"
#include "scenes/shell_fixture.hpp"
#include "support/server_process.hpp"
#include "support/state_scopes.hpp"
#include "support/step_until.hpp"
#include "core/ui/loading_indicator.hpp"

namespace test_support {

class LobbyFixture : public ::testing::Test {
 protected:
  LobbyFixture();
  ~LobbyFixture() override;

  // Starts a reference server (fast profile) and signs a member in; false when the build has none.
  bool StartServer(const std::string& member = "lobbyist", std::vector<std::string> extra = {});
  void SignIn(const std::string& sessionJson);

  // Frames of the manual clock, each given a moment of real time for the network threads.
  template <class Fn>
  bool Pump(Fn&& done, double realSeconds = 10) {
    return test_support::step_until(h, done, realSeconds);
  }
  void Settle(int frames = 30);

  test_support::SessionScope session{"varnelo-lobby"};
  test_support::ConsoleCapture console;
  engine::Headless h;
  std::unique_ptr<test_support::ServerProcess> server;
  Varnelo::Utils::GameEvents* hub = nullptr;
  Varnelo::Utils::ServerTimeKeeper* clock = nullptr;
  Varnelo::Network::APIHandler* api = nullptr;
  std::vector<std::string> dialogs;
  Varnelo::Utils::Subscription dialogSub;
};

}  // namespace test_support
