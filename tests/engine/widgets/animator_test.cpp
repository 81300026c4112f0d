/*
 * Checks an animator that shows textures one after another and switches between states. The
 * fixture builds a controller with three states and three transitions; the tests set parameters or
 * call play, let time pass through tick or the engine, and compare the current state and the shown
 * texture. Each test steps the engine by zero seconds before it feeds any time, so that the
 * animator is in its first state when counting begins.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/animator.hpp"

namespace engine {
namespace {

// The pixels are all the same, but each texture is an object of its own, so comparing pointers
// tells the frames apart.
std::vector<TexturePtr> frames(int n) {
  std::vector<TexturePtr> out;
  for (int i = 0; i < n; ++i) out.push_back(Texture::from_rgba(1, 1, {0, 0, 0, 255}));
  return out;
}

struct AnimatorFixture : ::testing::Test {
  Headless h;
  Image* image = nullptr;
  Animator* animator = nullptr;
  std::vector<TexturePtr> idle = frames(4), win = frames(2), lose = frames(3);
  std::vector<std::string> entered;

  void SetUp() override {
    Node* n = h.engine().create_node("Picture");
    image = n->add_component<Image>();
    animator = n->add_component<Animator>();
    AnimatorController c;
    // At 10 frames a second each frame lasts 0.1 s. The flag after the rate makes the state loop,
    // and the callback runs when the state is entered.
    c.states.push_back({"Idle", idle, 10, true, [this] { entered.push_back("Idle"); }});
    c.states.push_back({"Win", win, 10, false, [this] { entered.push_back("Win"); }});
    c.states.push_back({"Lose", lose, 10, false, {}});
    using Op = AnimatorCondition::Op;
    // The last two values are the exit time: this transition does not wait for it, while the next
    // has no condition and waits for one full run.
    c.transitions.push_back({"Idle", "Win", {{"score", Op::Greater, 5}}, false, 1});
    c.transitions.push_back({"Win", "Idle", {}, true, 1});
    c.transitions.push_back({"", "Lose", {{"dead", Op::If, 0}}, false, 1});
    animator->controller = c;
  }
};

TEST_F(AnimatorFixture, StartsInTheFirstStateAndLoopsItsFrames) {
  h.step(0.0);
  EXPECT_EQ(animator->current_state(), "Idle");
  EXPECT_EQ(image->texture, idle[0]);
  animator->tick(0.25f);
  // 0.25 s at 10 frames a second is 2.5, cut down to frame 2.
  EXPECT_EQ(image->texture, idle[2]);
  animator->tick(0.2f);  // 0.45 s: the fifth frame wraps to the first
  EXPECT_EQ(image->texture, idle[0]);
}

TEST_F(AnimatorFixture, FloatConditionAndExitTimeDriveTransitions) {
  h.step(0.0);
  // Greater is strict, so a score equal to the limit of 5 must not switch.
  animator->set_float("score", 5);
  animator->tick(0.05f);
  EXPECT_EQ(animator->current_state(), "Idle");
  animator->set_float("score", 6);
  animator->tick(0.05f);
  EXPECT_EQ(animator->current_state(), "Win");
  // The new state begins at its first frame; the time spent in Idle does not carry over.
  EXPECT_EQ(image->texture, win[0]);
  // Back below the limit, or the return to Idle would let the first transition fire again.
  animator->set_float("score", 0);
  animator->tick(0.15f);  // three quarters through a two-frame, 0.2 s run: stays
  EXPECT_EQ(animator->current_state(), "Win");
  EXPECT_EQ(image->texture, win[1]);
  // 0.25 s in all is past the 0.2 s run, so the exit time is reached.
  animator->tick(0.1f);
  EXPECT_EQ(animator->current_state(), "Idle");
  EXPECT_EQ(entered, (std::vector<std::string>{"Idle", "Win", "Idle"}));
}

TEST_F(AnimatorFixture, BoolFromAnyStateAndNonLoopingHoldsLastFrame) {
  h.step(0.0);
  animator->set_bool("dead", true);
  animator->tick(0.01f);
  EXPECT_EQ(animator->current_state(), "Lose");
  // Far beyond the 0.3 s of the three frames, with the condition still true.
  animator->tick(5.0f);
  EXPECT_EQ(animator->current_state(), "Lose");  // no re-entry into itself
  EXPECT_EQ(image->texture, lose[2]);
}

TEST_F(AnimatorFixture, CallbackTargetAndTimeScale) {
  std::vector<int> shown;
  // With no image to write to, the frames are reported only through on_frame, and the texture
  // stays null.
  animator->target = nullptr;
  animator->on_frame = [&](const std::string&, int frame) { shown.push_back(frame); };
  h.step(0.0);
  h.engine().time().time_scale = 0;
  h.advance(0.5);
  EXPECT_EQ(shown, (std::vector<int>{0}));
  EXPECT_EQ(image->texture, nullptr);
  // From here real time counts although the scale is still 0: 0.1 s leads to frame 1.
  animator->ignore_time_scale = true;
  h.advance(0.1);
  EXPECT_EQ(shown.back(), 1);
}

TEST_F(AnimatorFixture, PlayUnknownStateIsRefused) {
  h.step(0.0);
  EXPECT_FALSE(animator->play("Nope"));
  EXPECT_EQ(animator->current_state(), "Idle");
  // play switches at once, without a tick and without looking at the transitions.
  EXPECT_TRUE(animator->play("Win"));
  EXPECT_EQ(animator->current_state(), "Win");
}

}  // namespace
}  // namespace engine
