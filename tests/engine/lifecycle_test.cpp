/*
 * Fixes the order in which the engine calls component hooks by comparing a log of lines such as
 * "a.update" with an exact list. Waking and enabling happen as soon as a component is added to an
 * active node, while start waits for a frame, which then runs the fixed, update and late phases.
 * Destruction is put off until the frame ends. The second half uses Hub to check which instance a
 * scene singleton keeps, and when that slot is freed.
 */
#include <gtest/gtest.h>

#include "engine/console.hpp"
#include "engine/headless.hpp"
#include "engine/singleton.hpp"
#include "probe.hpp"

using engine::Headless;
using test_support::Log;
using test_support::Probe;
using Lines = std::vector<std::string>;

namespace {

struct Lifecycle : ::testing::Test {
  Log log;  // outlives the engine, whose teardown still logs hooks
  Headless h;
  engine::Engine& e = h.engine();
  // Frames are long enough that exactly one fixed step runs per frame (0.02 s each).
  void frame() { h.step(0.02); }
};

TEST_F(Lifecycle, CreationStartAndUpdateFollowEngineOrder) {
  engine::Node* n = e.create_node("n");
  n->add_component<Probe>(log, "a");
  // No frame has run yet, so both lines come from inside add_component.
  EXPECT_EQ(log.lines, (Lines{"a.awake", "a.enable"}));
  log.clear();
  frame();
  EXPECT_EQ(log.lines, (Lines{"a.start", "a.fixed", "a.update", "a.late"}));
}

TEST_F(Lifecycle, ComponentOnInactiveNodeWakesWhenActivated) {
  engine::Node* n = e.create_node("n");
  n->set_active(false);
  n->add_component<Probe>(log, "a");
  // A frame passes with the node inactive and not even awake is called. Activation then wakes the
  // component at once, without waiting for the next frame.
  frame();
  EXPECT_TRUE(log.lines.empty());
  n->set_active(true);
  EXPECT_EQ(log.lines, (Lines{"a.awake", "a.enable"}));
}

TEST_F(Lifecycle, AncestorDeactivationDisablesSubtreeAndReactivationEnables) {
  engine::Node* root = e.create_node("root");
  engine::Node* child = root->add_child("child");
  child->add_component<Probe>(log, "c");
  frame();
  log.clear();
  root->set_active(false);
  // The child keeps its own active flag, and only its effective state follows the parent. That is
  // why reactivating the root brings it back without touching the child.
  EXPECT_FALSE(child->active_in_hierarchy());
  EXPECT_TRUE(child->active_self());
  EXPECT_EQ(log.lines, (Lines{"c.disable"}));
  frame();
  EXPECT_EQ(log.lines, (Lines{"c.disable"}));  // no updates while inactive
  log.clear();
  root->set_active(true);
  frame();
  // Start ran once already; reactivation only enables.
  EXPECT_EQ(log.lines, (Lines{"c.enable", "c.fixed", "c.update", "c.late"}));
}

TEST_F(Lifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
  engine::Node* n = e.create_node("n");
  Probe* a = n->add_component<Probe>(log, "a");
  bool added = false;
  a->on_update_do = [&](Probe& self) {
    // The flag limits this to one addition, as the callback runs on every update.
    if (!added) {
      added = true;
      self.node().add_component<Probe>(log, "b");
    }
  };
  frame();
  // b wakes in the middle of a's update but gets no late call in this frame, because it has not
  // started. In the next frame start comes first, then each phase visits a and b before the
  // following phase begins.
  EXPECT_EQ(log.lines, (Lines{"a.awake", "a.enable", "a.start", "a.fixed", "a.update", "b.awake", "b.enable", "a.late"}));
  log.clear();
  frame();
  EXPECT_EQ(log.lines, (Lines{"b.start", "a.fixed", "b.fixed", "a.update", "b.update", "a.late", "b.late"}));
}

TEST_F(Lifecycle, DestroyDuringUpdateIsDeferredToFrameEnd) {
  engine::Node* n1 = e.create_node("n1");
  engine::Node* n2 = e.create_node("n2");
  Probe* a = n1->add_component<Probe>(log, "a");
  n2->add_component<Probe>(log, "b");
  frame();
  log.clear();
  // The raw n2 pointer dangles once the frame ends. The weak handle can still be asked whether the
  // node is gone.
  std::weak_ptr<engine::Node> w2 = n2->weak();
  a->on_update_do = [&](Probe&) {
    if (auto n = w2.lock()) n->destroy();
  };
  frame();
  // b is marked in a's update: it gets no further hooks this frame, then goes at the end.
  EXPECT_EQ(log.lines, (Lines{"a.fixed", "b.fixed", "a.update", "a.late", "b.disable", "b.destroy"}));
  EXPECT_TRUE(w2.expired());
  EXPECT_EQ(e.find("n2"), nullptr);
}

TEST_F(Lifecycle, DestroyingAParentDisablesThenDestroysTheSubtree) {
  engine::Node* p = e.create_node("p");
  p->add_component<Probe>(log, "p");
  p->add_child("c")->add_component<Probe>(log, "c");
  p->destroy();
  frame();
  // The whole subtree is disabled, parent first, before anything in it is destroyed. No start line
  // appears, since the node was marked for destruction before its first frame.
  EXPECT_EQ(log.lines, (Lines{"p.awake", "p.enable", "c.awake", "c.enable", "p.disable", "c.disable", "p.destroy", "c.destroy"}));
}

TEST_F(Lifecycle, DisabledComponentGetsNoStartUntilEnabled) {
  engine::Node* n = e.create_node("n");
  Probe* a = n->add_component<Probe>(log, "a");
  // Enabling already happened during the add, so switching off logs a disable. Start is postponed,
  // not lost: it runs in the first frame in which the component is enabled.
  a->set_enabled(false);
  frame();
  EXPECT_EQ(log.lines, (Lines{"a.awake", "a.enable", "a.disable"}));
  log.clear();
  a->set_enabled(true);
  frame();
  EXPECT_EQ(log.lines, (Lines{"a.enable", "a.start", "a.fixed", "a.update", "a.late"}));
}

TEST_F(Lifecycle, ThrowingHookIsLoggedAndFrameContinues) {
  std::vector<std::string> errors;
  engine::Console::set_sink([&](engine::ConsoleLevel, const std::string& s) { errors.push_back(s); });
  engine::Node* n = e.create_node("bad");
  Probe* a = n->add_component<Probe>(log, "a");
  a->on_update_do = [](Probe&) { throw std::runtime_error("boom"); };
  e.create_node("good")->add_component<Probe>(log, "b");
  frame();
  // Restored before the ASSERT, which may return early and leave the sink pointing at a dead
  // local.
  engine::Console::set_sink({});
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "b.update"), log.lines.end());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("boom"), std::string::npos);
  // The message must name the node as well as the exception text, so that a log line can be traced
  // to its source.
  EXPECT_NE(errors[0].find("bad"), std::string::npos);
}

