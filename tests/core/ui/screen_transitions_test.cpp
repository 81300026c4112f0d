/*
 * Drives screen changes on a headless engine by advancing time in steps and checking opacity,
 * position, active nodes and callbacks between them. One group covers a manager that fades a
 * shared parent, swaps its children at the dark point and fades back. Another covers a single
 * panel that fades or slides, and the last a shade that opens and closes a scene. Each fixture
 * builds its nodes, sets the component's fields and then steps once, so the component starts with
 * its fields in place. The advances stop just before or just after a phase ends, so a changed
 * duration breaks them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "core/ui/screen_transitions.hpp"

namespace Varnelo::Utils {
namespace {

using engine::Ease;
using engine::Headless;
using engine::Node;

struct ScreensFixture : ::testing::Test {
  Headless h;
  Node* parent = nullptr;
  Node *lobby = nullptr, *wait = nullptr, *category = nullptr;
  ScreensManager* manager = nullptr;
  // The actions add their names here, so one comparison shows which of them ran, how often and in
  // what order.
  std::vector<std::string> actions;

  void SetUp() override {
    parent = h.engine().create_node("Screens");
    parent->set_group_opacity(1);
    lobby = parent->add_child("Lobby");
    wait = parent->add_child("Wait");
    category = parent->add_child("Category");
    wait->set_active(false);
    category->set_active(false);
    manager = parent->add_component<ScreensManager>();
    // The manager switches off the listed screens that are not asked for, so a screen missing from
    // this list would stay as it was.
    manager->_screens = {lobby, wait, category};
    manager->_screensParent = parent;
    h.step();
  }
};

// A switch takes about one second: half to fade out, then the swap, then half to fade in. The
// checks fall at 0.25, 0.51 and 1.01 seconds.
TEST_F(ScreensFixture, FadesOutSwapsThenFadesInAndRunsTheAction) {
  manager->ShowScreen({wait}, [&] { actions.push_back("wait"); });
  h.advance(0.25);
  EXPECT_GT(parent->group_opacity(), 0.0f);
  EXPECT_LT(parent->group_opacity(), 1.0f);
  EXPECT_TRUE(lobby->active_self());  // not yet swapped
  // The total is now 0.51 seconds, just past the swap, so the new screen is active while the
  // parent is still almost transparent. The action has to wait until the fade-in ends.
  h.advance(0.26);
  EXPECT_FALSE(lobby->active_self());
  EXPECT_TRUE(wait->active_self());
  EXPECT_FALSE(category->active_self());
  EXPECT_LT(parent->group_opacity(), 0.1f);
  EXPECT_TRUE(actions.empty());
  h.advance(0.5);
  EXPECT_FLOAT_EQ(parent->group_opacity(), 1.0f);
  EXPECT_EQ(actions, (std::vector<std::string>{"wait"}));
}

TEST_F(ScreensFixture, ASecondSwitchStopsTheFirst) {
  manager->ShowScreen({wait}, [&] { actions.push_back("wait"); });
  // At 0.3 seconds the first switch is still fading out and has not swapped. The second must
  // cancel both its swap and its action, or "wait" would show up in the list.
  h.advance(0.3);
  manager->ShowScreen({category}, [&] { actions.push_back("category"); });
  h.advance(2.0);
  EXPECT_EQ(actions, (std::vector<std::string>{"category"}));
  EXPECT_TRUE(category->active_self());
  EXPECT_FALSE(wait->active_self());
  EXPECT_FALSE(lobby->active_self());
  EXPECT_FLOAT_EQ(parent->group_opacity(), 1.0f);
}

TEST_F(ScreensFixture, SwitchWithoutActionAndTwoScreensAtOnce) {
  // The target is a list, so several screens can be shown together, and the action may be left
  // out.
  manager->ShowScreen({wait, category});
  h.advance(1.01);
  EXPECT_FALSE(lobby->active_self());
  EXPECT_TRUE(wait->active_self());
  EXPECT_TRUE(category->active_self());
  EXPECT_FALSE(manager->IsSwitching());
}

struct PanelFixture : ::testing::Test {
  Headless h;
  Node* panel = nullptr;
  ScreenTransistions* transitions = nullptr;
  int done = 0;

  void make(ScreenTransitionType type, bool shown) {
    panel = h.engine().create_node("Panel");
    // An off-centre rectangle of fixed size, so the slide test can see it being stretched and can
    // start the slide from y 300.
    panel->place({0, 300}, {500, 500});
    transitions = panel->add_component<ScreenTransistions>();
    transitions->transitionType = type;
    panel->set_active(shown);
    h.step();
  }
};

TEST_F(PanelFixture, FadeShowWaitsForTheDelayThenFadesAndCallsBack) {
  make(ScreenTransitionType::FADE, false);
  // The delay of 0.5 comes before a fade of 0.5 seconds. The panel is active at once but
  // transparent, is half opaque at 0.75 and calls back by 1.01.
  transitions->ShowScreen([&] { ++done; }, 0.5f, Ease::Linear);
  EXPECT_TRUE(panel->active_self());
  EXPECT_FLOAT_EQ(panel->group_opacity(), 0.0f);
  h.advance(0.5);
  EXPECT_NEAR(panel->group_opacity(), 0.0f, 0.05f);
  h.advance(0.25);
  EXPECT_NEAR(panel->group_opacity(), 0.5f, 0.05f);
  EXPECT_EQ(done, 0);
  h.advance(0.26);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(panel->group_opacity(), 1.0f);
}

TEST_F(PanelFixture, FadeToAPartialAmountEndsAtFullOpacity) {
  make(ScreenTransitionType::FADE, false);
  // This overload takes ease, duration, delay, callback and target amount. At 0.2 of 0.4 seconds
  // the opacity is half of 0.5, that is 0.25. When the fade ends it jumps to 1 and does not stay
  // at 0.5.
  transitions->ShowScreen(Ease::Linear, 0.4f, 0, [&] { ++done; }, 0.5f);
  h.advance(0.2);
  EXPECT_NEAR(panel->group_opacity(), 0.25f, 0.05f);
  h.advance(0.21);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(panel->group_opacity(), 1.0f);
}

TEST_F(PanelFixture, FadeHideEndsHiddenAtZero) {
  make(ScreenTransitionType::FADE, false);
  transitions->ShowScreen({}, 0, Ease::Linear);
  // Lets the show finish first, so the hide starts from full opacity.
  h.advance(0.6);
  transitions->HideScreen(0.25f, Ease::Linear);
  // Here the number is the duration: at 0.2 of 0.25 seconds the panel must still be active, and at
  // 0.26 it is gone.
  h.advance(0.2);
  EXPECT_TRUE(panel->active_self());
  h.advance(0.06);
  EXPECT_FALSE(panel->active_self());
  EXPECT_FLOAT_EQ(panel->group_opacity(), 0.0f);
}

TEST_F(PanelFixture, HidingAHiddenPanelCallsBackAtOnce) {
  make(ScreenTransitionType::VERTICAL_SLIDE, false);
  transitions->HideScreen([&] { ++done; }, Ease::Linear);
  // No time has been advanced, so the callback ran inside HideScreen itself. A caller waiting on
  // it is not left hanging when there is nothing to hide.
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(panel->active_self());
}

TEST_F(PanelFixture, SlideStretchesThenRestsTwoScreensBelowAndSlidesBack) {
  make(ScreenTransitionType::VERTICAL_SLIDE, true);
  const float screen = h.engine().canvas_size().y;
  EXPECT_FLOAT_EQ(transitions->screenHeight, screen);
  EXPECT_EQ(panel->anchor_min(), (engine::Vec2{0, 0}));
  EXPECT_EQ(panel->anchor_max(), (engine::Vec2{1, 1}));
  EXPECT_EQ(panel->size_delta(), (engine::Vec2{0, 0}));
  EXPECT_FLOAT_EQ(panel->group_opacity(), 1.0f);

  transitions->HideScreen([&] { ++done; }, Ease::Linear);
  h.advance(0.25);
  // Halfway through a linear slide of 0.5 seconds, from y 300 to two screen heights below, so the
  // position is the mean of the two.
  EXPECT_NEAR(panel->anchored_position().y, (300 - 2 * screen) / 2, 1.0f);
  h.advance(0.26);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(panel->active_self());
  EXPECT_FLOAT_EQ(panel->anchored_position().y, -2 * screen);

  // Adds 10 where the hide added 1, so the total of 11 proves that each callback ran once.
  transitions->ShowScreen([&] { done += 10; }, 0, Ease::Linear);
  EXPECT_TRUE(panel->active_self());
  h.advance(0.51);
  EXPECT_EQ(done, 11);
  // The slide back ends at the origin, not at the y of 300 the panel was placed at.
  EXPECT_EQ(panel->anchored_position(), (engine::Vec2{0, 0}));
}

TEST(FaderTest, FadesInAtStartAndToBlackOnRequest) {
  Headless h;
  Node* panel = h.engine().create_node("Fader");
  panel->stretch();
  // No _panel is set here, and the fader then fades the node it sits on.
  auto* fader = panel->add_component<Fader>();
  EXPECT_FLOAT_EQ(panel->group_opacity(), 1.0f);
  h.step();  // start: the fade to white begins
  h.advance(0.5);
  EXPECT_GT(panel->group_opacity(), 0.0f);
  EXPECT_LT(panel->group_opacity(), 1.0f);
  h.advance(0.52);
  EXPECT_FALSE(panel->active_self());

  int left = 0;
  // The shade was switched off by the fade-in, so FadeToBlack has to activate it before it can
  // fade. The callback waits for the whole second: not at 0.9, but by 1.02.
  fader->FadeToBlack([&] { ++left; });
  EXPECT_TRUE(panel->active_self());
  h.advance(0.9);
  EXPECT_EQ(left, 0);
  h.advance(0.12);
  EXPECT_EQ(left, 1);
  EXPECT_FLOAT_EQ(panel->group_opacity(), 1.0f);
}

TEST(FaderTest, TheFadeInLetsTapsThroughAndTheFadeToBlackStopsThem) {
  Headless h;
  // A button of the scene under a shade that covers the whole screen, as the scenes build it.
  Node* scene = h.engine().create_node("Scene");
  scene->stretch();
  Node* play = scene->add_child("Play");
  play->place({0, 0}, {400, 200});
  play->add_component<engine::Image>();
  int clicks = 0;
  play->add_component<engine::Button>()->on_click.add_listener([&] { ++clicks; });
  Node* root = h.engine().create_node("Fader");
  root->stretch();
  // Puts the shade above the scene, so it would be the first thing a tap meets.
  root->set_sort_order(100);
  Node* shade = root->add_child("Panel");
  shade->stretch();
  shade->add_component<engine::Image>();
  auto* fader = root->add_component<Fader>();
  fader->_panel = shade;
  h.step();  // start: the fade to white begins
  h.tap({0, 0});
  EXPECT_EQ(clicks, 1) << "the fading shade took the tap";
  h.advance(1.1);
  fader->FadeToBlack({});
  h.step();
  // The count stays at 1 because the shade now takes the tap as soon as the fade begins, before
  // the screen is dark.
  h.tap({0, 0});
  EXPECT_EQ(clicks, 1) << "a tap went through the fade to black";
}

}  // namespace
}  // namespace Varnelo::Utils
