/*
 * Runs scene changes and the frame clock on a headless engine that moves on when a test calls
 * step, so each check sits at a known point between frames. A scene is a callback that builds
 * nodes; loading asks for it by name, and the next step changes both the nodes and the active
 * name. The time test keeps one engine through three steps, so its later numbers include what the
 * earlier steps left over.
 */
#include <gtest/gtest.h>

#include "engine/console.hpp"
#include "engine/headless.hpp"
#include "engine/singleton.hpp"
#include "probe.hpp"

namespace {

TEST(Scenes, LoadHappensAtFrameEndAndKeepsPersistentNodes) {
  // Declared before the engine, so it is destroyed after it and is still there for a probe that
  // logs during teardown.
  test_support::Log log;
  engine::Headless h;
  engine::Engine& e = h.engine();
  e.register_scene("SplashLite", [&](engine::Engine& en) {
    en.create_node("splash")->add_component<test_support::Probe>(log, "splash");
    engine::Node* keep = en.create_node("keep");
    keep->add_child("inner")->add_component<engine::PersistAcrossScenes>();
  });
  e.register_scene("Splash", [&](engine::Engine& en) { en.create_node("next"); });
  e.load_scene("SplashLite");
  EXPECT_EQ(e.active_scene_name(), "");
  h.step();
  EXPECT_EQ(e.active_scene_name(), "SplashLite");
  ASSERT_NE(e.find("splash"), nullptr);

  e.load_scene("Splash");
  h.step();
  EXPECT_EQ(e.active_scene_name(), "Splash");
  EXPECT_EQ(e.find("splash"), nullptr);
  EXPECT_NE(e.find("keep/inner"), nullptr);  // the marker persists its whole root
  EXPECT_NE(e.find("next"), nullptr);
  // Neither builder creates this node, yet it has to be there after the change of scene.
  EXPECT_NE(e.find("Dispatcher"), nullptr);
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "splash.destroy"), log.lines.end());
}

TEST(Scenes, UnknownSceneIsRefusedWithAMessage) {
  engine::Headless h;
  std::vector<std::string> errors;
  engine::Console::set_sink([&](engine::ConsoleLevel, const std::string& s) { errors.push_back(s); });
  h.engine().create_node("stay");
  h.engine().load_scene("Nowhere");
  h.step();
  // The sink is static and refers to the local vector, so it must be replaced before the test
  // returns.
  engine::Console::set_sink({});
  EXPECT_NE(h.engine().find("stay"), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Nowhere"), std::string::npos);
}

TEST(Scenes, FrameLimiterSetsSixtyFramesPerSecondWhenItStarts) {
  engine::Headless h;
  h.engine().create_node("fl")->add_component<engine::FrameLimiter>();
  EXPECT_EQ(h.engine().target_frame_rate(), -1);
  h.step();
  EXPECT_EQ(h.engine().target_frame_rate(), 60);
}

TEST(Time, ScaledUnscaledRealAndFixedSteps) {
  engine::Headless h;
  engine::Engine& e = h.engine();
  int fixed = 0;
  struct Counter : engine::Component {
    int* n;
    explicit Counter(int* c) : n(c) {}
    void fixed_update() override { ++*n; }
  };
  e.create_node("c")->add_component<Counter>(&fixed);
  h.step(0.02);  // start only: the component starts this frame
  fixed = 0;
  e.time().time_scale = 0.5f;
  h.step(0.1);
  EXPECT_NEAR(e.time().delta_time, 0.05, 1e-6);
  EXPECT_NEAR(e.time().unscaled_delta_time, 0.1, 1e-6);
  EXPECT_EQ(fixed, 2);  // 0.05 s of game time at 0.02 s a step, 0.01 carried
  // A stall is capped: at most a third of a second of game time, caught up in fixed steps.
  e.time().time_scale = 1;
  fixed = 0;
  h.step(5.0);
  EXPECT_NEAR(e.time().delta_time, 1.0 / 3.0, 1e-6);
  EXPECT_EQ(fixed, 17);  // 0.01 carried + 0.3333 = 17 steps
  // Real time takes neither the scale nor the cap: 0.02 + 0.1 + 5.0 = 5.12.
  EXPECT_NEAR(e.time().realtime_since_startup, 5.12, 1e-6);
}

}  // namespace
