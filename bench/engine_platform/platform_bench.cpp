// What a write-through pref costs (two fsyncs and a rename per change), as the stored file grows
// (translation tables and the session record live in prefs), and what a pool round trip costs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/platform/object_pool.hpp"
#include "engine/platform/prefs.hpp"

namespace {

// A folder of its own for each benchmark function, removed with its content at the end of the
// scope.
struct BenchFolder {
  std::filesystem::path path;
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnelo-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real name only after the
    // call.
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~BenchFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

void PrefsSetWithStoredBytes(benchmark::State& state) {
  BenchFolder dir;
  engine::Prefs prefs(dir.path / "prefs.txt", [](std::string) {});
  prefs.set_string("big", std::string(static_cast<std::size_t>(state.range(0)), 'x'));
  int n = 0;
  // A new number each time, so every iteration is a real change to the stored data.
  for (auto _ : state) prefs.set_int("counter", ++n);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
// Waiting for the disk uses hardly any CPU time, so wall time is what counts here.
BENCHMARK(PrefsSetWithStoredBytes)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();

void PrefsLoad(benchmark::State& state) {
  BenchFolder dir;
  {
    // The inner scope ends this writer before the timed loads begin.
    engine::Prefs prefs(dir.path / "prefs.txt", [](std::string) {});
    for (int i = 0; i < state.range(0); ++i) prefs.set_string("key" + std::to_string(i), std::string(200, 'v'));
  }
  for (auto _ : state) {
    engine::Prefs prefs(dir.path / "prefs.txt", [](std::string) {});
    benchmark::DoNotOptimize(prefs.has_key("key0"));
  }
}
BENCHMARK(PrefsLoad)->Arg(10)->Arg(1000);

void PoolTakeRelease(benchmark::State& state) {
  engine::ObjectPool<int*>::Options options;
  options.create = [] { return new int(0); };
  options.on_destroy = [](int*& item) { delete item; };
  options.initial_capacity = 16;
  options.max_idle = 16;
  engine::ObjectPool<int*> pool(std::move(options));
  // At most one item is out at a time, so the pool stays far below its 16 idle places.
  for (auto _ : state) {
    int* item = pool.take();
    benchmark::DoNotOptimize(item);
    pool.release(item);
  }
}
BENCHMARK(PoolTakeRelease);

}  // namespace

BENCHMARK_MAIN();
