#pragma once
// Introduces the player to the game server on every opening of the WebSocket connection (the
// server knows a connection's player only from PLAYER_DETAILS), closes the connection before a
// hand-over to the host, and reconnects when the application regains focus. Sits in the lobby
// and in the game scene.
#include "engine/component.hpp"
#include "core/event.hpp"

namespace Varnelo::BattleRoyal {

class ConnectionHandler : public engine::Component {
 public:
  // Observer of OnSocketConnectionOpen.
  void SetPlayerDetails();
  // Observer of OnDisconnect.
  void DisconnectSocket();
  // Asks the server for the player's state in the current lobby and logs the answer.
  void ReConnect();

 protected:
  void start() override;
  void on_destroy() override;
  void on_application_focus(bool focused) override;

 private:
  Utils::Subscription _onOpen;
  Utils::Subscription _onDisconnect;
};

}  // namespace Varnelo::BattleRoyal