// ---- singletons

class Hub : public engine::SceneSingleton<Hub> {
 public:
  // The counter comes in through the constructor because singleton_awake runs during
  // add_component, too early for a later assignment.
  explicit Hub(int* created) : created_(created) {}

 protected:
  void singleton_awake() override { ++*created_; }

 private:
  int* created_;
};

TEST_F(Lifecycle, FirstSingletonWinsAndDuplicateDestroysItsOwnNode) {
  int created = 0;
  engine::Node* first = e.create_node("first");
  Hub* a = first->add_component<Hub>(&created);
  engine::Node* second = e.create_node("second");
  Hub* b = second->add_component<Hub>(&created);
  EXPECT_EQ(Hub::Instance(), a);
  EXPECT_TRUE(b->is_duplicate());
  EXPECT_EQ(created, 2);  // the duplicate's own creation steps still ran
  // The duplicate lives until this frame ends, so b may be inspected above but not used below.
  frame();
  EXPECT_EQ(e.find("second"), nullptr);
  EXPECT_NE(e.find("first"), nullptr);
  EXPECT_EQ(Hub::Instance(), a);
}

TEST_F(Lifecycle, SingletonDestroyedWithItsSceneMakesRoomForTheNext) {
  int created = 0;
  e.register_scene("A", [&](engine::Engine& en) { en.create_node("hubA")->add_component<Hub>(&created); });
  e.register_scene("B", [&](engine::Engine& en) { en.create_node("hubB")->add_component<Hub>(&created); });
  e.load_scene("A");
  frame();
  Hub* a = Hub::Instance();
  ASSERT_NE(a, nullptr);
  e.load_scene("B");
  frame();
  ASSERT_NE(Hub::Instance(), nullptr);
  // Compared by node and not with the old pointer, which dangles by now and whose address could be
  // reused. Not being a duplicate shows the first hub gave up the slot before the second claimed
  // it.
  EXPECT_EQ(&Hub::Instance()->node(), e.find("hubB"));
  EXPECT_FALSE(Hub::Instance()->is_duplicate());
}

TEST_F(Lifecycle, SingletonClearedWhenEngineEnds) {
  int created = 0;
  {
    // The slot is shared by every engine in the process. This second engine runs beside the
    // fixture's own, and its end alone must clear the instance.
    Headless other;
    other.engine().create_node("x")->add_component<Hub>(&created);
    EXPECT_NE(Hub::Instance(), nullptr);
  }
  EXPECT_EQ(Hub::Instance(), nullptr);
}

}  // namespace
