// The run loop on a manual clock: frame pacing, SDL events reaching the engine, screenshots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "engine/image/decode.hpp"
#include "engine/sdl/app.hpp"
#include "engine/sdl/frame_limiter.hpp"
#include "engine/ui/drawables.hpp"

namespace engine::sdl {
namespace {

TEST(FrameLimiter, WaitsOutTheRestOfEachFrame) {
  FrameLimiter limiter(50);  // 20 ms frames
  EXPECT_NEAR(limiter.wait_after_frame(0.005), 0.020, 1e-9);    // first frame: one period from now
  EXPECT_NEAR(limiter.wait_after_frame(0.030), 0.015, 1e-9);    // next deadline 0.045
  EXPECT_NEAR(limiter.wait_after_frame(0.064), 0.001, 1e-9);    // 0.065
  EXPECT_DOUBLE_EQ(limiter.wait_after_frame(0.090), 0.0);       // late by 5 ms: no wait, no reset
  EXPECT_NEAR(limiter.wait_after_frame(0.100), 0.005, 1e-9);    // caught up on schedule (0.105)
  // A stall: start again from now rather than rushing frames.
  EXPECT_NEAR(limiter.wait_after_frame(2.0), 0.020, 1e-9);
  limiter.set_rate(0);
  EXPECT_DOUBLE_EQ(limiter.wait_after_frame(5.0), 0.0);
}

class FrameCounter : public Component {
 public:
  int frames = 0;
  int quit_at = 0;
  bool saw_escape = false;
  std::string text;

 protected:
  void update() override {
    ++frames;
    saw_escape = saw_escape || engine().input().key_down(Key::Escape);
    text += engine().input().text_this_frame();
    if (quit_at && frames >= quit_at) engine().quit(7);
  }
};

struct ManualApp {
  ManualApp(AppOptions options = {}, bool window = false) {
    options.offscreen = !window;
    options.audio = false;
    auto c = std::make_unique<ManualClock>();
    clock = c.get();
    app = std::make_unique<App>(options, std::move(c));
    app->set_sleeper([this](double s) {
      sleeps.push_back(s);
      clock->advance(s);
    });
  }
  ManualClock* clock;
  std::unique_ptr<App> app;
  std::vector<double> sleeps;
};

TEST(App, RunsFramesAtTheTargetRateUntilQuit) {
  ManualApp m;
  ASSERT_TRUE(m.app->ok()) << m.app->error();
  EXPECT_FALSE(m.app->windowed());
  auto* counter = m.app->engine().create_node("counter")->add_component<FrameCounter>();
  counter->quit_at = 5;
  EXPECT_EQ(m.app->run(), 7);
  EXPECT_EQ(counter->frames, 5);
  // The frames take no time on the manual clock, so each waits a whole period.
  ASSERT_EQ(m.sleeps.size(), 4u);
  for (double s : m.sleeps) EXPECT_NEAR(s, 1.0 / 60, 1e-9);
  EXPECT_NEAR(m.clock->now(), 4.0 / 60, 1e-9);
}

TEST(App, EngineFrameRateOverridesTheDefault) {
  ManualApp m;
  m.app->engine().set_target_frame_rate(30);
  m.app->engine().create_node("c")->add_component<FrameCounter>()->quit_at = 3;
  m.app->run();
  ASSERT_FALSE(m.sleeps.empty());
  EXPECT_NEAR(m.sleeps[0], 1.0 / 30, 1e-9);
}

TEST(App, SdlEventsReachTheEngine) {
  ManualApp m;
  auto* counter = m.app->engine().create_node("c")->add_component<FrameCounter>();
  m.app->step();
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_ESCAPE;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  std::snprintf(t.text.text, sizeof t.text.text, "%s", "hi");
  SDL_PushEvent(&t);
  m.app->step();
  EXPECT_TRUE(counter->saw_escape);
  EXPECT_EQ(counter->text, "hi");
  // Closing the window (or SDL_QUIT) ends the loop.
  SDL_Event q{};
  q.type = SDL_QUIT;
  SDL_PushEvent(&q);
  EXPECT_EQ(m.app->run(), 0);
}

TEST(App, ScreenshotOptionWritesTheChosenFrame) {
  const auto path = std::filesystem::temp_directory_path() / ("app_shot_" + std::to_string(::getpid()) + ".png");
  AppOptions options;
  options.screenshot_path = path.string();
  options.screenshot_frame = 2;
  options.quit_after_screenshot = true;
  ManualApp m(options);
  auto* counter = m.app->engine().create_node("c")->add_component<FrameCounter>();
  Node* panel = m.app->engine().create_node("panel");
  panel->place({0, 0}, {1080, 1920});
  panel->add_component<Image>()->color = Color{0, 0, 1, 1};
  EXPECT_EQ(m.app->run(), 0);
  EXPECT_EQ(counter->frames, 2);
  auto shot = image::load_file(path.string());
  std::filesystem::remove(path);
  ASSERT_TRUE(shot) << shot.error;
  EXPECT_EQ(shot.texture->width, 540);
  EXPECT_EQ(shot.texture->height, 960);
  EXPECT_EQ(shot.texture->rgba[2], 255);  // blue
}

// Under the dummy video driver a window exists without a display.
#define REQUIRE_WINDOW(m)                                                        \
  if (!(m).app->windowed()) GTEST_SKIP() << "no window here: " << (m).app->error()

TEST(App, AWindowDrawsOnlyFramesThatChange) {
  ManualApp m({}, true);
  REQUIRE_WINDOW(m);
  Node* panel = m.app->engine().create_node("panel");
  panel->place({0, 0}, {200, 200});
  auto* image = panel->add_component<Image>();
  auto* label = m.app->engine().create_node("label")->add_component<Text>();
  label->text = "3";
  // Each step: the change made before it, and whether that frame is drawn.
  const std::vector<std::pair<std::function<void()>, bool>> steps{
      {[] {}, true},  // the first frame
      {[] {}, false},
      {[&] { image->color = Color{1, 0, 0, 1}; }, true},
      {[&] { panel->set_local_position({10, 0}); }, true},
      {[&] { label->text = "2"; }, true},
      {[&] { label->text = "2"; }, false},  // the same text again
      {[&] { panel->set_active(false); }, true},
      {[&] { m.app->engine().request_redraw(); }, true},
      {[] {}, false},
  };
  int drawn = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].first();
    m.app->step();
    drawn += steps[i].second ? 1 : 0;
    EXPECT_EQ(m.app->frames_drawn(), drawn) << "step " << i;
  }
}

