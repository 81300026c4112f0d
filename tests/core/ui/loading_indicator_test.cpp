/*
 * Drives the loading overlay through its static Show and Hide calls and checks the panel, the
 * label and the list of held reasons. Show adds a reason's index and Hide removes it; the panel
 * goes down once a Hide leaves the list empty. Index 0 is the exception, since it raises the panel
 * without being stored. The last tests cover the calls with no overlay present and a simpler
 * indicator that keeps no reasons.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "core/ui/loading_indicator.hpp"
#include "ui/overlay_builders.hpp"

namespace Varnelo::Utils {
namespace {

using engine::Headless;

struct LoadingFixture : ::testing::Test {
  Headless h;
  LoadingIndicatorLogo* logo = nullptr;

  // The step gives the new overlay its first frame before a test calls it.
  void SetUp() override {
    logo = AddLoadingIndicatorLogo(h.engine());
    h.step();
  }
  // Both the panel node and the flag must be on, so a false result needs only one of them to be
  // off.
  bool up() const { return logo->_panel->active_self() && logo->isActive; }
  const std::string& message() const { return logo->_txt_message->text; }
  bool message_shown() const { return logo->_txt_message->node().active_self(); }
};

TEST_F(LoadingFixture, StaysUpWhileAnyReasonRemainsShowingTheLastMessage) {
  LoadingIndicatorLogo::Show("A", LoadingReason::JoiningLobby);
  LoadingIndicatorLogo::Show("B", LoadingReason::CategorySelection);
  LoadingIndicatorLogo::Hide(LoadingReason::JoiningLobby);
  EXPECT_TRUE(up());
  EXPECT_EQ(message(), "B");
  // Hiding JoiningLobby removed only its own entry; the 5 left over is the index of
  // CategorySelection.
  EXPECT_EQ(logo->indexes, (std::vector<int>{5}));
  LoadingIndicatorLogo::Hide(LoadingReason::CategorySelection);
  EXPECT_FALSE(up());
}

TEST_F(LoadingFixture, ReasonTable) {
  // Each row: the calls made, then whether the panel is up and which indexes it holds.
  struct Step {
    bool show;
    int index;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool up;
    std::vector<int> held;
  };
  // With 12 held, showing and releasing 0 changes nothing in the list, so the panel stays up.
  // Showing 2 twice stores it once, so a single release empties the list and hides the panel.
  const std::vector<Case> cases = {
      {"index 0 is never stored; releasing one never shown hides", {{true, 0}, {false, 7}}, false, {}},
      {"index 0 shows the panel", {{true, 0}}, true, {}},
      {"index 0 released keeps other reasons", {{true, 12}, {true, 0}, {false, 0}}, true, {12}},
      {"the same index twice is held once", {{true, 2}, {true, 2}, {false, 2}}, false, {}},
      {"releasing a reason never shown keeps the others", {{true, 8}, {false, 21}}, true, {8}},
      {"releasing on an empty list hides", {{false, 50}}, false, {}},
  };
  for (const auto& c : cases) {
    // The rows share one overlay. Emptying the list first makes Hide(0) bring the panel down, so
    // no row starts with the state of the one before.
    logo->indexes.clear();
    LoadingIndicatorLogo::Hide(0);
    for (const auto& s : c.steps) {
      if (s.show) LoadingIndicatorLogo::Show("msg", s.index);
      else LoadingIndicatorLogo::Hide(s.index);
    }
    EXPECT_EQ(up(), c.up) << c.name;
    EXPECT_EQ(logo->indexes, c.held) << c.name;
  }
}

TEST_F(LoadingFixture, ShowWithoutMessageHidesTheLabel) {
  LoadingIndicatorLogo::Show("Redirecting...", LoadingReason::HostHandOver);
  EXPECT_TRUE(message_shown());
  EXPECT_EQ(message(), "Redirecting...");
  // This overload takes no text, so the label is switched off instead of keeping the earlier
  // message on screen, while the panel stays up.
  LoadingIndicatorLogo::Show(LoadingReason::OfficialRules);
  EXPECT_TRUE(up());
  EXPECT_FALSE(message_shown());
}

TEST_F(LoadingFixture, DelayedHideWaitsItsSeconds) {
  LoadingIndicatorLogo::Show("This User Already Exists!", LoadingReason::UserNameTaken);
  // The float argument comes first and selects the delayed overload. The checks fall at 1.9 s and
  // 2.05 s, on either side of the 2 s delay.
  LoadingIndicatorLogo::Hide(2.0f, LoadingReason::UserNameTaken);
  h.advance(1.9);
  EXPECT_TRUE(up());
  h.advance(0.15);
  EXPECT_FALSE(up());
}

TEST_F(LoadingFixture, SurvivesASceneChange) {
  // The new scene builds nothing, so finding the same instance afterwards means the overlay itself
  // outlived the load.
  h.engine().register_scene("Next", [](engine::Engine&) {});
  LoadingIndicatorLogo::Show("Connecting", LoadingReason::SocketConnection);
  h.engine().load_scene("Next");
  h.step();
  h.step();
  ASSERT_EQ(LoadingIndicatorLogo::Instance(), logo);
  EXPECT_TRUE(LoadingIndicatorLogo::IsShowing());
}

// A plain TEST is used because the fixture would create the overlay whose absence matters here.
// The delayed Hide must also cope with having no instance.
TEST(LoadingWithoutIndicator, CallsAreHarmless) {
  Headless h;
  h.step();
  LoadingIndicatorLogo::Show("x", 2);
  LoadingIndicatorLogo::Hide(1.0f, 2);
  LoadingIndicatorLogo::Hide(2);
  EXPECT_FALSE(LoadingIndicatorLogo::IsShowing());
}

TEST(PlainLoadingIndicator, ShowsAndHidesItsFirstChild) {
  Headless h;
  AddLoadingIndicator(h.engine());
  h.step();
  // ASSERT stops the test here, since the following lines dereference the panel.
  ASSERT_NE(LoadingIndicator::Panel(), nullptr);
  EXPECT_FALSE(LoadingIndicator::Panel()->active_self());
  LoadingIndicator::Show();
  EXPECT_TRUE(LoadingIndicator::Panel()->active_self());
  LoadingIndicator::Hide();
  EXPECT_FALSE(LoadingIndicator::Panel()->active_self());
}

}  // namespace
}  // namespace Varnelo::Utils
