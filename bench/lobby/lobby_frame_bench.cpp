// One frame of the lobby scene at 540 x 960, update and drawing: the results panel expanded
// with 10 games of 20 rows each, and the wait screen's avatar row taking 20 joins a second
// (a new list of 20 players every second, so avatars keep sliding in and out).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/headless.hpp"
#include "engine/node.hpp"
#include "engine/sdl/offscreen.hpp"
#include "lobby/joined_players.hpp"
#include "lobby/lobby_handler.hpp"
#include "results/previous_leaderboards.hpp"
#include "scenes/lobby_scene.hpp"
#include "session/game_events.hpp"
#include "session/server_time_keeper.hpp"

namespace {

using namespace Varnelo::BattleRoyal;

Varnelo::Network::LeaderboardHistoryEvent History() {
  Varnelo::Network::LeaderboardHistoryEvent event;
  for (int g = 0; g < 10; ++g) {
    Varnelo::Network::HistoricLeaderboard game;
    game.gameNo = 1000 + g;
    game.time = 1'700'000'000'000 - g * 60'000;
    for (int r = 1; r <= 20; ++r) {
      Varnelo::Network::LeaderboardDataAlt row;
      row.playerId = std::to_string(g * 100 + r);
      row.rank = r;
      row.uName = "player" + std::to_string(r);
      row.score = 5000 - r * 100;
      row.roundsCompleted = 10 - r / 3;
      row.prize = r <= 3 ? 50.f / static_cast<float>(r) : 0;
      game.leaderboard.push_back(row);
    }
    event.history.push_back(game);
  }
  return event;
}

Varnelo::Network::RecentJointPOJO Joined(int round) {
  Varnelo::Network::RecentJointPOJO list;
  for (int i = 0; i < 20; ++i)
    list.recentJoined.push_back({static_cast<std::uint64_t>(round * 20 + i), "", "GOLD", "P" + std::to_string(i)});
  return list;
}

void BM_LobbyFrame540x960(benchmark::State& state) {
  engine::Headless h;
  h.engine().create_node("Hub")->add_component<Varnelo::Utils::GameEvents>();
  h.engine().create_node("Clock")->add_component<Varnelo::Utils::ServerTimeKeeper>()->UpdateServerTime(1'700'000'000'000);
  Varnelo::Scenes::BuildLobbyScreens(h.engine());
  h.advance(0.5);
  auto* handler = h.engine().find_object_of_type<LobbyHandler>();
  if (!handler || !handler->_leaderboard) {
    state.SkipWithError("the lobby scene has no results panel");
    return;
  }
  handler->_leaderboard->UpdateData(History());
  handler->OpenResultsPanel();
  // The wait screen's row runs beside the results for the measure.
  h.engine().find("LobbySceneCanvas/Screens/LobbyWaitScreen")->set_active(true);
  auto* players = LobbyJoinedPlayerHandler::Instance();
  h.advance(1.0);
  engine::sdl::OffscreenTarget target(540, 960);
  target.render(h.engine());
  int frame = 0, round = 0;
  for (auto _ : state) {
    if (frame++ % 60 == 0 && players) players->HandleRecentlyJoined(Joined(round++));
    h.step();
    target.render(h.engine());
  }
  state.counters["avatars"] = players ? static_cast<double>(players->OnScreen().size()) : 0;
}
BENCHMARK(BM_LobbyFrame540x960)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
