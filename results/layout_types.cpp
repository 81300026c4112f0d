// The results components that screens carry, by their class names.
#include "results/layout_types.hpp"

#include "engine/layout/registry.hpp"
#include "localization/layout_types.hpp"
#include "results/game_end_reward_screen.hpp"
#include "results/previous_leaderboards.hpp"

namespace Varnelo::Results {

void RegisterLayoutTypes() {
  // The layers below first, so that a builder of this layer may call this alone.
  Varnelo::Localization::RegisterLayoutTypes();
  static bool done = false;
  if (done) return;
  done = true;
  engine::layout::Register<Varnelo::BattleRoyal::GameEndRewardScreen>("GameEndRewardScreen");
  engine::layout::Register<Varnelo::BattleRoyal::LeaderboardItem>("LeaderboardItem");
  engine::layout::Register<Varnelo::BattleRoyal::PreviousLeaderboards>("PreviousLeaderboards");
  engine::layout::Register<Varnelo::BattleRoyal::LeaderboardScreen>("LeaderboardScreen");
}

}  // namespace Varnelo::Results
