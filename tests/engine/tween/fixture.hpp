#pragma once
// A headless engine on its manual clock and one node to animate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless.hpp"
#include "engine/tween/tweens.hpp"

namespace test_support {

struct TweenFixture : ::testing::Test {
  engine::Headless h;
  engine::Engine& e = h.engine();
  engine::Node* node = e.create_node("target");
  std::vector<std::string> log;

  TweenFixture() { e.time().maximum_delta_time = 100; }  // long frames stay long
  // n frames of dt seconds each.
  void frames(int n, double dt) {
    for (int i = 0; i < n; ++i) h.step(dt);
  }
  engine::Tween::Callback note(std::string what) {
    return [this, what] { log.push_back(what); };
  }
};

}  // namespace test_support
