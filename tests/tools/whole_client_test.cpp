// The whole client against the reference server, as a person plays: the lobby's tools button
// shows the server's credits; a PASS spent in the game; the reward screen shows the server's own
// end-of-game record; play again lands on category selection, where the spent slot cools.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/json/my_serializer.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "lobby/category_list_item.hpp"
#include "lobby/category_selection_screen.hpp"
#include "lobby/lobby_client.hpp"
#include "lobby/lobby_countdown.hpp"
#include "results/game_end_reward_screen.hpp"
#include "results/number_format.hpp"
#include "session/game_events.hpp"
#include "session/preferences.hpp"
#include "session/universal_constants.hpp"
#include "tools/tools_indicator_button.hpp"

namespace {

using namespace Varnelo::BattleRoyal;
using Varnelo::Network::SocketEvents;
using Varnelo::Utils::Screens;
using Varnelo::Utils::UniversalConstants;

// Drives the client by taps from the lobby through topic choice, a game and the reward screen back
// to the lobby, mostly waiting for a scene, object or value before the next step. A hub
// subscription made in the game counts the PASS uses the server accepted and keeps the raw end
// event. The reward labels are compared with that event, and the count with the slots cooling
// after play again. CoolingPass returns -1 while any part of the global record is missing, so a
// wait for 0 is met only by a loaded record with nothing cooling.
int CoolingPass() {
  const auto& d = UniversalConstants::CreditAndToolData;
  if (!d || !d->tools || !d->tools->pass) return -1;
  return static_cast<int>(std::count_if(d->tools->pass->begin(), d->tools->pass->end(), [](auto t) { return t != -1; }));
}

TEST(WholeClient, ToolSpentInAGameCoolsInTheLobbyAndTheRewardShowsTheServersRecord) {
  test_support::LobbyClient c{8, 3};
  if (!c.server) GTEST_SKIP() << "no reference server in this build";
  ASSERT_TRUE(c.Start("Toolsmith")) << "scene " << c.Scene();
  auto* button = c.h.engine().find_object_of_type<GameToolsEditor::ToolsIndicatorButton>();
  ASSERT_NE(button, nullptr) << "the lobby screen carries the tools button";
  ASSERT_TRUE(c.RunUntil([&] { return button->_userCreditTxt->text == "50" && CoolingPass() == 0; }));

  // Pick a topic and join, as a person does.
  ASSERT_TRUE(c.RunUntil([] { return LobbyCountdown::AbsoluteTimeRemainingSeconds >= 6; }, 40));
  c.Tap(c.Find("LobbySceneCanvas/Screens/LobbyScreen/Body/JoinBTN"));
  CategorySelectionScreen* categories = nullptr;
  ASSERT_TRUE(c.RunUntil([&] {
    categories = c.h.engine().find_object_of_type<CategorySelectionScreen>();
    return categories && categories->Cards().size() >= 1;
  }));
  c.Run(0.6);
  c.Tap(&categories->Cards()[0]->node());
  c.Tap(c.Find("LobbySceneCanvas/Screens/CategorySelectionScreen/ConfirmBar/ConfirmBTN"));
  ASSERT_TRUE(c.RunUntil([&] { return c.Scene() == "BattleRoyalGamePlay"; }, 40));

  // In the game: PASS until the server takes it, then no answers until the game ends for us.
  std::optional<std::string> end;
  SocketEvents endKind = SocketEvents::UNDEFINED;
  int passesTaken = 0;
  auto sub = Varnelo::Utils::GameEvents::Current()->OnSocketEventReceived.Add([&](SocketEvents kind, const std::string& data) {
    if (kind == SocketEvents::VERIFY_TOOL && data.find("\"isCorrect\":2") != std::string::npos) ++passesTaken;
    if (kind == SocketEvents::ELIMINATED || kind == SocketEvents::GAME_END) {
      end = data;
      endKind = kind;
    }
  });
  auto* pass = c.Find("GameCanvas/HUD/PassTool")->get_component<engine::Button>();
  ASSERT_TRUE(c.RunUntil([&] {
    if (passesTaken == 0) pass->press();
    c.Run(0.2);
    return passesTaken > 0;
  }, 30)) << "the server took no PASS";
  ASSERT_TRUE(c.RunUntil([&] { return end.has_value(); }, 60));
  auto record = Varnelo::Network::MySerializer::Deserialize<Varnelo::Network::EliminatedEvent>(*end);
  ASSERT_TRUE(record) << *end;

  auto* reward = c.h.engine().find_object_of_type<GameEndRewardScreen>(true);
  ASSERT_NE(reward, nullptr);
  ASSERT_TRUE(c.RunUntil([&] { return reward->IsShown() && reward->_navigation->active_in_hierarchy(); }, 10));
  EXPECT_EQ(reward->EventName(), endKind);
  EXPECT_EQ(reward->_txt_rank->text, "#" + std::to_string(record->rank));
  EXPECT_EQ(reward->_txt_score->text, ThousandsSeparated(std::llround(record->score)));
  EXPECT_EQ(reward->_txt_roundsCompleted->text, std::to_string(record->roundsCompleted));
  EXPECT_EQ(reward->_txt_playerCount->text, std::to_string(record->playerCount));
  EXPECT_EQ(reward->_txt_streak->text, std::to_string(record->streak));
  EXPECT_EQ(reward->_txt_duration->text, GameEndRewardScreen::FormatDuration(record->duration));
  EXPECT_EQ(reward->_txt_Prize->node().parent()->active_self(), record->prize != 0);
  EXPECT_EQ(reward->_txt_userName->text, "Toolsmith");

  // Play again: straight to category selection; back on the lobby screen, the spent PASS slot
  // cools on its tools button.
  c.Tap(&reward->_playAgainButton->node());
  ASSERT_TRUE(c.RunUntil([&] { return c.Scene() == "Lobby" && UniversalConstants::CurrentScreen == Screens::CategorySelectionScreen; }, 20))
      << "scene " << c.Scene() << ", screen " << static_cast<int>(UniversalConstants::CurrentScreen) << ", play again "
      << Varnelo::Utils::Preferences::Get().get_int("PlayAgain", -1);
  c.Run(1.2);  // the scene fades in
  c.Tap(c.Find("LobbySceneCanvas/Screens/CategorySelectionScreen/TopBar/BackBTN"));
  ASSERT_TRUE(c.RunUntil([&] { return UniversalConstants::CurrentScreen == Screens::LobbyScreen; }, 5));
  EXPECT_TRUE(c.RunUntil([&] { return CoolingPass() == passesTaken; }, 10));
  auto* lobbyButton = c.h.engine().find_object_of_type<GameToolsEditor::ToolsIndicatorButton>(true);
  ASSERT_NE(lobbyButton, nullptr);
  ASSERT_TRUE(c.RunUntil([&] { return lobbyButton->_passIndicators.back()->color.a < 1.0f; }, 10));
  EXPECT_FLOAT_EQ(lobbyButton->_passIndicators.front()->color.a, 1.0f);
}

}  // namespace
