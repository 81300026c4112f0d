#include "lobby/lobby_client.hpp"

#include <cstdlib>

#include "scenes/network_services.hpp"
#include "scenes/scenes.hpp"
#include "session/game_status_so.hpp"
#include "session/native_call_handler.hpp"
#include "session/preferences.hpp"
#include "session/session_keys.hpp"
#include "session/startup_services.hpp"
#include "session/universal_constants.hpp"

namespace lobbytest {

using namespace Varnelo::Utils;

LobbyClient::LobbyClient(int lobbySeconds, int bots) {
  setenv("VARNELO_DATA_DIR", folder_.path().c_str(), 1);
  Preferences::UseFolder(folder_.path());
  UniversalConstants::SetUserIdentifier(std::nullopt);
  StartupServices::Reset();
  NativeCallHandler::SetHost(nullptr);
  UniversalConstants::IsGameStart = false;
  UniversalConstants::CurrentScreen = Screens::LobbyScreen;
  if (testing_support::ServerProcess::available())
    server = std::make_unique<testing_support::ServerProcess>(std::vector<std::string>{
        "--lobby-seconds", std::to_string(lobbySeconds), "--bots", std::to_string(bots)});
  Varnelo::Scenes::RegisterScenes(h.engine(), {Varnelo::Scenes::NetworkServices()});
}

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
  Preferences::Get().set_string(SessionKeys::UserData, server->session(member));
  h.engine().load_scene("SplashLite");
  return RunUntil([&] {
    auto* handler = Handler();
    return handler && handler->CurrentLobby() && !handler->CategoryLanguage().empty();
  }, 40);
}

bool LobbyClient::RunUntil(const std::function<bool()>& done, double realSeconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    h.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void LobbyClient::Run(double gameSeconds) {
  for (double t = 0; t < gameSeconds; t += engine::Headless::kFrame) {
    h.step();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

void LobbyClient::Tap(engine::Node* node) {
  if (!node) return;
  h.tap(node->world_position());
  h.step();
}

Varnelo::BattleRoyal::LobbyHandler* LobbyClient::Handler() {
  if (Scene() != "Lobby") return nullptr;
  return h.engine().find_object_of_type<Varnelo::BattleRoyal::LobbyHandler>();
}

}  // namespace lobbytest
