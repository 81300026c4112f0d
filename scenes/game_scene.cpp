/*
 * Builds the game scene from layout files and joins its parts with pointers and callbacks.
 * BuildGameScene() loads the HUD, puts the end screen and the countdown on the same canvas, then
 * creates a controller node whose score and game handlers receive those parts. The helpers before
 * it wire the buttons, the club names and the sounds, and BuildCard() doubles as the card pool's
 * factory. The controller must exist before AttachGameChrome() runs, because that function finds
 * it by name.
 */
#include "scenes/game_scene.hpp"

#include <string>

#include "engine/engine.hpp"
#include "engine/layout/layout.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/battle_royal_ui.hpp"
#include "gameplay/br_score_handler.hpp"
#include "gameplay/card.hpp"
#include "gameplay/game_start_timer.hpp"
#include "gameplay/gameplay_back_handler.hpp"
#include "lobby/category_so.hpp"
#include "localization/text_binding.hpp"
#include "results/game_end_reward_screen.hpp"
#include "results/reward_screen_builder.hpp"
#include "scenes/layout_types.hpp"
#include "scenes/lobby_chrome.hpp"
#include "ui/audio_manager.hpp"

namespace Varnelo::Scenes {

using engine::Node;

namespace {

// Registers the component types as well, so a layout loaded with these options finds them known
// whichever builder runs first.
engine::layout::Options Texts() {
  RegisterAllLayoutTypes();
  return {[bind = Localization::BindToKeys()](engine::Text* text, const std::string& key) { bind(text, key); }};
}

// The tool buttons play the tool like its gesture; the watch panel's button leaves the game.
void WireHud(const engine::layout::Instance& ui) {
  const std::pair<const char*, SwipeActions> tools[] = {{"HUD/PassTool", SwipeActions::PASS},
                                                        {"HUD/FreezeTool", SwipeActions::FREEZE},
                                                        {"HUD/ShowTool", SwipeActions::SHOW}};
  // The action is copied into the listener, since the table is gone once this function returns. A
  // button the layout does not have is passed over.
  for (const auto& [path, action] : tools)
    if (auto* button = ui.get<engine::Button>(path))
      button->on_click.add_listener([a = action] { GameplayKeys::Perform(a); });
  if (auto* leave = ui.get<engine::Button>("HUD/WatchPanel/LeaveBTN"))
    leave->on_click.add_listener([] {
      // Looked up at the click, because the handler does not exist yet when the HUD is wired.
      if (auto* handler = BattleRoyalHandler::Instance()) handler->LeaveWatch();
    });
}

// The name lookup runs when the screen asks for it, and an id without a name gives an empty
// string.
BattleRoyal::GameEndRewardScreen* BuildGameEnd(Node* canvas) {
  auto* screen = BattleRoyal::BuildGameEndRewardScreen(canvas);
  if (!screen) return nullptr;
  // Club names come from the lobby's copy of the category tree.
  screen->_clubNameOf = [](std::int32_t id) { return BattleRoyal::CategorySO::Shared().GetNameFromId(id).value_or(""); };
  return screen;
}

// The scene's own effects, from the desktop sound theme (the audio manager plays them).
void WireSounds(BattleRoyal::BattleRoyalUI* ui, BattleRoyal::GameEndRewardScreen* end) {
  using Utils::AudioManager;
  ui->_freezeTickSound = AudioManager::LoadEffect("bell");         // each second of a frozen clock
  ui->_freezeOuttro = AudioManager::LoadEffect("device-removed");  // the clock runs again
  end->_gameWinSound = AudioManager::LoadEffect("message-new-instant");
  end->_gameLoseSound = AudioManager::LoadEffect("suspend-error");
}

}  // namespace

Card* BuildCard(Node* parent) { return engine::layout::Instantiate(parent, "card", Texts()).get<Card>("/"); }

void BuildGameScene(engine::Engine& engine) {
  const engine::layout::Instance ui = engine::layout::Instantiate(engine, "game_hud", Texts());
  Node* canvas = ui.root();
  auto* hud = ui.get<BattleRoyal::BattleRoyalUI>("HUD");
  if (!canvas || !hud) return;  // the loader has logged why
  WireHud(ui);
  BattleRoyal::GameEndRewardScreen* end = BuildGameEnd(canvas);
  // This may be null. The sounds, the stacking, the watch callback and the menu chrome are then
  // left out, and the game itself is still built.
  hud->_gameEndRewardScreen = end;
  auto* timer = engine::layout::Instantiate(canvas, "countdown", Texts()).get<GameStartTimer>("/");
  // The end screen draws over the countdown too.
  if (end) {
    WireSounds(hud, end);
    end->node().set_as_last_sibling();
  }

  Node* controller = engine.create_node("BattleRoyalHandler");
  auto* score = controller->add_component<BRScoreHandler>();
  // The score handler is made first so that the game handler can be given it below.
  score->_battleRoyalUI = hud;
  auto* handler = controller->add_component<BattleRoyalHandler>();
  handler->_cardParent = ui.node("Cards");
  handler->_cardPool.cardTemplate = [](Node* parent) { return BuildCard(parent); };
  handler->_gameStartTimer = timer;
  handler->_battleRoyalUI = hud;
  handler->scoreHandler = score;
  controller->add_component<GameplayBackHandler>();
  controller->add_component<GameplayKeys>();
  if (end) end->_onWatch = [handler] { handler->StartWatching(); };
  AttachGameChrome(canvas, hud->_gameEndRewardScreen);
}

}  // namespace Varnelo::Scenes
