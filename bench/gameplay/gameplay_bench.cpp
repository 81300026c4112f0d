// The game scene's costs on the main thread: (1) one frame at 540 x 960, drawn off-screen,
// while a card is dragged, the HUD animates and the freeze effect is on; (2) the longest frame
// while a batch of 20 question pictures decodes; (3) how late a card appears after its display
// time on the server clock, at 60 frames a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

#include "engine/engine.hpp"
#include "engine/sdl/offscreen.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/card.hpp"
#include "gameplay/game_stage.hpp"
#include "gameplay/webp_fixture.hpp"
#include "core/json/my_serializer.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"

namespace {

using namespace gameplay_test;
using Clock = std::chrono::steady_clock;
constexpr std::int64_t T0 = GameStage::kServerT0;

std::map<std::int32_t, std::string> Pictures(int n, int size) {
  std::map<std::int32_t, std::string> out;
  for (int i = 0; i < n; ++i) out[100 + i] = WebpBase64(size, size * 3 / 4, 0x2050A0u + static_cast<unsigned>(i) * 0x101010u);
  return out;
}

void GameFrameWhileDraggingFrozen(benchmark::State& state) {
  GameStage::Options o;
  o.answerTimeMs = 600'000;  // the round outlasts the run
  o.firstQuestionInMs = 1'500;
  o.images = Pictures(3, 512);
  GameStage s(o);
  engine::sdl::OffscreenTarget target(540, 960);
  if (!target.ok()) return state.SkipWithError(target.error().c_str());
  // 1: turned pictures by spans; 0: through SDL's triangles, as before.
  target.renderer().span_pictures = state.range(0) != 0;
  s.RaiseQuestion(GameStage::Question(100, T0 + 1'500, 0, {3, 3, 3, 3}, "The Danube flows through four capitals."));
  s.RunToServerMs(T0 + 1'500);
  s.h.advance(1.0);
  const engine::Vec2 at{0, -250};
  s.Drag(at, {0, -500}, 6);  // FREEZE: tint, ticks, frozen bar
  s.Raise(SocketEvents::VERIFY_TOOL, Varnelo::Network::MySerializer::Serialize(GameStage::Reply(100, 1, {2, 3, 3, 3}, 0, 0)));
  s.h.advance(0.5);
  s.h.press(at);
  s.h.step();
  int i = 0;
  for (auto _ : state) {
    // Back and forth across the card: tint, tilt and the material change every frame.
    const float x = 300.0f * std::sin(static_cast<float>(i++) * 0.15f);
    s.h.move({at.x + x, at.y + 5});
    s.h.step();
    target.render(s.h.engine());
  }
  s.h.release(at);
}
BENCHMARK(GameFrameWhileDraggingFrozen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void LongestFrameWhileTwentyPicturesDecode(benchmark::State& state) {
  const auto batch = Pictures(20, 512);
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto stage = std::make_unique<GameStage>();
    // The stage's own first frames (the countdown going up) are not the decoding's.
    for (int i = 0; i < 5; ++i) stage->h.step();
    state.ResumeTiming();
    Varnelo::Utils::UniversalConstants::Instance()->GameplayImagesDict64 = batch;
    stage->handler()->RunDecode = nullptr;  // the client's own worker thread
    stage->handler()->ParseAndStoreImages();
    int frames = 0;
    // Frames at 60 a second of real time while the worker decodes.
    while (stage->handler()->IsDecoding() && frames < 600) {
      std::this_thread::sleep_until(Clock::now() + std::chrono::microseconds(16'667));
      const auto t = Clock::now();
      stage->h.step();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
      longest = std::max(longest, ms);
      ++frames;
    }
    state.PauseTiming();
    stage.reset();
    state.ResumeTiming();
  }
  state.counters["longest_frame_ms"] = longest;
}
BENCHMARK(LongestFrameWhileTwentyPicturesDecode)->Unit(benchmark::kMillisecond)->Iterations(5);

// On the manual clock at 60 fps with display times at random moments between frames: the
// server time of the first frame that shows the card, less the display time. With the argument
// 1 the loop also honours the engine's wake requests, as the window's and the bot's loops do;
// with 0 it is the free-running loop.
void CardLatenessAtSixtyFps(benchmark::State& state) {
  const bool wakes = state.range(0) != 0;
  std::mt19937 random(7);
  double worst = 0, total = 0;
  int cards = 0;
  for (auto _ : state) {
    GameStage s;
    for (int round = 0; round < 20; ++round) {
      const std::int64_t at = s.ServerNowMs() + 400 + std::uniform_int_distribution<int>(0, 16)(random);
      s.RaiseQuestion(GameStage::Question(200 + round, at, round, {3, 3, 3, 3}));
      while (s.handler()->CurrentQuestionId() != 200 + round) {
        double dt = engine::Headless::kFrame;
        if (wakes) dt = std::clamp(s.h.engine().next_wake() - s.h.clock().now(), 1e-4, dt);
        s.h.step(dt);
      }
      const auto now = Varnelo::Utils::ServerTimeKeeper::Instance()->GetUtc();
      const double late =
          std::chrono::duration<double, std::milli>(now - Varnelo::BattleRoyalHandler::UnixTimeStampToDateTime(at)).count();
      worst = std::max(worst, late);
      total += late;
      ++cards;
    }
  }
  state.counters["worst_ms"] = worst;
  state.counters["mean_ms"] = cards ? total / cards : 0;
}
BENCHMARK(CardLatenessAtSixtyFps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
