// The connection handler's one REST call, in a unit of its own so that the socket side builds
// and is tested without the REST stack.
#include "lobby/connection_handler.hpp"

#include "network/api/api_handler.hpp"
#include "core/logger/my_logger.hpp"
#include "session/game_status_so.hpp"

namespace Varnelo::BattleRoyal {

void ConnectionHandler::ReConnect() {
  auto* api = Network::APIHandler::Instance();
  if (!api) {
    Network::MyLogger::LogError("GETPLAYERSTATE False no REST handler in this scene", Network::ErrorTypes::API_CALL);
    return;
  }
  api->GetPlayerState(Utils::GameStatusSO::Shared().LobbyId.Get(), [](bool success, std::optional<std::string> reply) {
    Network::MyLogger::Log(std::string("GETPLAYERSTATE ") + (success ? "True " : "False ") + reply.value_or(""),
                           Network::ErrorTypes::API_CALL);
  });
}

}  // namespace Varnelo::BattleRoyal
