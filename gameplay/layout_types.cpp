// The gameplay components that screens carry, by their class names.
#include "gameplay/layout_types.hpp"

#include "engine/layout/registry.hpp"
#include "results/layout_types.hpp"
#include "lobby/layout_types.hpp"
#include "gameplay/battle_royal_ui.hpp"
#include "gameplay/br_score_handler.hpp"
#include "gameplay/card.hpp"
#include "gameplay/game_start_timer.hpp"
#include "gameplay/gameplay_back_handler.hpp"

namespace Varnelo::Gameplay {

// The two lower layers are called every time; the flag below guards only this layer's own entries.
// It is a plain bool, set without a lock, so calls belong on one thread.
void RegisterLayoutTypes() {
  // The layers below first, so that a builder of this layer may call this alone.
  Varnelo::Results::RegisterLayoutTypes();
  Varnelo::Lobby::RegisterLayoutTypes();
  static bool done = false;
  if (done) return;
  done = true;
  // The string is the name a layout file uses for the type, so renaming one means changing the
  // files that carry it.
  engine::layout::Register<Varnelo::BattleRoyal::AnswerIndicator>("AnswerIndicator");
  engine::layout::Register<Varnelo::BattleRoyal::PercentPanel>("PercentPanel");
  engine::layout::Register<Varnelo::BattleRoyal::BattleRoyalUI>("BattleRoyalUI");
  engine::layout::Register<Varnelo::BRScoreHandler>("BRScoreHandler");
  engine::layout::Register<Varnelo::Card>("Card");
  engine::layout::Register<Varnelo::SwipeEffect>("SwipeEffect");
  engine::layout::Register<Varnelo::DoubleTap>("DoubleTap");
  engine::layout::Register<Varnelo::SecondCard>("SecondCard");
  engine::layout::Register<Varnelo::GameStartTimer>("GameStartTimer");
  engine::layout::Register<Varnelo::GameplayBackHandler>("GameplayBackHandler");
  engine::layout::Register<Varnelo::GameplayKeys>("GameplayKeys");
  // The answer bar's colour along its fill, from empty to full: [[at, colour], ...].
  engine::layout::Registry::Global().add_property<BattleRoyal::BattleRoyalUI>(
      "BattleRoyalUI", "_timerGradient",
      [](BattleRoyal::BattleRoyalUI& ui, const engine::layout::Json& v, engine::layout::Context& ctx) {
        // Built apart and moved into the UI only after the last stop has passed, so a rejected
        // value leaves the earlier gradient whole.
        BattleRoyal::ColorRamp ramp;
        if (!v.is_array()) {
          ctx.error("_timerGradient takes [[at, colour], ...], got " + v.dump());
          return false;
        }
        // An empty array passes and gives a ramp without stops.
        for (const auto& stop : v) {
          BattleRoyal::ColorRamp::Stop s{};
          if (!stop.is_array() || stop.size() != 2) {
            ctx.error("a stop of _timerGradient is [at, colour], got " + stop.dump());
            return false;
          }
          if (!ctx.number(stop[0], s.at) || !ctx.color(stop[1], s.color)) return false;
          // Positions may repeat but not go back: 0, 0.5, 0.5, 1 is accepted, while 0, 0.5, 0.2
          // stops at the third. The first stop has nothing to be compared with.
          if (!ramp.stops.empty() && s.at < ramp.stops.back().at) {
            ctx.error("the stops of _timerGradient go from empty to full, got " + v.dump());
            return false;
          }
          ramp.stops.push_back(s);
        }
        ui._timerGradient = std::move(ramp);
        return true;
      });
}

}  // namespace Varnelo::Gameplay
