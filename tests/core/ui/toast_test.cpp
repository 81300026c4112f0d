/*
 * Follows a toast through its timeline of about three seconds: it rises and grows, holds, fades,
 * then resets. Toast::Show is static and reports through its result whether a toast existed to
 * take the text. The fixture works out the two resting heights that the timeline moves between.
 */
#include <gtest/gtest.h>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "ui/overlay_builders.hpp"
#include "core/ui/toast.hpp"

namespace Varnelo::Utils {
namespace {

using engine::Headless;

TEST(ToastTest, WithoutAToastInTheSceneShowIsRefused) {
  Headless h;
  h.step();
  EXPECT_FALSE(Toast::Show("nobody hears"));
}

struct ToastFixture : ::testing::Test {
  Headless h;
  Toast* toast = nullptr;
  engine::Node* label = nullptr;
  float low = 0, high = 0;

  void SetUp() override {
    toast = AddToast(h.engine());
    h.step();
    label = toast->_panelRect;
    // The height is cut to an int and divided as one, which rounds toward zero: 1001 would give
    // -500 and -333. Float division would miss the exact comparisons below for such heights.
    const int screen = static_cast<int>(h.engine().canvas_size().y);
    low = static_cast<float>(-screen / 2);
    high = static_cast<float>(-screen / 3);
  }
};

TEST_F(ToastFixture, RunsItsThreeSecondTimeline) {
  ASSERT_TRUE(Toast::Show("Copied!"));
  EXPECT_EQ(toast->text->text, "Copied!");
  EXPECT_TRUE(label->active_self());
  EXPECT_FLOAT_EQ(label->anchored_position().y, low);
  EXPECT_FLOAT_EQ(label->scale().x, 0.5f);

  h.advance(0.5);
  EXPECT_NEAR(toast->_panel->group_opacity(), 1.0f, 1e-4);
  EXPECT_GT(label->anchored_position().y, low);
  h.advance(0.5);
  EXPECT_FLOAT_EQ(label->anchored_position().y, high);
  EXPECT_FLOAT_EQ(label->scale().x, 1.0f);
  // This brings the total to 1.99 s, the end of the hold. At 2.5 s the fade is under way, so only
  // a wide opacity range is checked.
  h.advance(0.99);  // held
  EXPECT_FLOAT_EQ(toast->_panel->group_opacity(), 1.0f);
  h.advance(0.51);
  EXPECT_GT(toast->_panel->group_opacity(), 0.05f);
  EXPECT_LT(toast->_panel->group_opacity(), 0.95f);
  EXPECT_TRUE(label->active_self());

  h.advance(0.51);  // 3 s and a frame: gone
  EXPECT_FALSE(label->active_self());
  EXPECT_EQ(toast->text->text, "");
  EXPECT_FLOAT_EQ(label->anchored_position().y, low);
  EXPECT_FLOAT_EQ(toast->_panel->group_opacity(), 0.0f);
  EXPECT_FALSE(toast->IsShowing());
}

TEST_F(ToastFixture, ANewToastReplacesTheShownOneAndRestartsTheTimeline) {
  Toast::Show("first");
  // At 2.5 s the first toast is already fading and would vanish 0.5 s later. Full opacity 1 s
  // after the second call shows the old timeline was dropped.
  h.advance(2.5);
  Toast::Show("second");
  EXPECT_EQ(toast->text->text, "second");
  h.advance(1.0);
  EXPECT_TRUE(label->active_self());
  EXPECT_FLOAT_EQ(toast->_panel->group_opacity(), 1.0f);
  h.advance(2.05);
  EXPECT_FALSE(label->active_self());
}

TEST_F(ToastFixture, TheToastBelongsToItsScene) {
  toast->node().destroy();
  // Destruction is deferred to the end of a frame, so the step is needed. After it, the toast and
  // label pointers dangle.
  h.step();
  EXPECT_FALSE(Toast::Show("after the scene"));
}

}  // namespace
}  // namespace Varnelo::Utils
