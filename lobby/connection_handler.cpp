/*
 * Ties the WebSocket to the scene's event hub and to application focus. Two observers are
 * subscribed at start, one that sends the player's id when the connection opens and one that
 * closes the socket, and both are dropped on destruction. The focus path bypasses the hub and goes
 * straight to the socket wrapper.
 */
#include "lobby/connection_handler.hpp"

#include "engine/engine.hpp"
#include "core/logger/my_logger.hpp"
#include "core/records/socket_events.hpp"
#include "network/socket/socket_wrapper.hpp"
#include "session/game_events.hpp"
#include "session/universal_constants.hpp"
#include "core/ui/loading_indicator.hpp"

namespace Varnelo::BattleRoyal {

using Network::SocketEvents;
using Network::SocketMessageEvent;
using Network::SocketWrapper;
using Utils::GameEvents;
using Utils::UniversalConstants;

void ConnectionHandler::start() {
  auto* hub = GameEvents::Current();
  if (!hub) {
    Network::MyLogger::LogError("ConnectionHandler: no event hub in this scene", Network::ErrorTypes::SOCKET);
    return;
  }
  _onOpen = hub->OnSocketConnectionOpen.Add([this] { SetPlayerDetails(); });
  _onDisconnect = hub->OnDisconnect.Add([this] { DisconnectSocket(); });
}

void ConnectionHandler::on_destroy() {
  // Both callbacks capture this, so the subscriptions have to end before the component does.
  _onOpen.Reset();
  _onDisconnect.Reset();
}

void ConnectionHandler::SetPlayerDetails() {
  const Network::JsonValue data{{"playerId", UniversalConstants::PlayerId()}};
  SocketWrapper::SendEvent(SocketMessageEvent(SocketEvents::PLAYER_DETAILS, data));
  // In the lobby the connecting indicator stays until lobby data arrives.
  if (engine().active_scene_name() == UniversalConstants::BattleRoyalSceneName)
    Utils::LoadingIndicatorLogo::Hide(Utils::LoadingReason::SocketConnection);
}

void ConnectionHandler::DisconnectSocket() {
  if (auto* socket = SocketWrapper::Instance()) socket->Disconnect();
}

void ConnectionHandler::on_application_focus(bool focused) {
  // Connect itself refuses a second attempt while one is under way.
  if (!focused) return;
  // HasClient limits this to a socket that already has a client, so gaining focus does not make
  // the first connection.
  if (auto* socket = SocketWrapper::Instance(); socket && socket->HasClient()) socket->Connect();
}

}  // namespace Varnelo::BattleRoyal
