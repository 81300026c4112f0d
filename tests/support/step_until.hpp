#pragma once
// The one bounded wait of the tests. Frames step on the manual clock, so every timed rule is
// exact; the real bound is only for what a server, a socket or a worker thread does on its own,
// and it is several times longer in the sanitizer build, where those run slower.
#include <chrono>
#include <thread>

#include "engine/headless.hpp"

namespace test_support {

// seconds as given, or longer in a slow build.
double RealBound(double seconds);

// Steps frames until the condition holds; false when the real bound passes first.
template <class Fn>
bool step_until(engine::Headless& h, Fn&& condition, double real_seconds = 10) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(RealBound(real_seconds));
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    h.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Real waiting without frames, for what another thread does by itself.
template <class Fn>
bool wait_real(Fn&& condition, double real_seconds = 10) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(RealBound(real_seconds));
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace test_support