class Timeline : public Component {
 public:
  std::vector<double> at;  // the clock at each frame
  std::function<void(Timeline&)> on_frame;
  int quit_at = 0;

 protected:
  void update() override {
    at.push_back(engine().clock().now());
    if (on_frame) on_frame(*this);
    if (static_cast<int>(at.size()) >= quit_at) engine().quit(0);
  }
};

TEST(App, AnIdleWindowSleepsUntilAskedAndWakesOnTime) {
  ManualApp m({}, true);
  REQUIRE_WINDOW(m);
  // Asked to wait for ever, the sleeper lets 2 s pass and an event come.
  m.app->set_sleeper([&m](double s) {
    m.sleeps.push_back(s);
    if (std::isfinite(s)) return m.clock->advance(s);
    m.clock->advance(2.0);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    SDL_PushEvent(&e);
  });
  auto* t = m.app->engine().create_node("t")->add_component<Timeline>();
  t->quit_at = 6;
  t->on_frame = [](Timeline& self) {
    // A card due at 0.123 on the engine's clock, asked for on the first frame.
    if (self.at.size() == 1) self.engine().wake_at(0.123);
    // A timed task from the third frame: it wakes the loop when it ends.
    if (self.at.size() == 3)
      self.start_task("timer", []() -> Task { co_await seconds(0.2); }());
    // The same time asked for again and again (a countdown's next second) wakes once.
    if (self.at.size() >= 4 && self.at.back() < 2.5) self.engine().wake_at_realtime(2.5);
  };
  m.app->run();
  // Frame 1 draws, so 2 follows a period later; nothing changes from then on, and the loop
  // sleeps until the wake request, the task's end, the asked-for 2.5 s, and then until an
  // event: no polling in between.
  const std::vector<double> expected{0, 1.0 / 60, 0.123, 0.323, 2.5, 4.5};
  ASSERT_EQ(t->at.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(t->at[i], expected[i], 1e-6) << "frame " << i;
  ASSERT_FALSE(m.sleeps.empty());
  EXPECT_TRUE(std::isinf(m.sleeps.back()));
}

TEST(App, AWindowKeepsTheFrameRateWhileSomethingMoves) {
  ManualApp m({}, true);
  REQUIRE_WINDOW(m);
  auto* t = m.app->engine().create_node("t")->add_component<Timeline>();
  t->quit_at = 6;
  Node* dot = m.app->engine().create_node("dot");
  dot->add_component<Image>();
  dot->place({0, 0}, {50, 50});
  // Moved by its update on every second frame only; a task waiting for frames keeps them coming.
  t->on_frame = [dot](Timeline& self) {
    if (self.at.size() == 1)
      self.start_task("frames", []() -> Task {
        for (;;) co_await next_frame();
      }());
    dot->set_local_position({static_cast<float>(self.at.size() / 2), 0});
  };
  m.app->run();
  for (double s : m.sleeps) EXPECT_NEAR(s, 1.0 / 60, 1e-9);
  EXPECT_EQ(m.sleeps.size(), 5u);
}

TEST(App, WithoutSoundTheSilentDeviceIsInstalled) {
  ManualApp m;
  EXPECT_FALSE(m.app->audio().audible());
  EXPECT_EQ(AudioDevice::current().get(), &m.app->audio());
}

}  // namespace
}  // namespace engine::sdl
