#pragma once
// The back key in the lobby scene (Escape on a desktop): closes the topmost panel, steps back a
// screen, or leaves the client for the host application.
#include "engine/component.hpp"

namespace Varnelo::BattleRoyal {

class LobbyHandler;

class LobbyBackButtonHandler : public engine::Component {
 public:
  LobbyHandler* lobbyHandler = nullptr;
  bool IsLeaderboardFilterOpen = false;

  void BackButtonHandler();
  void OnClickExit();

 protected:
  void update() override;
};

}  // namespace Varnelo::BattleRoyal
