#pragma once
// The panel against a real reference server with a seeded store: the session of a seeded
// member, the categories with their pictures and icons, and rows whose avatars and club icons
// come over REST.
#include <memory>
#include <string>

#include "global_leaderboard/gl_kit.hpp"
#include "support/server_process.hpp"

namespace Varnelo::Network {
class APIHandler;
}

namespace gltest {

struct LiveScene {
  test_support::ServerProcess server;
  std::unique_ptr<Scene> scene;
  Varnelo::Network::APIHandler* api = nullptr;
  std::string sessionJson;
  std::string error;

  // Seeds the server's store, signs in as `member` and builds the panel; error says what failed.
  LiveScene(int players, int games, const std::string& member);
  bool ok() const { return error.empty(); }
  // Waits for the first page to be placed and for its pictures.
  bool WaitForRows(double seconds = 20);
};

}  // namespace gltest
