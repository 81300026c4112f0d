#pragma once
// Two small scenes that show the engine at work: a splash that hands over to an arena after a
// moment, where tasks count down and tweens move and fade cards. Every step is printed.
#include "engine/engine.hpp"

namespace demo {

void register_scenes(engine::Engine& engine);

}  // namespace demo
