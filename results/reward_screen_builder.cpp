/*
 * Loads the "reward" layout under the given parent, takes the screen component from its root and
 * fits two of its panels to the canvas height.
 */
#include "results/reward_screen_builder.hpp"

#include "core/ui/screen_transitions.hpp"
#include "engine/engine.hpp"
#include "engine/layout/layout.hpp"
#include "engine/node.hpp"
#include "localization/text_binding.hpp"
#include "results/game_end_reward_screen.hpp"
#include "results/layout_types.hpp"

namespace Varnelo::BattleRoyal {

using engine::Node;

GameEndRewardScreen* BuildGameEndRewardScreen(Node* parent) {
  Results::RegisterLayoutTypes();
  const engine::layout::Options texts{
      [bind = Localization::BindToKeys()](engine::Text* text, const std::string& key) { bind(text, key); }};
  const engine::layout::Instance ui = engine::layout::Instantiate(parent, "reward", texts);
  auto* screen = ui.get<GameEndRewardScreen>("/");
  // Without the component at the layout's root the caller gets null and has to cope with it.
  if (!screen) return nullptr;
  // On a canvas 1920 high, the stats panel below goes to y = -960.
  const float canvasHeight = parent->engine().canvas_size().y;
  if (screen->_mainPanel) screen->_mainPanel->screenHeight = canvasHeight;
  // The stats rest below the screen until it is revealed: their anchor sits low on it.
  if (screen->_statsPanel) screen->_statsPanel->set_anchored_position({0, -canvasHeight / 2});
  return screen;
}

}  // namespace Varnelo::BattleRoyal
