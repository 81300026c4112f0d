// Flinging the expanded global leaderboard through 500 players at 540 x 960: every frame's
// update and off-screen drawing, timed one by one. Goal: median frame < 4 ms, longest < 8 ms,
// and no row made after the first page (the list reuses its rows).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "engine/node.hpp"
#include "engine/sdl/offscreen.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "global_leaderboard/gl_kit.hpp"
#include "localization/flag_store.hpp"
#include "localization/resources.hpp"
#include "ui/ui_style.hpp"

namespace {

using namespace gltest;

// Fills an opaque 64 x 64 picture coloured by its seed. The products wrap at 256: seed 9 gives red
// 333 - 256 = 77 and blue 99. Green follows the row, from 0 up to 63 * 4 = 252.
engine::TexturePtr Avatar(int seed) {
  std::vector<std::uint8_t> px(64 * 64 * 4);
  for (int i = 0; i < 64 * 64; ++i) {
    px[static_cast<std::size_t>(i) * 4] = static_cast<std::uint8_t>(seed * 37);
    px[static_cast<std::size_t>(i) * 4 + 1] = static_cast<std::uint8_t>(i / 64 * 4);
    px[static_cast<std::size_t>(i) * 4 + 2] = static_cast<std::uint8_t>(seed * 11);
    px[static_cast<std::size_t>(i) * 4 + 3] = 255;
  }
  return engine::Texture::from_rgba(64, 64, std::move(px));
}

void BM_FlingThrough500Players(benchmark::State& state) {
  const auto assets = Varnelo::Localization::AssetFolder();
  Varnelo::Utils::UiStyle::Load((assets / "ui/style.json").string());
  // Pictures as they are once downloaded: a few avatars, real flags, an icon per club.
  static std::vector<engine::TexturePtr> avatars = {Avatar(1), Avatar(2), Avatar(3), Avatar(4)};
  GL::GlobalLeaderboardItem::Sources sources = OfflineSources();
  sources.avatar = [](const std::string& url, std::function<void(engine::TexturePtr)> done) {
    done(avatars[url.size() % avatars.size()]);
  };
  auto icon = Avatar(9);
  sources.clubIcon = [icon](std::int32_t, engine::TexturePtr* out) {
    *out = icon;
    return true;
  };

  for (auto _ : state) {
    SignInOffline(1000 + 250);
    Scene scene;
    FakeBoard board(500, 1000 + 250);
    scene.categories.Set(CategoryHolder::Sample());
    GL::GlobalLeaderboardPanelOptions options;
    options.fetch = board.Fetch();
    options.rowSources = &sources;
    auto* h = scene.Build(options);
    scene.RunUntil([&] { return !board.urls().empty() && !h->inflatingLeaderboard; }, 10);
    scene.Expand();
    const std::size_t afterFirstPage = h->pool.Created();
    // Every page in, as a player pulling past the end would bring them.
    for (int page = 2; page <= 25; ++page) {
      h->scrollView->set_vertical_normalized_position(0);
      scene.h.step();
      h->scrollView->on_value_changed.invoke({0, -0.02f});
      scene.h.advance(2.1);
      scene.RunUntil([&] { return !h->inflatingLeaderboard; }, 10);
    }
    h->scrollView->set_vertical_normalized_position(1);
    scene.h.advance(1.0);

    engine::sdl::OffscreenTarget target(540, 960);
    target.render(scene.h.engine());
    std::vector<double> frames;
    auto frame = [&] {
      const auto t0 = std::chrono::steady_clock::now();
      scene.h.step();
      target.render(scene.h.engine());
      frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    };
    // Flings: a quick upward drag, then the list glides on its inertia, until the end.
    int flings = 0;
    while (h->scrollView->vertical_normalized_position() > 0.001f && flings < 200) {
      ++flings;
      scene.h.press({0, -500});
      frame();
      for (int i = 1; i <= 4; ++i) {
        scene.h.move({0, -500.0f + 200.0f * static_cast<float>(i)});
        frame();
      }
      scene.h.release({0, 300});
      frame();
      for (int i = 0; i < 90 && std::abs(h->scrollView->velocity().y) > 50; ++i) frame();
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["flings"] = flings;
    state.counters["median_ms"] = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    state.counters["p99_ms"] = sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100];
    state.counters["max_ms"] = sorted.empty() ? 0 : sorted.back();
    state.counters["rows_made"] = static_cast<double>(h->pool.Created());
    state.counters["rows_made_after_page1"] = static_cast<double>(h->pool.Created() - afterFirstPage);
    state.counters["reached_row"] = h->BoundRows().empty() ? 0 : h->BoundRows().rbegin()->first + 1;
  }
}
BENCHMARK(BM_FlingThrough500Players)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
