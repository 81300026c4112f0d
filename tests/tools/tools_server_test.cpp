// Against the reference server: tools spent in a game cool down in the lobby and are refreshed
// for credits; the reward screen shows the server's own end-of-game record; a guest is handed
// to onboarding.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "results/game_end_reward_screen.hpp"
#include "results/number_format.hpp"
#include "session/preferences.hpp"
#include "session/universal_constants.hpp"
#include "tools/client_stage.hpp"
#include "tools/tool_cooldown_handler.hpp"
#include "tools/tool_cooldown_ui_handler.hpp"
#include "tools/tools_indicator_button.hpp"
#include "core/ui/loading_indicator.hpp"
#include "core/ui/toast.hpp"

namespace toolstest {
namespace {

using Varnelo::Utils::UniversalConstants;

// Plays a complete game over the server's port, then brings up the lobby or the reward screen on a
// ClientStage under the same signed-in record and compares labels and held data with what that
// game reported. The tests skip themselves when the stage has no server. Tool state sits in the
// global UniversalConstants::CreditAndToolData, where a slot value of -1 means ready and any other
// value counts as cooling. Cooling returns -1 for a missing list, so data that has not arrived
// can't pass for zero cooling slots.
int Cooling(const std::optional<std::vector<std::int64_t>>& slots) {
  return slots ? static_cast<int>(std::count_if(slots->begin(), slots->end(), [](std::int64_t t) { return t != -1; })) : -1;
}
int Spent(const PlayedGame& g, const std::string& tool) {
  return static_cast<int>(std::count(g.toolsSpent.begin(), g.toolsSpent.end(), tool));
}
// Gives an empty string both for no current toast and for a toast without a label, so a text
// comparison fails instead of following a null pointer.
std::string ToastText() {
  auto* toast = Varnelo::Utils::Toast::Current();
  return toast && toast->text ? toast->text->text : std::string();
}

TEST(ToolsAgainstServer, SpentToolsCoolInTheLobbyAndARefreshBuysThemBack) {
  ClientStage c(0.0, 3);
  if (!c.HasServer()) GTEST_SKIP() << "no reference server in this build";
  const std::string record = c.SignIn("Spender");
  ASSERT_FALSE(record.empty());
  const PlayedGame game = PlayGame(c.server->port(), record, Strategy::Win);
  ASSERT_EQ(game.error, "");
  ASSERT_GE(game.toolsSpent.size(), 3u) << "SHOW, PASS and FREEZE at least";

  c.SetClock(game);
  auto* handler = c.AttachTools();
  // The 50 credits are waited for here because every later sum starts from them.
  ASSERT_TRUE(c.RunUntil([&] { return UniversalConstants::CreditAndToolData && c.button->_userCreditTxt->text == "50"; }));
  ASSERT_TRUE(c.RunUntil([&] { return UniversalConstants::CreditAndToolData->tools->passRemainSeconds.has_value(); }));
  // A reference, not a copy. The count after the refresh reads through it again, so it relies on
  // the tools object staying in place while its slot lists change.
  const auto& held = *UniversalConstants::CreditAndToolData->tools;
  EXPECT_EQ(Cooling(held.pass), Spent(game, "PASS"));
  EXPECT_EQ(Cooling(held.freeze), Spent(game, "FREEZE"));
  EXPECT_EQ(Cooling(held.show), Spent(game, "SHOW"));
  // One PASS, one FREEZE and one SHOW spent would give 3 here: the panel must then ask 3 credits,
  // and 50 - 3 = 47 must be left after the refresh.
  const int cooling = Cooling(held.pass) + Cooling(held.freeze) + Cooling(held.show);
  // The cooling slots are last and their dots dim.
  EXPECT_FLOAT_EQ(c.button->_showIndicators.back()->color.a, GameToolsEditor::ToolsIndicatorButton::kCoolingOpacity);
  // The first SHOW dot must stay at full opacity, so the test also needs one SHOW slot that the
  // game did not use.
  EXPECT_FLOAT_EQ(c.button->_showIndicators.front()->color.a, 1.0f);
  EXPECT_TRUE(handler->IsExpiryPending());

  // The tools button opens the panel, which prices the refresh at one credit per cooling slot.
  c.button->_button->press();
  // The panel pointer is read only after this run, which gives the panel time to come up.
  c.Run(1);
  auto* panel = handler->_currentToolCooldownUIHandler;
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->IsActive);
  EXPECT_EQ(panel->_toolRefreshCreditRequired, cooling);
  panel->OpenRefreshToolConfirmPanel()->press();
  c.Run(0.5);
  ASSERT_TRUE(panel->IsConfirmPanelShown());

  // Two taps while the first refresh runs send one request.
  panel->RefreshAllToolButton()->press();
  panel->RefreshAllToolButton()->press();
  // No time has run since the taps, so the flag shows a request still under way, and the wait
  // below covers its whole length.
  EXPECT_TRUE(handler->refreshInProgress);
  ASSERT_TRUE(c.RunUntil([&] { return !handler->refreshInProgress; }));
  c.Run(0.5);
  EXPECT_EQ(ToastText(), "Tools Refreshed!") << "a second request would have been refused: nothing left to refresh";
  EXPECT_FALSE(Varnelo::Utils::LoadingIndicatorLogo::IsShowing());
  EXPECT_EQ(UniversalConstants::CreditAndToolData->credits, 50 - cooling);
  EXPECT_EQ(c.button->_userCreditTxt->text, std::to_string(50 - cooling));
  EXPECT_EQ(Cooling(held.pass) + Cooling(held.freeze) + Cooling(held.show), 0);
  EXPECT_FALSE(panel->IsConfirmPanelShown());
  EXPECT_FALSE(panel->OpenRefreshToolConfirmPanel()->node().active_self());
  EXPECT_FLOAT_EQ(c.button->_showIndicators.back()->color.a, 1.0f);

