#pragma once
// The back key in the game scene: it closes the official rules when they are open over a
// closed burger menu, and nothing else; the game cannot be left with it.
#include <functional>

#include "engine/component.hpp"
#include "engine/input.hpp"
#include "session/game_types.hpp"

namespace Varnelo {

class GameplayBackHandler : public engine::Component {
 public:
  // The burger menu's way of closing the rules (none until the menu is in the scene).
  std::function<void()> _burgerMenuCloseOfficialRules;
  void HandleBackPressed();
  // Unloads the client (the host shows its back office).
  void OnClickBackOffice();

 protected:
  void update() override;
};

// The game's keys beside the gestures: Right or D (TRUE), Left or A (FALSE), Up or W (PASS),
// Down or S (FREEZE), Space (SHOW). Each plays the card's own animation through the same path
// as the gesture.
class GameplayKeys : public engine::Component {
 public:
  // The action a key stands for, NONE for other keys.
  static SwipeActions ActionOf(engine::Key key);
  // Plays the action on the card in front; false when the card refused it or there is none.
  static bool Perform(SwipeActions action);

 protected:
  void update() override;
};

}  // namespace Varnelo
