/*
 * Polls the keyboard each frame and turns keys into game actions, in two components that share no
 * state. Back goes through a fixed order, where the first step that applies ends the rest: an open
 * dialog, leaving a watched game, then the official rules. The play keys reach the front card
 * through its double tap or swipe component, so keys and touch meet the same checks.
 */
#include "gameplay/gameplay_back_handler.hpp"

#include "engine/engine.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/card.hpp"
#include "session/native_call_handler.hpp"
#include "session/universal_constants.hpp"
#include "ui/back_key.hpp"

namespace Varnelo {

using Utils::UniversalConstants;

void GameplayBackHandler::update() {
  auto& input = engine().input();
  if (input.key_down(engine::Key::Escape) || input.key_held(engine::Key::Escape)) HandleBackPressed();
}

// The first two steps also test key_down, so while Escape is merely held only the closing of the
// rules can still act.
void GameplayBackHandler::HandleBackPressed() {
  // A dialog over the game closes first; the key is held over several frames, one is enough.
  auto& input = engine().input();
  if (input.key_down(engine::Key::Escape) && Utils::BackKeyStack::CloseTopmost(engine().time().frame_count)) return;
  // Watching the rest of a game: back leaves it, as the reward screen's back does.
  if (auto* handler = BattleRoyalHandler::Instance(); handler && handler->IsWatching() && input.key_down(engine::Key::Escape))
    return handler->LeaveWatch();
  if (!UniversalConstants::IsBurgerActive && UniversalConstants::IsRulesActive && _burgerMenuCloseOfficialRules)
    _burgerMenuCloseOfficialRules();
}

void GameplayBackHandler::OnClickBackOffice() { Utils::NativeCallHandler::Unload(); }

SwipeActions GameplayKeys::ActionOf(engine::Key key) {
  using engine::Key;
  switch (key) {
    case Key::Right:
    case Key::D: return SwipeActions::TRUE;
    case Key::Left:
    case Key::A: return SwipeActions::FALSE;
    case Key::Up:
    case Key::W: return SwipeActions::PASS;
    case Key::Down:
    case Key::S: return SwipeActions::FREEZE;
    case Key::Space: return SwipeActions::SHOW;
    default: return SwipeActions::NONE;
  }
}

// False comes from the first link that is missing or disabled, or from the card's own refusal.
bool GameplayKeys::Perform(SwipeActions action) {
  auto* handler = BattleRoyalHandler::Instance();
  Card* card = handler ? handler->CurrentCard() : nullptr;
  if (!card || !card->node().active_in_hierarchy()) return false;
  if (action == SwipeActions::SHOW) {
    auto* tap = card->get_component<DoubleTap>();
    return tap && tap->enabled() && tap->Trigger();
  }
  auto* swipe = card->get_component<SwipeEffect>();
  return swipe && swipe->enabled() && swipe->Perform(action);
}

void GameplayKeys::update() {
  using engine::Key;
  // One action a frame, even a refused one: with Right and Space pressed together, TRUE is tried
  // and SHOW dropped. A key missing here never reaches ActionOf.
  for (Key key : {Key::Right, Key::D, Key::Left, Key::A, Key::Up, Key::W, Key::Down, Key::S, Key::Space}) {
    if (!engine().input().key_down(key)) continue;
    Perform(ActionOf(key));
    return;
  }
}

}  // namespace Varnelo
