#include "scenes/network_services.hpp"

#include <memory>
#include <string>

#include "engine/engine.hpp"
#include "engine/singleton.hpp"
#include "scenes/run_long.hpp"
#include "lobby/connection_handler.hpp"
#include "localization/localization_system.hpp"
#include "network/api/api_handler.hpp"
#include "network/monitoring/monitoring.hpp"
#include "network/socket/socket_wrapper.hpp"
#include "session/startup_services.hpp"

namespace Varnelo::Scenes {

using engine::Engine;

namespace {

void WireStartupServices() {
  Utils::StartupServices::TranslationsReady = [] {
    auto* loc = Localization::LocalizationSystem::Instance();
    return loc && loc->IsDataUpdated();
  };
  Utils::StartupServices::UpdateUsername = [](const std::string& userName, std::function<void(bool)> done) {
    auto* api = Network::APIHandler::Instance();
    if (!api) {
      if (done) done(false);
      return;
    }
    (void)api->UpdateUsername(userName, std::move(done));
  };
  Utils::StartupServices::StartLogger = {};
}

void AddServices(Engine& engine, std::string_view scene) {
  // The translations and the REST endpoints live for the whole run, from the first scene on.
  AddRunLong<Network::APIHandler>(engine, "APIHandler");
  AddRunLong<Localization::LocalizationSystem>(engine, "LocalizationSystem");
  // Monitoring uploads what the logger records from the lobby on.
  if (scene == Lobby) AddRunLong<Network::Monitoring>(engine, "Monitoring");
  if (scene == Lobby || scene == BattleRoyalGamePlay) {
    // Each play scene has its own socket session; the handler introduces the player on it.
    engine.create_node("SocketWrapper")->add_component<Network::SocketWrapper>();
    engine.create_node("ConnectionHandler")->add_component<BattleRoyal::ConnectionHandler>();
  }
}

}  // namespace

std::function<void(Engine&, std::string_view)> NetworkServices() {
  WireStartupServices();
  return AddServices;
}

}  // namespace Varnelo::Scenes