  // Nothing left to refresh: the server refuses and the held record stays as it was.
  const auto before = *UniversalConstants::CreditAndToolData;
  // Called on the handler directly, because the button that opens the confirm panel is hidden once
  // nothing cools and no tap could lead here.
  handler->CallToolRefresh();
  ASSERT_TRUE(c.RunUntil([&] { return !handler->refreshInProgress; }));
  c.Run(0.3);
  EXPECT_EQ(ToastText(), "There are no tools to refresh.");
  EXPECT_EQ(*UniversalConstants::CreditAndToolData, before);
  EXPECT_FALSE(Varnelo::Utils::LoadingIndicatorLogo::IsShowing());
  EXPECT_FALSE(panel->OpenRefreshToolConfirmPanel()->node().active_self()) << "still nothing to offer";
}

TEST(ToolsAgainstServer, RewardScreenShowsTheServersRecordAndPlayAgainGoesToTheLobby) {
  ClientStage c(0.0, 3);
  if (!c.HasServer()) GTEST_SKIP() << "no reference server in this build";
  const std::string record = c.SignIn("Winner");
  const PlayedGame game = PlayGame(c.server->port(), record, Strategy::Win);
  ASSERT_EQ(game.error, "");
  ASSERT_EQ(game.endEvent, "GAME_END");
  const auto end = EndRecord(game);
  ASSERT_TRUE(end);
  // Comes before the screen opens, since the club name it shows is checked against clubNames
  // below.
  c.LoadClubs();
  auto* screen = c.OpenReward(game);
  c.Run(2);
  EXPECT_EQ(screen->_txt_rank->text, "#" + std::to_string(end->rank));
  // The fixed checks on rank, prize and duration stand beside the comparisons with the record,
  // which alone would also hold if the record were all zeros.
  EXPECT_EQ(end->rank, 1);
  EXPECT_EQ(screen->_txt_Prize->text, "$" + Varnelo::BattleRoyal::ShortestDecimal(end->prize));
  EXPECT_GT(end->prize, 0);
  // The score is rounded to a whole number before it is grouped. llround takes halves away from
  // zero, so 1234.5 becomes 1235.
  EXPECT_EQ(screen->_txt_score->text, Varnelo::BattleRoyal::ThousandsSeparated(std::llround(end->score)));
  EXPECT_EQ(screen->_txt_roundsCompleted->text, std::to_string(end->roundsCompleted));
  EXPECT_EQ(screen->_txt_duration->text, Varnelo::BattleRoyal::GameEndRewardScreen::FormatDuration(end->duration));
  EXPECT_GT(end->duration, 0) << game.endData.dump();
  EXPECT_EQ(screen->_txt_playerCount->text, "4");
  EXPECT_EQ(screen->_txt_streak->text, std::to_string(end->streak));
  EXPECT_EQ(screen->_txt_clubName->text, c.clubNames.at(101));
  EXPECT_TRUE(screen->_imgClubFlag->node().parent()->active_self());
  EXPECT_TRUE(c.RunUntil([&] { return screen->_imgUserAvatar->texture != nullptr; })) << "the avatar downloads";
  EXPECT_TRUE(screen->_prizeItems[0]->active_self()) << "the next lobby's prizes";
  // Only the blank form is ruled out, because the time left depends on the moment the test runs.
  EXPECT_NE(screen->_txt_Countdown->text, "--:--");

  screen->OnClickPlayAgain();
  c.Run(0.2);
  // The choice is stored as a preference, so it outlives the change of scene checked next.
  EXPECT_EQ(Varnelo::Utils::Preferences::Get().get_int("PlayAgain"), 1);
  EXPECT_EQ(c.h.engine().active_scene_name(), "Lobby");
}

TEST(ToolsAgainstServer, EliminatedGuestSeesTheRewardThenGoesToOnboarding) {
  ClientStage c(1.0, 5);
  if (!c.HasServer()) GTEST_SKIP() << "no reference server in this build";
  // The second argument signs the player in as a guest, which the next line confirms before
  // anything relies on it.
  const std::string record = c.SignIn("Visitor", true);
  ASSERT_TRUE(UniversalConstants::IsGuest());
  const PlayedGame game = PlayGame(c.server->port(), record, Strategy::Lose);
  ASSERT_EQ(game.error, "");
  ASSERT_EQ(game.endEvent, "ELIMINATED");
  auto* screen = c.OpenReward(game);
  const auto end = EndRecord(game);
  EXPECT_EQ(screen->_txt_rank->text, "#" + std::to_string(end->rank));
  EXPECT_FLOAT_EQ(end->prize, 0);
  // The label's parent is what gets hidden, so with no prize the whole prize block goes and not
  // just its text.
  EXPECT_FALSE(screen->_txt_Prize->node().parent()->active_self());
  // The tools handler never starts for a guest.
  auto* handler = c.AttachTools();
  // Brackets the hand-over: after 4.5 seconds the host must still be loaded, and 0.7 more, 5.2 in
  // all, must be enough to unload it. The same stretch gives the tools handler ample time to fetch
  // a record, which it must not do.
  c.Run(4.5);
  EXPECT_FALSE(c.button->node().active_self());
  EXPECT_FALSE(handler->enabled());
  EXPECT_FALSE(UniversalConstants::CreditAndToolData.has_value());
  EXPECT_FALSE(c.host->Unloaded());
  c.Run(0.7);
  EXPECT_TRUE(c.host->Unloaded());
  EXPECT_EQ(c.host->LastScreen(), "ONBOARDING");
}

}  // namespace
}  // namespace toolstest
