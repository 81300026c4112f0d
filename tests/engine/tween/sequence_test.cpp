/*
 * Plays sequences of tweens on a headless engine with hand-fed frame lengths and checks where the
 * node ends up, which callbacks ran and in what order. The steps made by move_x and move_y write
 * their start and end into the fixture's log, so one list of strings shows the order of play. A
 * test builds a sequence, steps some frames, then reads the log, the node and the handle. The
 * frame lengths end inside a step, exactly on a boundary or past the end, because time left over
 * from one step has to flow into the next.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::Vec2;
namespace tween = engine::tween;
using Strings = std::vector<std::string>;

using Sequences = test_support::TweenFixture;

// A linear move of the node's x, logged at start and end.
struct Moves : test_support::TweenFixture {
  // The callbacks sit on the step itself, so they fire when the sequence reaches it and not when
  // it is built. Linear easing turns expected positions into plain fractions: 0.1 s of a 0.5 s
  // move from 0 to 100 gives 20.
  engine::TweenHandle move_x(float to, float duration, const std::string& name) {
    return tween::anchor_pos_x(node, to, duration)
        .set_ease(Ease::Linear)
        .on_start(note(name + " start"))
        .on_complete(note(name + " done"));
  }
  engine::TweenHandle move_y(float to, float duration, const std::string& name) {
    return tween::anchor_pos_y(node, to, duration)
        .set_ease(Ease::Linear)
        .on_start(note(name + " start"))
        .on_complete(note(name + " done"));
  }
  // The moves name only an end value and read their start from the node, so the node needs a known
  // position first.
  Moves() { node->set_anchored_position({0, 0}); }
};

TEST_F(Moves, AFrameLongerThanTheWholeSequenceFinishesItInOrder) {
  auto s = tween::sequence()
               .append(move_x(100, 0.5f, "a"))
               .append_callback(note("cb1"))
               .append(move_y(50, 0.5f, "b"))
               .append_interval(0.25f)
               .append_callback(note("cb2"))
               .on_complete(note("seq done"));
  // The steps add up to 0.5 + 0.5 + 0.25 = 1.25 s, so this single frame has to run all of them.
  h.step(3);
  EXPECT_EQ(log, (Strings{"a start", "a done", "cb1", "b start", "b done", "cb2", "seq done"}));
  EXPECT_EQ(node->anchored_position(), (Vec2{100, 50}));
  EXPECT_TRUE(s.is_complete());
}

TEST_F(Moves, LeftoverTimeOfAStepFlowsIntoTheNext) {
  auto s = tween::sequence().append(move_x(100, 0.5f, "a")).append(move_y(100, 0.5f, "b"));
  frames(2, 0.3);  // 0.6 s: a is done, b is 0.1 s in
  EXPECT_EQ(node->anchored_position().x, 100);
  // A running step is compared with a tolerance, while the finished x above must be exactly 100: a
  // completed step is set to its end value.
  EXPECT_NEAR(node->anchored_position().y, 20, 1e-3);
  EXPECT_EQ(log, (Strings{"a start", "a done", "b start"}));
  frames(2, 0.3);
  EXPECT_TRUE(s.is_complete());
  EXPECT_EQ(node->anchored_position().y, 100);
}

TEST_F(Moves, CallbackAtAnExactBoundaryFiresOnThatFrame) {
  auto s = tween::sequence().append(move_x(100, 0.5f, "a")).append_callback(note("cb")).append(move_y(10, 0.5f, "b"));
  // 0.25 has an exact binary form, so two frames add up to 0.5 with no rounding and really hit the
  // boundary.
  frames(1, 0.25);
  EXPECT_EQ(log, (Strings{"a start"}));
  frames(1, 0.25);  // exactly 0.5 s
  // b starts in the same frame with no time left to spend, so its start is logged while y is still
  // 0.
  EXPECT_EQ(log, (Strings{"a start", "a done", "cb", "b start"}));
  EXPECT_EQ(node->anchored_position(), (Vec2{100, 0}));
  frames(2, 0.25);
  EXPECT_TRUE(s.is_complete());
}

TEST_F(Moves, JoinRunsBesideTheLastAndInsertAtItsTime) {
  auto* other = e.create_node("other");
  other->set_scale(1);
  auto s = tween::sequence()
               .append(move_x(100, 1, "a"))
               .join(move_y(100, 0.5f, "b"))
               .insert(0.25f, tween::scale(other, 2.0f, 0.5f).set_ease(Ease::Linear).on_start(note("c start")))
               .insert_callback(0.9f, note("at 0.9"))
               .append(tween::rotate(node, 90, 1).set_ease(Ease::Linear).on_start(note("d start")));
  // The joined and inserted steps all end within the first second, so the last append begins at 1
  // and ends at 2.
  EXPECT_FLOAT_EQ(s->duration(), 2);
  frames(1, 0.5);
  EXPECT_NEAR(node->anchored_position().x, 50, 1e-3);
  EXPECT_EQ(node->anchored_position().y, 100);
  // The inserted scale began at 0.25 and is halfway through its 0.5 s: from 1 to 2 that is 1.5.
  EXPECT_NEAR(other->scale().x, 1.5f, 1e-4);
  frames(1, 0.5);
  // The log follows the timeline and not the order of the build calls: c starts at 0.25 before b
  // ends at 0.5, and the callback at 0.9 comes before a ends at 1.
  EXPECT_EQ(log, (Strings{"a start", "b start", "c start", "b done", "at 0.9", "a done", "d start"}));
  EXPECT_EQ(other->scale().x, 2);
  frames(1, 0.5);
  EXPECT_NEAR(node->rotation(), 45, 1e-3);
  frames(1, 0.5);
  EXPECT_TRUE(s.is_complete());
  EXPECT_EQ(node->rotation(), 90);
}

TEST_F(Moves, NestedDelaysAndSequencesTakeTheirPlace) {
  auto inner = tween::sequence().append(move_y(10, 0.5f, "inner a")).append_callback(note("inner cb"));
  auto s = tween::sequence().append(move_x(10, 0.5f, "a").set_delay(0.5f)).append(inner);
  // A step's delay counts towards its length: 0.5 of delay, 0.5 of move and 0.5 of the inner
  // sequence.
  EXPECT_FLOAT_EQ(s->duration(), 1.5f);
  frames(1, 0.75);
  EXPECT_NEAR(node->anchored_position().x, 5, 1e-3);
  frames(1, 0.75);
  EXPECT_EQ(log, (Strings{"a start", "a done", "inner a start", "inner a done", "inner cb"}));
  EXPECT_TRUE(s.is_complete());
  EXPECT_TRUE(inner.is_complete());
  // Nothing may stay active once the outer sequence is done, not even the inner one that had a
  // handle of its own.
  EXPECT_EQ(e.tweens().active_count(), 0u);
}

TEST_F(Moves, RestartLoopsReplayFromTheStart) {
  int callbacks = 0;
  auto s = tween::sequence()
               .append(move_x(100, 0.5f, "a"))
               .append_callback([&] { ++callbacks; })
               .append(move_y(100, 0.5f, "b"))
               .set_loops(2);
  // One loop lasts 1 s. The callback at 0.5 fired in the first loop and is not yet due again, so
  // the count is 1.
  frames(1, 1.25);  // the second loop, 0.25 s in: b is back at its start
  EXPECT_NEAR(node->anchored_position().x, 50, 1e-3);
  EXPECT_EQ(node->anchored_position().y, 0);
  EXPECT_EQ(callbacks, 1);
  frames(1, 1);
  EXPECT_EQ(callbacks, 2);
  EXPECT_EQ(node->anchored_position(), (Vec2{100, 100}));
  EXPECT_TRUE(s.is_complete());
}

TEST_F(Moves, YoyoLoopsPlayTheSequenceBackwards) {
  auto s = tween::sequence().append(move_x(100, 0.5f, "a")).append(move_y(100, 0.5f, "b")).set_loops(2, LoopType::Yoyo);
  // The second pass runs from 1 down to 0, so 0.25 s into it is 0.75 on the timeline, halfway
  // through b.
  frames(1, 1.25);  // on the way back, 0.75 s along the timeline
  EXPECT_EQ(node->anchored_position().x, 100);
  EXPECT_NEAR(node->anchored_position().y, 50, 1e-3);
  frames(1, 0.5);  // 0.25 s along the timeline
  EXPECT_NEAR(node->anchored_position().x, 50, 1e-3);
  // The frame jumped back over the beginning of b, which must land exactly on its start and not
  // keep the last value it wrote.
  EXPECT_EQ(node->anchored_position().y, 0);
  frames(1, 0.5);
  EXPECT_TRUE(s.is_complete());
  EXPECT_EQ(node->anchored_position(), (Vec2{0, 0}));
}

TEST_F(Moves, KillingASequenceWithCompleteSetsEveryStepToItsEnd) {
  auto s = tween::sequence()
               .append(move_x(100, 0.5f, "a"))
               .append_callback(note("inserted"))
               .append(move_y(100, 0.5f, "b"))
               .on_complete(note("seq done"));
  frames(1, 0.25);
  // b has not begun at this point; completing still starts and ends it, so both of its lines
  // appear in the log.
  s.kill(true);
  EXPECT_EQ(node->anchored_position(), (Vec2{100, 100}));
  // Inserted callbacks mark moments of playback; completing jumps over them.
  EXPECT_EQ(log, (Strings{"a start", "a done", "b start", "b done", "seq done"}));
  log.clear();
  frames(4, 0.25);
  EXPECT_TRUE(log.empty());
}

TEST_F(Moves, KillingASequenceWithoutCompleteFreezesIt) {
  auto s = tween::sequence().append(move_x(100, 1, "a")).append_callback(note("cb")).on_complete(note("seq done"));
  frames(1, 0.5);
  s.kill();
  // Two more seconds would be ample to finish the move and reach the callback if the sequence were
  // still running.
  frames(4, 0.5);
  EXPECT_NEAR(node->anchored_position().x, 50, 1e-3);
  EXPECT_EQ(log, (Strings{"a start"}));
}

TEST_F(Moves, ASequenceDiesQuietlyWithATargetOfItsSteps) {
  auto* card = e.create_node("card");
  card->set_anchored_position({0, 0});
  auto s = tween::sequence()
               .append(tween::anchor_pos_x(card, 1000, 0.5f).on_complete(note("moved")))
               .append_callback(note("moved out"))
               .on_complete(note("seq done"));
  frames(1, 0.25);
  // The sequence ends because the target of a step is gone. The callbacks after that step must
  // stay silent too, although they do not touch the card.
  card->destroy();
  frames(4, 0.25);
  EXPECT_FALSE(s.is_active());
  EXPECT_FALSE(s.is_complete());
  EXPECT_TRUE(log.empty());
}

TEST_F(Moves, LinkedNodeEndsASequenceOfCallbacks) {
  auto* owner = e.create_node("owner");
  // A delayed call animates no node whose end could stop it, so the link ties its life to the
  // owner.
  auto s = tween::delayed_call(0.5f, note("late call")).set_link(owner);
  frames(1, 0.25);
  owner->destroy();
  frames(4, 0.25);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(s.is_active());
  // The same call without a link does fire, which shows that the silence above came from the link.
  auto free_call = tween::delayed_call(0.5f, note("free call"));
  frames(2, 0.25);
  EXPECT_EQ(log, (Strings{"free call"}));
}

TEST_F(Moves, CallbacksOnlySequenceRunsAtOnceAndInOrder) {
  // All three callbacks stand at time 0; equal times run in the order in which they were added.
  auto s = tween::sequence().append_callback(note("one")).insert_callback(0, note("two")).append_callback(note("three"));
  frames(1, 0.01);
  EXPECT_EQ(log, (Strings{"one", "two", "three"}));
  EXPECT_TRUE(s.is_complete());
}

TEST_F(Moves, SequenceCallbackMayKillTheSequence) {
  // Declared before it is filled because the callback captures it by reference; the handle is
  // assigned before any frame runs.
  engine::SequenceHandle s;
  s = tween::sequence()
          .append(move_x(100, 0.5f, "a"))
          .append_callback([&] {
            log.push_back("stop");
            s.kill();
          })
          .append(move_y(100, 0.5f, "b"));
  // The frame has time enough for both moves, but after the kill the rest of it must not flow into
  // b.
  h.step(2);
  EXPECT_EQ(log, (Strings{"a start", "a done", "stop"}));
  EXPECT_EQ(node->anchored_position().y, 0);
}

}  // namespace
