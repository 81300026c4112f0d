/*
 * Drives the whole client without a screen against a reference server process and offers tests
 * what a person would do: sign in, wait and tap. The constructor clears process-wide state and
 * registers the scenes, Start stores the session and loads the first scene, and RunUntil and Run
 * then move the client on through Frame. The state it touches is static and outlives the object,
 * so the destructor clears it again.
 */
#include "lobby/lobby_client.hpp"

#include <algorithm>
#include <cstdlib>

#include "scenes/network_services.hpp"
#include "scenes/scenes.hpp"
#include "session/game_status_so.hpp"
#include "session/native_call_handler.hpp"
#include "session/preferences.hpp"
#include "session/session_keys.hpp"
#include "session/startup_services.hpp"
#include "session/universal_constants.hpp"

namespace test_support {

using namespace Varnelo::Utils;

LobbyClient::LobbyClient(int lobbySeconds, int bots) {
  setenv("VARNELO_DATA_DIR", folder_.path().c_str(), 1);
  Preferences::UseFolder(folder_.path());
  UniversalConstants::SetUserIdentifier(std::nullopt);
  StartupServices::Reset();
  NativeCallHandler::SetHost(nullptr);
  UniversalConstants::IsGameStart = false;
  UniversalConstants::CurrentScreen = Screens::LobbyScreen;
  // Without a server program the pointer stays null, and Start returns false.
  if (test_support::ServerProcess::available())
    server = std::make_unique<test_support::ServerProcess>(std::vector<std::string>{
        "--lobby-seconds", std::to_string(lobbySeconds), "--bots", std::to_string(bots)});
  Varnelo::Scenes::RegisterScenes(h.engine(), {Varnelo::Scenes::NetworkServices()});
}

// The body runs before the members are destroyed, so the preferences are reset while their folder
// still exists.
LobbyClient::~LobbyClient() {
  NativeCallHandler::SetHost(nullptr);
  StartupServices::Reset();
  UniversalConstants::SetUserIdentifier(std::nullopt);
  auto& status = GameStatusSO::Shared();
  status.LobbyId = "";
  status.CurrentGameState = GameState::NONE;
  status.CurrentSocketState = SocketState::DISCONNECTED;
  Preferences::Reset();
}

bool LobbyClient::Start(const std::string& member) {
  if (!server) return false;
  // Stored before the scene is loaded, because the member reaches the client only through the
  // preferences.
  Preferences::Get().set_string(SessionKeys::UserData, server->session(member));
  h.engine().load_scene("SplashLite");
  // Up to lobby data and categories, and until the scene's fade-in no longer covers the screen.
  return RunUntil([&] {
    auto* handler = Handler();
    engine::Node* fader = h.engine().find("Fader/Panel");
    return handler && handler->CurrentLobby() && !handler->CategoryLanguage().empty() &&
           !(fader && fader->active_in_hierarchy());
  }, 40);
}

bool LobbyClient::RunUntil(const std::function<bool()>& done, double realSeconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  // The condition is tested before the deadline, so one that already holds costs no frame, and one
  // met by the last frame counts even when the time is up.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    Frame();
  }
  return true;
}

void LobbyClient::Run(double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) Frame();
}

void LobbyClient::Frame() {
  // The manual clock follows real time here: the server's clock runs on the wall clock, and
  // the client's server clock must not run ahead of it.
  std::this_thread::sleep_for(std::chrono::milliseconds(4));
  const auto now = std::chrono::steady_clock::now();
  double dt = std::chrono::duration<double>(now - last_).count();
  last_ = now;
  // A frame moves the clock by at most 50 ms: after a pause of 200 ms it falls 150 ms behind and
  // does not catch up, as last_ has already moved on.
  h.step(std::clamp(dt, 0.001, 0.05));
}

void LobbyClient::Tap(engine::Node* node) {
  if (!node) return;
  h.tap(node->world_position());
  h.step();
}

Varnelo::BattleRoyal::LobbyHandler* LobbyClient::Handler() {
  // Null outside the lobby scene, so callers have to check the result each time.
  if (Scene() != "Lobby") return nullptr;
  return h.engine().find_object_of_type<Varnelo::BattleRoyal::LobbyHandler>();
}

}  // namespace test_support
