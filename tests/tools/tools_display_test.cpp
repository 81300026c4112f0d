// The tools button and panel fed by the held record: dots, price, confirmation, slot items and
// the panel's motion.
#include <gtest/gtest.h>

#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "tools/tools_stage.hpp"
#include "core/ui/screen_transitions.hpp"

namespace toolstest {
namespace {

using GameToolsEditor::ToolCooldownUIHandler;
using GameToolsEditor::ToolItem;

using DisplayTest = ToolsStage;

// Copies the alpha of the dots in list order, so one vector comparison checks both the slot states
// and their order. The match is exact, which is why the expected dimmed value is written as the
// float 0.2f.
std::vector<float> Opacities(const std::vector<engine::Image*>& dots) {
  std::vector<float> out;
  for (auto* d : dots) out.push_back(d->color.a);
  return out;
}

// Checks the blocked state first, with no record held, then the state after one arrives. The touch
// blocker lifts in the same step as the record, while the loading image needs time to fade, hence
// the wait before its check.
TEST_F(DisplayTest, ButtonDimsTheDotOfEachCoolingSlotAndOpensOnlyOnceDataArrived) {
  EXPECT_TRUE(button->_touchBlocker->active_self());
  EXPECT_TRUE(button->_dataLoadingImg->active_self());
  // A slot is -1 when ready and otherwise holds the server time at which it stops cooling. Hold
  // moves time by zero, so the clock still reads kT and even the freeze slot ending one second
  // later counts as cooling.
  Hold(Record({-1, kT + 30'000, -1}, {kT + 1'000, kT + 2'000, kT + 3'000}, {-1, -1, -1}, 12));
  EXPECT_EQ(Opacities(button->_passIndicators), (std::vector<float>{1, 1, 0.2f})) << "sorted: the cooling slot last";
  EXPECT_EQ(Opacities(button->_freezeIndicators), (std::vector<float>{0.2f, 0.2f, 0.2f}));
  EXPECT_EQ(Opacities(button->_showIndicators), (std::vector<float>{1, 1, 1}));
  EXPECT_EQ(button->_userCreditTxt->text, "12");
  EXPECT_FALSE(button->_touchBlocker->active_self());
  h.advance(0.3);
  EXPECT_FALSE(button->_dataLoadingImg->active_self()) << "the veil faded out";
  // The dots keep their colour; only their opacity tells the state.
  EXPECT_EQ(button->_passIndicators[2]->color.with_alpha(1), button->_passIndicators[0]->color);
}

// Raises the hub event directly, with no record held, so hiding must not depend on tool data
// having arrived.
TEST_F(DisplayTest, ButtonHidesWhenTheProfileSettingsOpen) {
  hub->OnClickProfileSettingActiveBTN();
  EXPECT_FALSE(button->node().active_self());
}

// The price is the smaller of the cooling slot count and the credits: five cooling slots with
// three credits cost 3, two with fifty credits cost 2.
TEST_F(DisplayTest, PriceCountsCoolingSlotsUpToTheBalance) {
  struct Case {
    const char* what;
    Slots pass, freeze, show;
    std::int64_t credits;
    const char* price;
    bool offered;
    bool allReady;
  };
  // Thirty seconds ahead of the start. Opening the panel uses up one second, so these slots are
  // still cooling in the later cases.
  const std::int64_t c = kT + 30'000;
  const Case cases[] = {
      {"five cooling, three credits", {c, c, -1}, {c, -1, -1}, {c, c, -1}, 3, "3", true, false},
      {"two cooling, plenty of credits", {c, -1, -1}, {-1, -1, c}, {-1, -1, -1}, 50, "2", true, false},
      {"cooling but no credits", {c, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, 0, "0", false, false},
      {"nothing cooling", {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, 50, "0", false, true},
  };
  ToolCooldownUIHandler* panel = nullptr;
  for (const auto& k : cases) {
    Hold(Record(k.pass, k.freeze, k.show, k.credits));
    // Opened once, after the first record is held. The later cases reuse the open panel, so they
    // also check that a new record refreshes what is already on screen.
    if (!panel) panel = OpenPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->_toolRefreshCreditRequired, std::stoi(k.price)) << k.what;
    for (auto* t : panel->_refreshAllToolButtonCreditTxt) EXPECT_EQ(t->text, k.price) << k.what;
    // The refresh button and the all-ready note are not opposites: with a slot cooling and no
    // credits, neither one shows.
    EXPECT_EQ(panel->OpenRefreshToolConfirmPanel()->node().active_self(), k.offered) << k.what;
    ASSERT_TRUE(panel->_allReadyNote);
    EXPECT_EQ(panel->_allReadyNote->active_self(), k.allReady) << k.what;
    EXPECT_EQ(panel->_userCreditsText->text, std::to_string(k.credits)) << k.what;
  }
}

// Takes the confirmation through three ways of closing: its own button, the panel going inactive
// under it, and a record that leaves nothing to refresh.
TEST_F(DisplayTest, ConfirmationOpensFromTheButtonAndClosesWhenNothingIsLeftToRefresh) {
  const std::int64_t c = kT + 30'000;
  Hold(Record({c, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, 5));
  auto* panel = OpenPanel();
  ASSERT_TRUE(panel->OpenRefreshToolConfirmPanel()->node().active_in_hierarchy());
  panel->OpenRefreshToolConfirmPanel()->press();
  EXPECT_TRUE(panel->_refreshToolConfirmPanel->node().active_self()) << "right away";
  h.advance(0.5);
  ASSERT_TRUE(panel->IsConfirmPanelShown());
  panel->_closeRefreshToolConfirmPanel->press();
  h.advance(0.5);
  EXPECT_FALSE(panel->IsConfirmPanelShown());

  // Closing the panel under an open confirmation takes the confirmation with it.
  panel->ShowRefreshToolConfirmPanel();
  h.advance(0.5);
  panel->node().set_active(false);
  EXPECT_FALSE(panel->IsConfirmPanelShown());
  // Brings the same panel back and lets its opening motion finish, to prove that the earlier
  // confirmation does not return with it.
  panel->ShowUI();
  h.advance(1);
  EXPECT_FALSE(panel->IsConfirmPanelShown());

  panel->ShowRefreshToolConfirmPanel();
  h.advance(0.5);
  // Arrives while the confirmation is open. With no slot cooling the price falls to 0, so the
  // confirmation must close and the button that opens it must go too.
  Hold(Record({-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, 5));
  h.advance(0.5);
  EXPECT_FALSE(panel->IsConfirmPanelShown());
  EXPECT_FALSE(panel->OpenRefreshToolConfirmPanel()->node().active_self());
}

// Drives one item directly with a remaining time and a full duration in milliseconds. With 45 of
// 60 seconds left, 15 are spent, so the fill starts at 15 / 60 = 0.25.
TEST_F(DisplayTest, ItemFillStartsAtTheSpentShareAndRunsTenSecondsPastTheEnd) {
  Hold(Record({-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}));
  auto* panel = OpenPanel();
  ToolItem* item = panel->_passToolItemPillars[0]->_toolItems[2];
  item->UpdateToolItem(45'000, kMinute);
  EXPECT_FLOAT_EQ(item->_toolCooldownProgressImg->fill_amount, 0.25f);
  EXPECT_EQ(item->_remainingText->text, "0:45");
  h.advance(0.5);
  EXPECT_EQ(item->_remainingText->text, "0:45") << "rounded up";
  h.advance(0.6);
  EXPECT_EQ(item->_remainingText->text, "0:44");
  // Brings the total to 50 seconds, five past the end of the cooldown: the text stops at 0:00
  // while the fill is still moving. It is full after 45 + 10 = 55 seconds, which the next advance
  // just passes.
  h.advance(48.9);
  EXPECT_EQ(item->_remainingText->text, "0:00");
  EXPECT_LT(item->_toolCooldownProgressImg->fill_amount, 1.0f);
  h.advance(5.1);
  EXPECT_FLOAT_EQ(item->_toolCooldownProgressImg->fill_amount, 1.0f);
  // An available slot: full, with its badge.
  ToolItem* ready = panel->_passToolItemPillars[0]->_toolItems[0];
  EXPECT_FLOAT_EQ(ready->_toolCooldownProgressImg->fill_amount, 1.0f);
  EXPECT_TRUE(ready->_toolAvailableImg->active_self());
  EXPECT_FLOAT_EQ(ready->_toolAvailableImg->group_opacity(), 1.0f);
}

TEST_F(DisplayTest, CoolingBadgeFadesOnlyWhileThePanelIsFullyOpen) {
  Hold(Record({-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}));
  auto* panel = OpenPanel();
  ToolItem* item = panel->_showToolItemPillars[0]->_toolItems[1];
  ASSERT_TRUE(panel->IsActive);
  item->UpdateToolItem(20'000, kMinute);
  EXPECT_TRUE(item->_toolAvailableImg->active_self()) << "fading";
  h.advance(0.25);
  EXPECT_GT(item->_toolAvailableImg->group_opacity(), 0.0f);
  h.advance(0.3);
  EXPECT_FALSE(item->_toolAvailableImg->active_self());

  // Sets the item back to no time remaining and lets any motion finish, so the second cooldown
  // starts from a settled state.
  item->UpdateToolItem(0, kMinute);
  h.advance(0.6);
  // The flag is static and shared by every panel, so the test can clear it without closing this
  // one. The fixture resets it before and after each test, which keeps the change from leaking.
  ToolCooldownUIHandler::IsActive = false;
  item->UpdateToolItem(20'000, kMinute);
  EXPECT_FALSE(item->_toolAvailableImg->active_self()) << "gone at once";
  EXPECT_FLOAT_EQ(item->_toolAvailableImg->group_opacity(), 0.0f);
}

TEST_F(DisplayTest, PanelSlidesUpThenPopsItsHeaderAndSlidesAwayOnClose) {
  Hold(Record({-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}));
  // Calls the handler directly because OpenPanel runs a full second, which would skip the motion
  // measured here.
  handler->ShowToolCooldownUi();
  auto* panel = handler->_currentToolCooldownUIHandler;
  ASSERT_TRUE(panel);
  const float screen = h.engine().canvas_size().y;
  EXPECT_FLOAT_EQ(panel->_panel->anchored_position().y, -screen);
  h.advance(0.3);
  // A linear slide of 0.6 seconds is half done at 0.3. The tolerance of two percent of the screen
  // height leaves room for frame steps.
  EXPECT_NEAR(panel->_panel->anchored_position().y, -screen / 2, screen * 0.02f) << "linear";
  h.advance(0.32);
  EXPECT_FLOAT_EQ(panel->_panel->anchored_position().y, 0);
  h.advance(0.2);
  EXPECT_FLOAT_EQ(panel->_background->anchored_position().y, 200);
  EXPECT_TRUE(panel->IsActive);

  // Closing runs in the opposite order: the header drops first, then the sheet leaves, and the
  // active flag clears with it.
  panel->_closeButton->press();
  h.advance(0.12);
  EXPECT_FLOAT_EQ(panel->_background->anchored_position().y, -132);
  EXPECT_TRUE(panel->IsActive) << "until the sheet is gone";
  h.advance(0.5);
  EXPECT_FALSE(panel->node().active_self());
  EXPECT_FALSE(panel->IsActive);
  // Opened again, the same panel comes back.
  handler->ShowToolCooldownUi();
  EXPECT_EQ(handler->_currentToolCooldownUIHandler, panel);
  EXPECT_TRUE(panel->node().active_self());
}

// The slot count decides how many dots and slots there are: each row of dots steps by one dot
// and its gap, and each pillar grows to hold its slots one under another.
TEST_F(DisplayTest, ButtonAndPanelHoldAsManySlotsAsTheyAreBuiltFor) {
  for (int slots : {1, 2, 4}) {
    // A separate parent for each slot count keeps the built buttons and panels apart.
    engine::Node* stage = h.engine().create_node("Stage" + std::to_string(slots));
    stage->stretch();
    auto* b = GameToolsEditor::BuildToolsButton(stage, {0, 0}, slots);
    auto* panel = GameToolsEditor::BuildToolsPanel(stage, slots);
    ASSERT_TRUE(b && panel) << slots;
    // Runs a frame before sizes and world positions are read.
    h.step();
    for (const auto* dots : {&b->_passIndicators, &b->_freezeIndicators, &b->_showIndicators}) {
      ASSERT_EQ(dots->size(), static_cast<std::size_t>(slots));
      for (int i = 0; i < slots; ++i) EXPECT_EQ((*dots)[i]->node().name(), "Dot" + std::to_string(i));
      // Starts at the second dot, so a single slot has no gap to check and four slots have three.
      for (int i = 1; i < slots; ++i)
        EXPECT_FLOAT_EQ((*dots)[i]->node().world_position().x - (*dots)[i - 1]->node().world_position().x, 34);
    }
    for (const auto* pillars :
         {&panel->_passToolItemPillars, &panel->_freezeToolItemPillars, &panel->_showToolItemPillars}) {
      ASSERT_EQ(pillars->size(), 1u);
      GameToolsEditor::ToolItemPillar* pillar = pillars->front();
      ASSERT_EQ(pillar->_toolItems.size(), static_cast<std::size_t>(slots));
      // The name on top, then each slot 200 lower, the last one 30 above the bottom edge.
      EXPECT_FLOAT_EQ(pillar->node().size().y, 170 + 200.0f * slots) << slots;
      const float top = pillar->node().world_position().y;
      for (int i = 0; i < slots; ++i) {
        ToolItem* item = pillar->_toolItems[i];
        EXPECT_EQ(item->node().name(), "ToolItem" + std::to_string(i));
        // World y grows upwards, so the difference is the depth below the pillar's top. With four
        // slots the pillar is 970 high and the last item sits at 855, which leaves 115: half of a
        // 170 high item plus the 30 margin.
        EXPECT_FLOAT_EQ(top - item->node().world_position().y, 170 + 85 + 200.0f * i) << slots << " slots, item " << i;
        EXPECT_FLOAT_EQ(item->node().world_position().x, pillar->node().world_position().x);
      }
    }
  }
}

}  // namespace
}  // namespace toolstest
