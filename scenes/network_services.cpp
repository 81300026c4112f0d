#include "scenes/network_services.hpp"

#include <memory>
#include <string>

#include "engine/engine.hpp"
#include "engine/singleton.hpp"
#include "engine/task.hpp"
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

// On a lobby scene after the first, the run's socket is already open: the server pushes the
// lobby data only when introduced, so the player is introduced again once the scene's
// components listen.
class Reintroduce : public engine::Component {
 protected:
  void start() override { start_task("Reintroduce", Run()); }

 private:
  engine::Task Run() {
    co_await engine::next_frame();
    auto* socket = Network::SocketWrapper::Instance();
    engine::Node* node = engine().find("ConnectionHandler");
    auto* handler = node ? node->get_component<BattleRoyal::ConnectionHandler>() : nullptr;
    // A socket that is not open introduces the player itself when it opens.
    if (socket && socket->IsConnected() && handler) handler->SetPlayerDetails();
  }
};

void AddServices(Engine& engine, std::string_view scene) {
  // The translations, the REST endpoints and monitoring live for the whole run, from the first
  // scene on, so what the splash logs is uploaded too.
  AddRunLong<Network::APIHandler>(engine, "APIHandler");
  AddRunLong<Localization::LocalizationSystem>(engine, "LocalizationSystem");
  AddRunLong<Network::Monitoring>(engine, "Monitoring");
  if (scene != Lobby && scene != BattleRoyalGamePlay) return;
  // One socket session from the first lobby to the end of the run: a new session at the switch
  // to the game would cost the first card its reconnection time.
  if (!Network::SocketWrapper::Instance()) {
    AddRunLong<Network::SocketWrapper>(engine, "SocketWrapper");
    AddRunLong<BattleRoyal::ConnectionHandler>(engine, "ConnectionHandler");
  } else if (scene == Lobby) {
    engine.create_node("Reintroduce")->add_component<Reintroduce>();
  }
}

}  // namespace

std::function<void(Engine&, std::string_view)> NetworkServices() {
  WireStartupServices();
  return AddServices;
}

}  // namespace Varnelo::Scenes
