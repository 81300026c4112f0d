/*
 * Checks how drags become swipe gestures, first through the classifying rule alone and then with
 * simulated input. In the fixture a drag over a full-screen surface reaches its TouchGesture,
 * which may drop it for coming too soon or while profile settings are open; otherwise subscribers
 * are told, and the fixture's subscriber appends the gesture to a list. The last test puts a
 * scrolling list on top to see which of the two takes a drag.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "session/universal_constants.hpp"
#include "ui/touch_gesture.hpp"

namespace Varnelo::Utils {
namespace {

using engine::Headless;
using engine::Node;
using engine::Vec2;
using G = TouchGesture::TouchGestureEnum;

TEST(TouchGestureRule, LongerAxisWinsAndATieIsHorizontal) {
  struct Case {
    Vec2 direction;
    G expected;
  };
  // Only the sign of the longer axis counts, so {0.2, -1} is down. On a tie x decides, and an x
  // that is not positive means left, which is why {0, 0} comes out as SWIPE_LEFT.
  const Case cases[] = {
      {{0, 1}, G::SWIPE_UP},        {{0.2f, -1}, G::SWIPE_DOWN}, {{1, 0.5f}, G::SWIPE_RIGHT},
      {{-1, 0.9f}, G::SWIPE_LEFT},  {{1, 1}, G::SWIPE_RIGHT},    {{-1, -1}, G::SWIPE_LEFT},
      {{0, 0}, G::SWIPE_LEFT},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TouchGesture::Classify(c.direction), c.expected) << c.direction.x << "," << c.direction.y;
}

struct GestureFixture : ::testing::Test {
  Headless h;
  TouchGesture* gesture = nullptr;
  std::vector<G> seen;
  // Holds the subscription for the length of the test. Declared last, it is destroyed before the
  // list its callback writes to and before the engine.
  Subscription sub;

  void SetUp() override {
    // The flag is static, so it is cleared both before and after a test.
    UniversalConstants::IsProfileSettingActive = false;
    Node* surface = h.engine().create_node("Surface");
    surface->stretch();
    surface->add_component<engine::Image>();
    gesture = surface->add_component<TouchGesture>();
    sub = gesture->OnTouchGestureDetect.Add([this](G g) { seen.push_back(g); });
    h.step();
  }
  void TearDown() override { UniversalConstants::IsProfileSettingActive = false; }

  // A swipe takes 4 frames of input; the rest of `seconds` passes idle.
  void swipe_then_wait(Vec2 from, Vec2 to, double seconds) {
    h.drag(from, to, 2);
    // Taking off the drag's own frames makes `seconds` the distance between the starts of two
    // swipes. It must be at least 4 frames long.
    h.advance(seconds - 4 * Headless::kFrame);
  }
};

TEST_F(GestureFixture, SwipesCloserThanOneSecondAreDropped) {
  swipe_then_wait({0, 0}, {0, 300}, 0.8);   // t = 0: heard
  swipe_then_wait({0, 0}, {300, 0}, 0.4);   // t = 0.8: dropped
  // Only 0.4 s after the dropped swipe but 1.2 s after the heard one: the spacing counts from the
  // last swipe that was heard.
  swipe_then_wait({0, 0}, {0, -300}, 1.0);  // t = 1.2: heard
  EXPECT_EQ(seen, (std::vector<G>{G::SWIPE_UP, G::SWIPE_DOWN}));
}

TEST_F(GestureFixture, DiagonalDragCountsAsHorizontal) {
  h.drag({0, 0}, {-200, 200}, 4);
  EXPECT_EQ(seen, (std::vector<G>{G::SWIPE_LEFT}));
}

TEST_F(GestureFixture, IgnoredWhileProfileSettingsAreOpen) {
  UniversalConstants::IsProfileSettingActive = true;
  h.drag({0, 0}, {300, 0}, 2);
  EXPECT_TRUE(seen.empty());
  // An ignored swipe does not start the 1 s spacing.
  UniversalConstants::IsProfileSettingActive = false;
  h.drag({0, 0}, {300, 0}, 2);
  EXPECT_EQ(seen, (std::vector<G>{G::SWIPE_RIGHT}));
}

TEST_F(GestureFixture, RaisingByCodeReachesSubscribersAndEndedHandlesStopHearing) {
  gesture->TouchGestureDetect(G::SWIPE_DOWN);
  sub.Reset();
  gesture->TouchGestureDetect(G::SWIPE_UP);
  EXPECT_EQ(seen, (std::vector<G>{G::SWIPE_DOWN}));
}

// Counts the presses that arrive at the surface, to show whether the list on top passes them on.
struct PressProbe : engine::Component, engine::IPointerDownHandler {
  int presses = 0;
  void on_pointer_down(const engine::PointerEvent&) override { ++presses; }
};

TEST_F(GestureFixture, CrossAxisDragInAVerticalListGoesToTheSwipeDetector) {
  auto* probe = h.engine().find("Surface")->add_component<PressProbe>();
  Node* view = h.engine().find("Surface")->add_child("List");
  view->place({0, 0}, {600, 600});
  view->add_component<engine::Image>();
  Node* content = view->add_child("Content");
  // Hung from the top edge of the view at full width, 2000 tall in a 600 window, which leaves 1400
  // units to scroll.
  content->set_anchors({0, 1}, {1, 1});
  content->set_pivot({0.5f, 1});
  content->set_size_delta({0, 2000});
  auto* list = view->add_component<ScrollRectEx>();
  list->content = content;
  h.step();

  h.drag({0, 0}, {250, 30}, 3);  // mostly sideways: the parent's swipe
  EXPECT_EQ(seen, (std::vector<G>{G::SWIPE_RIGHT}));
  // The press landed on the list, yet the parent must get it exactly once.
  EXPECT_EQ(probe->presses, 1);
  EXPECT_FLOAT_EQ(content->anchored_position().y, 0.0f);

  // Waits out the 1 s spacing; otherwise a swipe wrongly passed to the parent would be dropped
  // there and the count of 1 would prove nothing.
  h.advance(1.1);
  h.drag({0, -200}, {20, 100}, 3);  // mostly along the list: it scrolls itself
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_GT(content->anchored_position().y, 100.0f);
}

}  // namespace
}  // namespace Varnelo::Utils
