// Building screens from layout files: the language panel from its cached file, one of its rows
// (the template spawned per row at run time), and the panel with the files read and parsed again.
#include <benchmark/benchmark.h>

#include "engine/headless.hpp"
#include "engine/layout/layout.hpp"
#include "scenes/layout_types.hpp"

namespace {

namespace layout = engine::layout;

struct Scene {
  engine::Headless h;
  engine::Node* holder;
  Scene() {
    Varnelo::Scenes::RegisterAllLayoutTypes();
    holder = h.engine().create_node("Holder");
    holder->set_active(false);
  }
  // Frees what the iterations built, outside the timing.
  void clear(benchmark::State& state) {
    state.PauseTiming();
    holder->destroy();
    h.step();
    holder = h.engine().create_node("Holder");
    holder->set_active(false);
    state.ResumeTiming();
  }
};

void BM_InstantiatePanel(benchmark::State& state) {
  Scene s;
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(layout::Instantiate(s.holder, "language_panel").root());
    if (++n % 64 == 0) s.clear(state);
  }
}
BENCHMARK(BM_InstantiatePanel);

void BM_SpawnRow(benchmark::State& state) {
  Scene s;
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(layout::Spawn(s.holder, "language_panel", "LanguageRow").root());
    if (++n % 256 == 0) s.clear(state);
  }
}
BENCHMARK(BM_SpawnRow);

void BM_InstantiatePanelFromDisk(benchmark::State& state) {
  Scene s;
  int n = 0;
  for (auto _ : state) {
    layout::ClearCache();
    benchmark::DoNotOptimize(layout::Instantiate(s.holder, "language_panel").root());
    if (++n % 64 == 0) s.clear(state);
  }
}
BENCHMARK(BM_InstantiatePanelFromDisk);

}  // namespace

BENCHMARK_MAIN();
