// The cooldown rules on the manual clock: remaining times against the server clock, the local
// timer that frees the next slot, slots ending together, past slots, and the lobby countdown.
#include <gtest/gtest.h>

#include "tools/tools_stage.hpp"

namespace toolstest {
namespace {

using GameToolsEditor::ToolType;
using Varnelo::Utils::Screens;
using Varnelo::Utils::UniversalConstants;

using CooldownTest = ToolsStage;

// A slot holds the server time in milliseconds at which it ends, or -1 when free. Sorting puts
// free slots first, so {-1, +60 s, +30 s} becomes {-1, +30 s, +60 s}, with 0 as the remaining time
// of the free one.
TEST_F(CooldownTest, SortsSlotsAndFreesTheSoonestWhenItsTimeEnds) {
  Hold(Record({-1, kT + kMinute, kT + 30'000}, {-1, -1, -1}, {-1, -1, -1}));
  EXPECT_EQ(*Held().pass, (Slots{-1, kT + 30'000, kT + kMinute}));
  EXPECT_EQ(*Held().passRemainSeconds, (Slots{0, 30'000, 60'000}));
  EXPECT_EQ(*Held().freezeRemainSeconds, (Slots{0, 0, 0}));
  EXPECT_EQ(handler->toolType, ToolType::PASS);
  EXPECT_TRUE(handler->IsExpiryPending());

  h.advance(29.9);
  EXPECT_EQ((*Held().pass)[1], kT + 30'000) << "still cooling just before its end";
  // Brings the total to 30 seconds and one frame, just past the end of the first slot. The other
  // slot then has about 29,983 ms left, hence the tolerance of 50.
  h.advance(0.1 + 1.0 / 60);
  EXPECT_EQ(*Held().pass, (Slots{-1, -1, kT + kMinute}));
  // The set-up ran again and armed the timer for the last slot.
  EXPECT_NEAR(static_cast<double>((*Held().passRemainSeconds)[2]), 30'000, 50);
  EXPECT_TRUE(handler->IsExpiryPending());
  // About 60.1 seconds in total, past the last slot, so nothing is left to time.
  h.advance(30.1);
  EXPECT_EQ(*Held().pass, (Slots{-1, -1, -1}));
  EXPECT_FALSE(handler->IsExpiryPending());
}

// With 999 ms left, two frames are enough to free the slot; the rest of the second is not waited
// out.
TEST_F(CooldownTest, LessThanASecondLeftFiresOnTheNextFrame) {
  Hold(Record({-1, -1, -1}, {kT + 999, -1, -1}, {-1, -1, -1}));
  EXPECT_EQ(handler->toolType, ToolType::FREEZE);
  EXPECT_EQ(*Held().freezeRemainSeconds, (Slots{0, 0, 999}));
  h.step();
  h.step();
  EXPECT_EQ(*Held().freeze, (Slots{-1, -1, -1}));
}

// toolType names the tool whose slot the timer is armed for. The cases share one handler, so each
// Hold also has to replace the timer chosen for the record before it.
TEST_F(CooldownTest, TimerFollowsTheEarliestEndAndTheToolOrderOnATie) {
  struct Case {
    const char* what;
    Slots pass, freeze, show;
    ToolType first;
  };
  const Case cases[] = {
      {"show ends first", {kT + 50'000, -1, -1}, {-1, -1, -1}, {kT + 20'000, -1, -1}, ToolType::SHOW},
      {"equal ends: PASS before FREEZE", {-1, kT + 20'000, -1}, {kT + 20'000, -1, -1}, {-1, -1, -1}, ToolType::PASS},
      {"equal ends: FREEZE before SHOW", {-1, -1, -1}, {kT + 40'000, -1, -1}, {kT + 40'000, -1, -1}, ToolType::FREEZE},
  };
  for (const auto& c : cases) {
    Hold(Record(c.pass, c.freeze, c.show));
    EXPECT_EQ(handler->toolType, c.first) << c.what;
  }
}

TEST_F(CooldownTest, SlotsEndingInTheSameFrameAreFreedTogether) {
  // Two PASS slots and a SHOW slot end at the same moment, a FREEZE slot later.
  Hold(Record({kT + 20'000, kT + 20'000, -1}, {kT + 40'000, -1, -1}, {kT + 20'000, -1, -1}));
  // The extra 50 ms covers a few frames of delay. One expiry must clear both PASS slots and the
  // SHOW slot, since they share an end time.
  h.advance(20.05);
  EXPECT_EQ(*Held().pass, (Slots{-1, -1, -1}));
  EXPECT_EQ(*Held().show, (Slots{-1, -1, -1}));
  EXPECT_EQ(*Held().freeze, (Slots{-1, -1, kT + 40'000}));
  // The FREEZE slot still has its own timer.
  EXPECT_TRUE(handler->IsExpiryPending());
  EXPECT_EQ(handler->toolType, ToolType::FREEZE);
  // 40.1 seconds in total. The FREEZE slot can only be free if the timer was armed again after the
  // first expiry.
  h.advance(20.05);
  EXPECT_EQ(*Held().freeze, (Slots{-1, -1, -1}));
}

// A slot that ended 5 seconds ago keeps its negative remainder of -5,000 instead of the 0 of a
// free slot. While it is held no timer runs, not even for the slot that ends in 30 seconds, so
// after 31 seconds both are still there.
TEST_F(CooldownTest, SlotThePastStillReportsCoolingArmsNoTimer) {
  Hold(Record({kT - 5'000, kT + 30'000, -1}, {-1, -1, -1}, {-1, -1, -1}));
  EXPECT_EQ(*Held().passRemainSeconds, (Slots{0, -5'000, 30'000}));
  EXPECT_FALSE(handler->IsExpiryPending());
  h.advance(31);
  EXPECT_EQ(*Held().pass, (Slots{-1, kT - 5'000, kT + 30'000})) << "waits for the next fetch";
}

// Remaining times are differences from the server clock, so none may be computed until that clock
// is set.
TEST_F(CooldownTest, SetupWaitsForTheServerClock) {
  keeper->IsInitialized = false;
  Hold(Record({kT + 30'000, -1, -1}, {-1, -1, -1}, {-1, -1, -1}));
  h.advance(0.5);
  EXPECT_FALSE(Held().passRemainSeconds.has_value());
  keeper->UpdateServerTime(kT);
  // A frame of zero length lets the waiting set-up go on without moving time, so exactly 30,000 ms
  // remain.
  h.step(0);
  ASSERT_TRUE(Held().passRemainSeconds.has_value());
  EXPECT_EQ(*Held().passRemainSeconds, (Slots{0, 0, 30'000}));
}

// A record may carry credits alone. The button's balance must still change, and the missing slot
// lists must not arm a timer.
TEST_F(CooldownTest, RecordWithoutSlotListsUpdatesOnlyTheCredits) {
  Varnelo::Utils::CreditAndToolCooldown r;
  r.credits = 7;
  Hold(r);
  EXPECT_EQ(button->_userCreditTxt->text, "7");
  EXPECT_FALSE(handler->IsExpiryPending());
}

// The same four-second countdown is sent on two screens: the lobby ignores it, while the waiting
// screen loses both button and panel, since a game is about to start.
TEST_F(CooldownTest, LobbyCountdownHidesButtonAndPanelOnlyOnTheJoiningScreens) {
  Hold(Record({-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}));
  auto* panel = OpenPanel();
  ASSERT_TRUE(panel);
  ASSERT_TRUE(panel->IsActive);

  UniversalConstants::CurrentScreen = Screens::LobbyScreen;
  hub->LobbyCountdown(std::chrono::seconds(4));
  h.advance(1);
  EXPECT_TRUE(button->node().active_self());
  EXPECT_TRUE(panel->node().active_self());

  UniversalConstants::CurrentScreen = Screens::LobbyWaitScreen;
  hub->LobbyCountdown(std::chrono::seconds(4));
  h.advance(1);
  EXPECT_FALSE(button->node().active_self());
  EXPECT_FALSE(panel->node().active_self());
  EXPECT_FALSE(panel->IsActive);

  // A new lobby far off: the button is back, unless the profile settings are open.
  UniversalConstants::IsProfileSettingActive = true;
  hub->LobbyCountdown(std::chrono::seconds(40));
  EXPECT_FALSE(button->node().active_self());
  UniversalConstants::IsProfileSettingActive = false;
  hub->LobbyCountdown(std::chrono::seconds(40));
  EXPECT_TRUE(button->node().active_self());
}

// The refresh flag must be true straight after the call and false once the failure has come back,
// or no further refresh could be told from a running one. The slot is still cooling, so the
// refresh stays on offer.
TEST_F(CooldownTest, FailedRefreshKeepsTheRecordAndOffersTheRefreshAgain) {
  // No REST handler in this stage: the request fails at once.
  Hold(Record({kT + 30'000, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, 9));
  auto* panel = OpenPanel();
  const auto before = *UniversalConstants::CreditAndToolData;
  handler->CallToolRefresh();
  EXPECT_TRUE(handler->refreshInProgress);
  h.step();
  h.step();
  EXPECT_FALSE(handler->refreshInProgress);
  EXPECT_EQ(UniversalConstants::CreditAndToolData->credits, before.credits);
  EXPECT_EQ(*Held().pass, *before.tools->pass);
  EXPECT_TRUE(panel->OpenRefreshToolConfirmPanel()->node().active_self());
}

TEST_F(CooldownTest, DisablingCancelsTheTimer) {
  Hold(Record({kT + 2'000, -1, -1}, {-1, -1, -1}, {-1, -1, -1}));
  ASSERT_TRUE(handler->IsExpiryPending());
  handler->set_enabled(false);
  h.advance(3);
  // The slot ended a second ago and is still held. It stands last only because the set-up had
  // sorted the list before the handler was disabled.
  EXPECT_EQ(*Held().pass, (Slots{-1, -1, kT + 2'000}));
  EXPECT_FALSE(handler->_isUpdatToolProgressLocallyActive);
}

}  // namespace
}  // namespace toolstest
