/*
 * Drives a scroll view with injected pointer drags and wheel turns in a headless engine and checks
 * where its content ends up. The fixture's column is 800 units taller than its viewport, so the
 * content's y runs from 0 at the top to 800 at the bottom, and the normalized position is 1 - y /
 * 800. Where a test injects a single press, move, release or wheel turn, it runs a frame before
 * looking at the result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/scroll_view.hpp"

namespace engine {
namespace {

// A 400 x 400 viewport at the centre over a 400 x 1200 column anchored at its top.
struct VerticalScroll : ::testing::Test {
  Headless h;
  Node* view = nullptr;
  Node* content = nullptr;
  ScrollView* scroll = nullptr;
  std::vector<Vec2> changes;

  void SetUp() override {
    view = h.engine().create_node("View");
    view->place({0, 0}, {400, 400});
    view->add_component<Image>();
    content = view->add_child("Content");
    // Anchored along the whole top edge, so a size delta of 0 across means as wide as the view,
    // and y is the distance scrolled from the top.
    content->set_anchors({0, 1}, {1, 1});
    content->set_pivot({0.5f, 1});
    content->set_anchored_position({0, 0});
    content->set_size_delta({0, 1200});
    scroll = view->add_component<ScrollView>();
    scroll->content = content;
    // Off, so that a released drag leaves the content at an exact position; the inertia test turns
    // it back on.
    scroll->inertia = false;
    scroll->on_value_changed.add_listener([this](Vec2 p) { changes.push_back(p); });
    h.step();
  }
};

TEST_F(VerticalScroll, NormalizedPositionRunsFromTopOneToBottomZero) {
  EXPECT_FLOAT_EQ(scroll->vertical_normalized_position(), 1.0f);
  scroll->set_vertical_normalized_position(0);
  EXPECT_FLOAT_EQ(content->anchored_position().y, 800.0f);
  EXPECT_FLOAT_EQ(scroll->vertical_normalized_position(), 0.0f);
  scroll->set_vertical_normalized_position(0.5f);
  EXPECT_FLOAT_EQ(content->anchored_position().y, 400.0f);
  ASSERT_FALSE(changes.empty());
  EXPECT_FLOAT_EQ(changes.back().y, 0.5f);
}

TEST_F(VerticalScroll, DragMovesContentWithThePointer) {
  // Four moves of 50 reach -50, 0, 50 and 100. Counted from -50 that is 150, a position of 1 - 150
  // / 800 = 0.8125.
  h.drag({0, -100}, {0, 100}, 4);
  // The drag begins at the first move (-50), past the threshold; the content follows from there.
  EXPECT_FLOAT_EQ(content->anchored_position().y, 150.0f);
  EXPECT_FLOAT_EQ(content->anchored_position().x, 0.0f);
  const float p = scroll->vertical_normalized_position();
  EXPECT_FLOAT_EQ(p, 1.0f - 150.0f / 800.0f);
}

TEST_F(VerticalScroll, PullPastTheTopOvershootsThenSpringsBack) {
  // Pull down from the top: the content lags (rubber band) and the position passes 1.
  h.press({0, -100});
  h.step();
  for (int i = 1; i <= 5; ++i) {
    h.move({0, -100.0f - 60.0f * static_cast<float>(i)});
    h.step();
  }
  // Past the top y is negative, hence the sign. The pointer went 5 x 60 = 300 down, so anything
  // short of 300 shows the resistance.
  const float pulled = -content->anchored_position().y;
  EXPECT_GT(pulled, 0.0f);
  EXPECT_LT(pulled, 300.0f);
  EXPECT_GT(scroll->vertical_normalized_position(), 1.0f);
  h.release({0, -400});
  h.step();
  // One frame after the release the content is still past the end: it eases back over time, even
  // with inertia off.
  EXPECT_GT(scroll->vertical_normalized_position(), 1.0f);
  h.advance(1.0);
  EXPECT_NEAR(scroll->vertical_normalized_position(), 1.0f, 1e-4);
  EXPECT_NEAR(content->anchored_position().y, 0.0f, 1e-3);
}

TEST_F(VerticalScroll, ClampedStopsAtTheEnd) {
  scroll->movement = ScrollView::Movement::Clamped;
  h.drag({0, -100}, {0, -400}, 5);
  EXPECT_FLOAT_EQ(content->anchored_position().y, 0.0f);
  scroll->set_vertical_normalized_position(0);
  // Already at the bottom, so a further turn down must leave the position at exactly 0.
  h.wheel({0, 0}, {0, -5});
  h.step();
  EXPECT_FLOAT_EQ(scroll->vertical_normalized_position(), 0.0f);
}

TEST_F(VerticalScroll, WheelScrollsDownAndUp) {
  h.wheel({0, 0}, {0, -2});
  h.step();
  EXPECT_FLOAT_EQ(content->anchored_position().y, 2 * scroll->scroll_sensitivity);
  h.wheel({0, 0}, {0, 1});
  h.step();
  EXPECT_FLOAT_EQ(content->anchored_position().y, scroll->scroll_sensitivity);
}

TEST_F(VerticalScroll, InertiaKeepsGlidingAndSlowsDown) {
  scroll->inertia = true;
  // Starting in the middle leaves 400 units of travel either way, room for the drag and the glide
  // after it.
  scroll->set_vertical_normalized_position(0.5f);
  h.drag({0, -100}, {0, 60}, 4);
  const float released = content->anchored_position().y;
  h.step();
  const float v1 = scroll->velocity().y;
  EXPECT_GT(v1, 0.0f);
  h.advance(0.5);
  EXPECT_GT(content->anchored_position().y, released);
  EXPECT_LT(scroll->velocity().y, v1);
}

// The content is 600 wider than the view and held at its left edge, so x goes from 0 to -600 as
// the position goes from 0 to 1.
TEST(HorizontalScroll, NormalizedPositionRunsLeftToRight) {
  Headless h;
  Node* view = h.engine().create_node("View");
  view->place({0, 0}, {400, 200});
  Node* content = view->add_child("Content");
  content->set_anchors({0, 0}, {0, 1});
  content->set_pivot({0, 0.5f});
  content->set_size_delta({1000, 0});
  auto* scroll = view->add_component<ScrollView>();
  scroll->content = content;
  scroll->horizontal = true;
  scroll->vertical = false;
  h.step();
  EXPECT_FLOAT_EQ(scroll->horizontal_normalized_position(), 0.0f);
  scroll->set_horizontal_normalized_position(1);
  EXPECT_FLOAT_EQ(content->anchored_position().x, -600.0f);
  // A vertical wheel scrolls a horizontal-only view.
  h.wheel({0, 0}, {0, 1});
  h.step();
  EXPECT_FLOAT_EQ(content->anchored_position().x, -600.0f + scroll->scroll_sensitivity);
}

}  // namespace
}  // namespace engine
