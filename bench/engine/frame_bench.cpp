// One frame of a busy scene: 5,000 nodes in a few levels, each with a component that does a
// little work in update, 1,000 running tweens and 200 tasks waiting seconds and frames in a loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/headless.hpp"
#include "engine/task.hpp"
#include "engine/tween/tweens.hpp"

namespace {

// phase is advanced from two sides: update() adds the frame time and pulse() adds 1 on each round.
class Spinner : public engine::Component {
 public:
  float phase = 0;

  // Never returns, so each started task is still running however many frames the benchmark takes.
  // One round waits 0.1 s, then one frame, then three more.
  engine::Task pulse() {
    for (;;) {
      co_await engine::seconds(0.1);
      phase += 1;
      co_await engine::next_frame();
      co_await engine::frames(3);
    }
  }

 protected:
  void update() override {
    phase += engine().time().delta_time;
    node().set_rotation(std::sin(phase) * 5);
  }
};

struct Scene {
  engine::Headless h;
  std::vector<engine::Node*> nodes;

  Scene() {
    auto& e = h.engine();
    // Each root holds 10 children with 99 leaves each: 5 x (1 + 10 x 100) = 5,005 nodes.
    for (int r = 0; r < 5; ++r) {
      auto* root = e.create_node("root");
      nodes.push_back(root);
      for (int c = 0; c < 10; ++c) {
        auto* child = root->add_child("child");
        nodes.push_back(child);
        for (int g = 0; g < 99; ++g) nodes.push_back(child->add_child("leaf"));
      }
    }
    std::vector<Spinner*> spinners;
    for (auto* n : nodes) spinners.push_back(n->add_component<Spinner>());
    h.step();  // awake and start
    const engine::Ease eases[] = {engine::Ease::OutBack, engine::Ease::InOutSine, engine::Ease::OutQuad,
                                  engine::Ease::InOutExpo, engine::Ease::Linear};
    for (int i = 0; i < 1000; ++i) {
      // The highest index is 999 x 5 = 4,995, inside the 5,005 nodes; fewer nodes would need a
      // smaller step.
      auto* n = nodes[static_cast<std::size_t>(i * 5)];
      // Lengths run from 0.5 s to 2 s in steps of 0.25 s, so the tweens do not all turn round in
      // the same frame.
      const float duration = 0.5f + static_cast<float>(i % 7) * 0.25f;
      auto t = (i % 2 == 0) ? engine::tween::anchor_pos(n, {static_cast<float>(i % 300), 200}, duration)
                            : engine::tween::scale(n, 1.2f, duration);
      // Endless loops keep the number of active tweens steady during the measurement.
      t.set_ease(eases[i % 5]).set_loops(-1, engine::LoopType::Yoyo);
    }
    for (int i = 0; i < 200; ++i) {
      auto* s = spinners[static_cast<std::size_t>(i * 25)];
      s->start_task("pulse", s->pulse());
    }
  }
};

void BM_EngineFrame(benchmark::State& state) {
  // Built outside the timed loop, so only step() is measured.
  Scene scene;
  for (auto _ : state) scene.h.step();
  state.counters["nodes"] = static_cast<double>(scene.nodes.size());
  state.counters["tweens"] = static_cast<double>(scene.h.engine().tweens().active_count());
  state.counters["tasks"] = static_cast<double>(scene.h.engine().tasks().running_count());
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
