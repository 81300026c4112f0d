/*
 * Checks single tweens: their values at chosen moments, and what delays, loops, kills, vanished
 * targets and callbacks do to them. Most tests create a tween with a shortcut function, which
 * leaves it to the engine to run, then step the clock and compare the property with a number
 * worked out from linear easing. One test drives a tween object by hand instead, without the
 * engine. Tests that loop over a table reset the animated value and end the tween, or build a new
 * engine for each case, so that no case disturbs the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/drawables.hpp"
#include "fixture.hpp"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::UpdateType;
using engine::Vec2;
namespace tween = engine::tween;

using Tweens = test_support::TweenFixture;

TEST_F(Tweens, MovesLinearlyToTheEndAndCompletesOnce) {
  node->set_anchored_position({100, 0});
  auto t = tween::anchor_pos(node, {200, 40}, 1).set_ease(Ease::Linear).on_complete(note("done"));
  EXPECT_TRUE(t.is_active());
  frames(1, 0.25);
  EXPECT_NEAR(node->anchored_position().x, 125, 1e-3);
  EXPECT_NEAR(node->anchored_position().y, 10, 1e-3);
  frames(2, 0.25);
  EXPECT_NEAR(node->anchored_position().x, 175, 1e-3);
  EXPECT_TRUE(log.empty());
  frames(1, 0.25);
  EXPECT_EQ(node->anchored_position(), (Vec2{200, 40}));
  EXPECT_TRUE(t.is_complete());
  EXPECT_FALSE(t.is_active());
  // Frames past the end must not call on_complete again, and the finished tween must have left the
  // active list.
  frames(3, 0.25);
  EXPECT_EQ(log, (std::vector<std::string>{"done"}));
  EXPECT_EQ(e.tweens().active_count(), 0u);
}

TEST_F(Tweens, EaseByDefaultIsOutQuadAndCanBeChosen) {
  struct Case {
    Ease ease;
    bool set;
    float at_half;
  };
  // The first case sets no ease and so tests the default: 1 - 0.5 * 0.5 = 0.75. InCubic gives 0.5
  // cubed, 0.125. OutBack is already past its goal at half time, so values above 1 have to get
  // through unclamped.
  const Case cases[] = {{Ease::OutQuad, false, 0.75f}, {Ease::InCubic, true, 0.125f}, {Ease::OutBack, true, 1.0876975f}};
  for (const auto& c : cases) {
    // Going from 0 to 1 makes the scale equal to the eased progress itself.
    node->set_scale(0);
    auto t = tween::scale(node, 1.0f, 1);
    if (c.set) t.set_ease(c.ease);
    frames(1, 0.5);
    EXPECT_NEAR(node->scale().x, c.at_half, 1e-4) << engine::ease_name(c.ease);
    t.kill();
  }
}

TEST_F(Tweens, EveryShortcutDrivesItsProperty) {
  auto* image = node->add_component<engine::Image>();
  auto* text = e.create_node("label")->add_component<engine::Text>();
  auto* raw = e.create_node("card")->add_component<engine::RawImage>();
  image->fill_amount = 0;
  const engine::Color red{1, 0, 0, 1};
  // All these tweens run at once, several on the same node. The x and y moves must each leave the
  // other's axis alone.
  tween::anchor_pos_x(node, 10, 1).set_ease(Ease::Linear);
  tween::anchor_pos_y(node, 20, 1).set_ease(Ease::Linear);
  tween::size_delta(node, {300, 50}, 1).set_ease(Ease::Linear);
  tween::rotate(node, -10, 1).set_ease(Ease::Linear);
  tween::fade(node, 0, 1).set_ease(Ease::Linear);
  tween::color(image, red, 1).set_ease(Ease::Linear);
  tween::fill_amount(image, 1, 1).set_ease(Ease::Linear);
  tween::fade(text, 0.5f, 1).set_ease(Ease::Linear);
  tween::color(raw, red, 1).set_ease(Ease::Linear);
  float value = 2;
  // The getter and setter do the work here; the node passed first only decides how long the tween
  // may live.
  tween::to(node, [&] { return value; }, [&](float v) { value = v; }, 4.0f, 1).set_ease(Ease::Linear);
  frames(1, 0.5);
  EXPECT_NEAR(node->anchored_position().x, 5, 1e-4);
  EXPECT_NEAR(node->anchored_position().y, 10, 1e-4);
  EXPECT_NEAR(node->size_delta().x, 200, 1e-3);  // from 100
  EXPECT_NEAR(node->size_delta().y, 75, 1e-3);
  EXPECT_NEAR(node->rotation(), -5, 1e-4);
  // No opacity group was added by the test, so fading a node has to provide one. It fades from 1,
  // which gives 0.5 at half time.
  EXPECT_TRUE(node->has_opacity_group());
  EXPECT_NEAR(node->group_opacity(), 0.5f, 1e-4);
  EXPECT_NEAR(image->color.g, 0.5f, 1e-4);
  EXPECT_NEAR(image->fill_amount, 0.5f, 1e-4);
  EXPECT_NEAR(text->color.a, 0.75f, 1e-4);
  EXPECT_NEAR(text->color.r, 1, 1e-6);  // fading keeps the colour
  EXPECT_NEAR(raw->color.b, 0.5f, 1e-4);
  EXPECT_NEAR(value, 3, 1e-4);
}

TEST_F(Tweens, DelayHoldsTheStartAndPassesItsLeftoverOn) {
  node->set_anchored_position({0, 0});
  auto t = tween::anchor_pos_x(node, 100, 1).set_ease(Ease::Linear).set_delay(0.5f).on_start(note("start"));
  // At 0.4 s the delay of 0.5 s is still running, so neither the value nor the start callback may
  // show.
  frames(2, 0.2);
  EXPECT_EQ(node->anchored_position().x, 0);
  EXPECT_TRUE(log.empty());
  // The start value is read when the delay is over, not when the tween was made.
  node->set_anchored_position({50, 0});
  frames(1, 0.2);  // 0.6 s: 0.1 s into the move
  EXPECT_EQ(log, (std::vector<std::string>{"start"}));
  // A tenth of the way from 50 to 100 is 55. A start value read at creation would have given 10.
  EXPECT_NEAR(node->anchored_position().x, 55, 1e-3);
  frames(5, 0.2);  // 1.6 s: done at 1.5
  EXPECT_EQ(node->anchored_position().x, 100);
  EXPECT_TRUE(t.is_complete());
}

TEST_F(Tweens, TimeScaleAppliesUnlessIgnored) {
  struct Case {
    float time_scale;
    bool ignore;
    float after_four_frames;
  };
  // Four frames of 0.1 s move the node by 0.4 at full speed and by 0.2 at half speed. A tween that
  // ignores the scale gets 0.4 even when time stands still.
  const Case cases[] = {{1, false, 0.4f}, {0.5f, false, 0.2f}, {0, false, 0},
                        {0.5f, true, 0.4f}, {0, true, 0.4f}};
  for (const auto& c : cases) {
    node->set_anchored_position({0, 0});
    e.time().time_scale = c.time_scale;
    auto t = tween::anchor_pos_x(node, 1, 1).set_ease(Ease::Linear).set_update(UpdateType::Normal, c.ignore);
    frames(4, 0.1);
    EXPECT_NEAR(node->anchored_position().x, c.after_four_frames, 1e-4)
        << "scale " << c.time_scale << " ignore " << c.ignore;
    t.kill();
  }
}

// Records the node's x in update and late update, to see which phase a tween wrote in.
class Watcher : public engine::Component {
 public:
  std::vector<float> in_update, in_late;

 protected:
  void update() override { in_update.push_back(node().anchored_position().x); }
  void late_update() override { in_late.push_back(node().anchored_position().x); }
};

TEST_F(Tweens, LateAndFixedUpdatesRunAtTheirPlaceInTheFrame) {
  struct Case {
    UpdateType type;
    float seen_in_late_after_frame_one;  // late updates run before late tweens
    float after_frame_one;
  };
  // 0.05 s frames hold two fixed steps of 0.02 s.
  const Case cases[] = {{UpdateType::Normal, 0.05f, 0.05f}, {UpdateType::Late, 0, 0.05f},
                        {UpdateType::Fixed, 0.04f, 0.04f}};
  for (const auto& c : cases) {
    // A new engine for each case keeps the fixed time left over from one case, 0.05 - 2 * 0.02 =
    // 0.01 s, from adding a fixed step to the next.
    engine::Headless hh;
    auto* n = hh.engine().create_node("n");
    auto* w = n->add_component<Watcher>();
    hh.step(0.02);  // lets the watcher start
    n->set_anchored_position({0, 0});
    // Drops what the warm-up frame recorded, so that entry 0 belongs to the frame under test.
    w->in_late.clear();
    tween::anchor_pos_x(n, 1, 1).set_ease(Ease::Linear).set_update(c.type);
    hh.step(0.05);
    // An assertion that stops the test, since the next line reads entry 0.
    ASSERT_EQ(w->in_late.size(), 1u);
    EXPECT_NEAR(w->in_late[0], c.seen_in_late_after_frame_one, 1e-4) << static_cast<int>(c.type);
    // Read after the whole frame: a late tween has written 0.05 by now, although the watcher's
    // late update still saw 0.
    EXPECT_NEAR(n->anchored_position().x, c.after_frame_one, 1e-4) << static_cast<int>(c.type);
  }
}

TEST_F(Tweens, LoopsRestartOrYoyo) {
  struct Case {
    int loops;
    LoopType type;
    double at;
    float expected;
    bool complete;
  };
  // Each loop lasts 1 s. Yoyo at 1.25 is a quarter into the way back, so 0.75; at 101.25 the loop
  // has index 101, which is odd and also runs backwards. Two yoyo loops end at the start and three
  // at the end. A count of -1 repeats without completing.
  const Case cases[] = {
      {3, LoopType::Restart, 1.25, 0.25f, false}, {3, LoopType::Restart, 3.5, 1, true},
      {2, LoopType::Yoyo, 1.25, 0.75f, false},    {2, LoopType::Yoyo, 2.5, 0, true},
      {3, LoopType::Yoyo, 3.5, 1, true},          {-1, LoopType::Yoyo, 101.25, 0.75f, false},
      {-1, LoopType::Restart, 100.5, 0.5f, false},
  };
  for (const auto& c : cases) {
    engine::Headless hh;
    // This engine is not the fixture's, so it needs its own limit, high enough for a single frame
    // of 101.25 s.
    hh.engine().time().maximum_delta_time = 1000;
    auto* n = hh.engine().create_node("n");
    n->set_anchored_position({0, 0});
    int completions = 0;
    auto t = tween::anchor_pos_x(n, 1, 1).set_ease(Ease::Linear).set_loops(c.loops, c.type).on_complete(
        [&] { ++completions; });
    hh.step(c.at);  // one long frame crosses the loops exactly
    EXPECT_NEAR(n->anchored_position().x, c.expected, 1e-3) << c.loops << " loops at " << c.at;
    EXPECT_EQ(t.is_complete(), c.complete) << c.loops << " loops at " << c.at;
    // on_complete belongs to the tween as a whole: three loops crossed in one frame still give one
    // call.
    EXPECT_EQ(completions, c.complete ? 1 : 0);
  }
}

TEST_F(Tweens, KillStopsWithOrWithoutCompleting) {
  struct Case {
    bool complete;
    int loops;
    LoopType type;
    float expected;
    int callbacks;
  };
  // Completing lands where the last loop would have ended: two yoyo loops give 0, three restarts
  // give 1. A plain kill keeps the 0.25 reached so far and calls nothing.
  const Case cases[] = {{false, 1, LoopType::Restart, 0.25f, 0},
                        {true, 1, LoopType::Restart, 1, 1},
                        {true, 2, LoopType::Yoyo, 0, 1},
                        {true, 3, LoopType::Restart, 1, 1}};
  for (const auto& c : cases) {
    node->set_anchored_position({0, 0});
    int called = 0;
    auto t = tween::anchor_pos_x(node, 1, 1).set_ease(Ease::Linear).set_loops(c.loops, c.type).on_complete(
        [&] { ++called; });
    frames(1, 0.25);
    t.kill(c.complete);
    EXPECT_FALSE(t.is_active());
    EXPECT_EQ(t.is_complete(), c.complete);
    // Without the kill these frames would carry the value on to the end of the first loop.
    frames(3, 0.25);
    EXPECT_NEAR(node->anchored_position().x, c.expected, 1e-4) << c.complete << " " << c.loops;
    EXPECT_EQ(called, c.callbacks);
    t.kill(true);  // a second kill does nothing
    EXPECT_EQ(called, c.callbacks);
  }
}

TEST_F(Tweens, KillingANotYetStartedTweenWithCompleteJumpsToTheEnd) {
  node->set_anchored_position({0, 0});
  auto t = tween::anchor_pos_x(node, 8, 1).set_delay(5).on_start(note("start")).on_complete(note("done"));
  t.kill(true);
  EXPECT_EQ(node->anchored_position().x, 8);
  // The delay of 5 s has hardly begun, yet completing passes through the start, so both callbacks
  // run and in their usual order.
  EXPECT_EQ(log, (std::vector<std::string>{"start", "done"}));
  // The return value counts the tweens that were ended; the one above is already gone.
  EXPECT_EQ(tween::kill(node, true), 0);
}

TEST_F(Tweens, KillByTargetEndsOnlyThatTargetsTweens) {
  auto* other = e.create_node("other");
  auto a = tween::anchor_pos_x(node, 5, 1);
  auto b = tween::scale(node, 2.0f, 1).on_complete(note("b"));
  auto c = tween::anchor_pos_x(other, 5, 1);
  // Completing applies to both tweens of the node: b jumps to its end value and its callback runs.
  // The tween on the other node goes on.
  EXPECT_EQ(tween::kill(node, true), 2);
  EXPECT_FALSE(a.is_active());
  EXPECT_EQ(node->scale(), (Vec2{2, 2}));
  EXPECT_EQ(log, (std::vector<std::string>{"b"}));
  EXPECT_TRUE(c.is_active());
}

// Destroys its node in update on the chosen frame, before the tweens of that frame run.
class Destroyer : public engine::Component {
 public:
  // Counted from 1, because frame is raised before the comparison; the default 0 leaves the node
  // alone.
  int on_frame = 0;
  int frame = 0;

 protected:
  void update() override {
    if (++frame == on_frame) node().destroy();
  }
};

TEST_F(Tweens, DestroyedTargetEndsTheTweenQuietly) {
  float value = 0;
  auto* owner = e.create_node("owner");
  auto* d = owner->add_component<Destroyer>();
  d->on_frame = 3;
  // This tween writes to a local variable and not to the node. The owner is its target only for
  // its lifetime, so it has to stop although its setter would still work.
  auto generic = tween::to(owner, [&] { return value; }, [&](float v) { value = v; }, 1.0f, 1)
                     .set_ease(Ease::Linear)
                     .on_update(note("update"))
                     .on_complete(note("complete"));
  // Shortcuts on the node itself and on a drawable of a child of it.
  auto* child_image = owner->add_child("child")->add_component<engine::Image>();
  auto move = tween::anchor_pos(owner, {500, 500}, 1).on_complete(note("move complete"));
  auto fade = tween::fade(child_image, 0, 1).on_complete(note("fade complete"));
  frames(2, 0.1);
  const float before = value;
  EXPECT_NEAR(before, 0.2f, 1e-4);
  log.clear();
  frames(10, 0.1);  // destroyed on the third frame; the node is freed at its end
  // On the third frame the node was destroyed in update but not yet freed when the tweens ran. The
  // value must already stay at 0.2 in that frame.
  EXPECT_EQ(value, before);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(generic.is_active());
  EXPECT_FALSE(generic.is_complete());
  EXPECT_FALSE(move.is_active());
  EXPECT_FALSE(fade.is_active());
  // Killing or completing what is left touches nothing.
  move.kill(true);
  fade.kill(true);
  EXPECT_TRUE(log.empty());
}

TEST_F(Tweens, DestroyedComponentEndsItsTweenButNotTheNodes) {
  auto* image = node->add_component<engine::Image>();
  auto fade = tween::fade(image, 0, 1).on_complete(note("fade"));
  auto move = tween::anchor_pos_x(node, 10, 1).on_complete(note("move"));
  frames(1, 0.1);
  // The fade belongs to the component and the move to the node, so only the fade ends here. The
  // frames make 1.3 s in all, enough for the move to finish.
  image->destroy();
  frames(12, 0.1);
  EXPECT_FALSE(fade.is_active());
  EXPECT_TRUE(move.is_complete());
  EXPECT_EQ(log, (std::vector<std::string>{"move"}));
}

TEST_F(Tweens, PunchSwingsAroundTheStartAndComesBack) {
  struct Case {
    float duration;
    int vibrato;
    float elasticity;
  };
  // Only the second case is to swing below the start: 10 * 0.5 = 5 swings with full elasticity. In
  // the first and last the product is below 1, and the third has no elasticity.
  const Case cases[] = {{0.25f, 3, 1}, {0.5f, 10, 1}, {1, 10, 0}, {0.25f, 2, 0.5f}};
  for (const auto& c : cases) {
    node->set_scale({1, 1});
    auto t = tween::punch_scale(node, {0.1f, 0.1f}, c.duration, c.vibrato, c.elasticity);
    float highest = 1, lowest = 1;
    // Runs until the tween ends by itself, so the peaks of the whole punch are seen whatever its
    // duration.
    while (t.is_active()) {
      // The peaks are only seen at frame ends. Short frames keep the highest sample close to the
      // true peak, within 0.01 of the full punch.
      h.step(1.0 / 240);
      highest = std::max(highest, node->scale().x);
      lowest = std::min(lowest, node->scale().x);
      EXPECT_FLOAT_EQ(node->scale().x, node->scale().y);
    }
    const auto label = std::to_string(c.duration) + " s, vibrato " + std::to_string(c.vibrato);
    // An exact comparison: the last frame has to restore the start value itself, or repeated
    // punches would let the scale drift.
    EXPECT_EQ(node->scale(), (Vec2{1, 1})) << label;
    EXPECT_GT(highest, 1.09f) << label;  // the first swing reaches the full punch
    EXPECT_LE(highest, 1.1f + 1e-5f) << label;
    // The cast drops the fraction, as in 3 * 0.25 = 0.75, which becomes 0.
    const bool swings_back = c.elasticity > 0 && static_cast<int>(c.vibrato * c.duration) > 2;
    if (swings_back) {
      EXPECT_LT(lowest, 0.99f) << label;
    } else {
      EXPECT_GE(lowest, 1 - 1e-5f) << label;
    }
  }
}

TEST_F(Tweens, StepAdvancesTimeAndApplySetsTheValue) {
  float value = 0;
  // Used without an engine: time passes only through the calls to step.
  engine::ValueTween<float> t([&] { return value; }, [&](float v) { value = v; }, 10, 1);
  t.set_ease(Ease::Linear);
  // apply takes the progress from 0 to 1, so 0.3 of the way to 10 is 3.
  t.apply(0.3f);
  EXPECT_NEAR(value, 3, 1e-5);
  EXPECT_EQ(t.elapsed(), 0);  // applying moves no time
  EXPECT_EQ(t.step(0.5f), 0);
  // The start stays the 0 read at first. Reading it again after apply had written 3 would give 3 +
  // 0.5 * 7 = 6.5.
  EXPECT_NEAR(value, 5, 1e-5);
  // 0.5 + 0.75 runs 0.25 past the duration of 1. This return value is what a sequence needs to
  // pass leftover time on.
  EXPECT_NEAR(t.step(0.75f), 0.25f, 1e-6);  // the time a completed tween did not need
  EXPECT_EQ(value, 10);
  EXPECT_TRUE(t.is_complete());
  // A completed tween uses no time and gives back the whole step.
  EXPECT_EQ(t.step(0.1f), 0.1f);
}

TEST_F(Tweens, ZeroDurationCompletesOnItsFirstFrameEvenWhenTimeStands) {
  e.time().time_scale = 0;
  node->set_anchored_position({0, 0});
  // Endless loops of no length would never get anywhere, so a zero duration completes at once in
  // spite of the -1.
  auto t = tween::anchor_pos_x(node, 7, 0).set_loops(-1).on_complete(note("done"));
  frames(2, 0.1);
  EXPECT_EQ(node->anchored_position().x, 7);
  EXPECT_EQ(log, (std::vector<std::string>{"done"}));
}

TEST_F(Tweens, CallbacksMayAddAndKillTweensDuringTheUpdate) {
  auto* other = e.create_node("other");
  other->set_anchored_position({0, 0});
  // The callback captures both by reference, so they are declared first; victim is filled after
  // the callback is made but before a frame runs it.
  engine::TweenHandle later, victim;
  auto first = tween::anchor_pos_x(node, 1, 0.1f).on_complete([&] {
    log.push_back("first");
    victim.kill();
    later = tween::anchor_pos_x(other, 1, 0.2f).set_ease(Ease::Linear).on_complete(note("later"));
  });
  victim = tween::scale(node, 3.0f, 1).on_complete(note("victim"));
  frames(1, 0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  EXPECT_EQ(node->scale(), (Vec2{1, 1}));  // killed before its turn in the same pass
  EXPECT_EQ(other->anchored_position().x, 0);  // added during the pass: runs from the next one
  frames(1, 0.1);
  // Only the second frame counts for the new tween: 0.1 s of 0.2 s.
  EXPECT_NEAR(other->anchored_position().x, 0.5f, 1e-4);
  frames(1, 0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "later"}));
}

TEST_F(Tweens, KillAllFromACallbackIsSafe) {
  tween::anchor_pos_x(node, 1, 0.1f).on_complete([&] {
    // Called from a callback of one of the tweens being killed, while the update is still going
    // through them. The tween made right afterwards must not fall to the same kill.
    e.tweens().kill_all();
    tween::scale(node, 2.0f, 0.1f).on_complete(note("made after kill_all"));
  });
  // kill_all ends this one without completing it, so its callback stays silent.
  auto survivor = tween::anchor_pos_y(node, 1, 1).on_complete(note("never"));
  frames(5, 0.1);
  EXPECT_FALSE(survivor.is_active());
  EXPECT_EQ(log, (std::vector<std::string>{"made after kill_all"}));
}

TEST_F(Tweens, ThrowingCallbackIsContainedAndTheFrameGoesOn) {
  // The exception must not leave the update: this tween still counts as complete, and the one
  // after it still gets its turn.
  auto bad = tween::anchor_pos_x(node, 1, 0.1f).on_complete([] { throw std::runtime_error("boom"); });
  auto good = tween::scale(node, 2.0f, 0.1f).on_complete(note("good"));
  EXPECT_NO_THROW(frames(2, 0.1));
  EXPECT_TRUE(bad.is_complete());
  EXPECT_EQ(log, (std::vector<std::string>{"good"}));
}

TEST_F(Tweens, EmptyHandlesAndNullTargetsAreHarmless) {
  engine::TweenHandle empty;
  // Each setter returns a handle to chain on, so an empty one has to pass through the whole chain
  // without effect.
  empty.set_ease(Ease::InBack).set_delay(1).on_complete(note("x")).kill(true);
  EXPECT_FALSE(empty.is_active());
  // A null target gives back an invalid handle, and no callback may come even after the duration
  // has passed.
  auto none = tween::anchor_pos(nullptr, {1, 1}, 1).on_complete(note("y"));
  EXPECT_FALSE(none.valid());
  frames(3, 0.5);
  EXPECT_TRUE(log.empty());
}

}  // namespace
