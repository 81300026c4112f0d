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
  // Colours by rank (or by a name's initial): a list of colours or style roles.
  static constexpr auto ReadColors = [](std::vector<engine::Color>& out, const engine::layout::Json& v,
                                        engine::layout::Context& ctx) {
    if (!v.is_array()) {
      ctx.error("expected a list of colours, got " + v.dump());
      return false;
    }
    std::vector<engine::Color> colors(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
      if (!ctx.color(v[i], colors[i])) return false;
    out = std::move(colors);
    return true;
  };
  auto colors = [](std::vector<engine::Color> Varnelo::BattleRoyal::PreviousLeaderboards::*list) {
    return [list](Varnelo::BattleRoyal::PreviousLeaderboards& c, const engine::layout::Json& v, engine::layout::Context& ctx) {
      return ReadColors(c.*list, v, ctx);
    };
  };
  auto& registry = engine::layout::Registry::Global();
  registry.add_property<Varnelo::BattleRoyal::PreviousLeaderboards>(
      "PreviousLeaderboards", "_trophies", colors(&Varnelo::BattleRoyal::PreviousLeaderboards::_trophies));
  registry.add_property<Varnelo::BattleRoyal::PreviousLeaderboards>(
      "PreviousLeaderboards", "_badgeColors", colors(&Varnelo::BattleRoyal::PreviousLeaderboards::_badgeColors));
  registry.add_property<Varnelo::BattleRoyal::LeaderboardItem>(
      "LeaderboardItem", "_avatarDefaultcolors",
      [](Varnelo::BattleRoyal::LeaderboardItem& c, const engine::layout::Json& v, engine::layout::Context& ctx) {
        return ReadColors(c._avatarDefaultcolors, v, ctx);
      });
}

}  // namespace Varnelo::Results
