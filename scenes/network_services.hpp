#pragma once
// The network and translation side of the scenes: which scene carries which of the REST,
// socket, monitoring and translation singletons, and the start-up services pointed at them.
#include "scenes/scenes.hpp"

namespace Varnelo::Scenes {

// For SceneOptions::services; also points the start-up services at the real pieces.
std::function<void(engine::Engine&, std::string_view scene)> NetworkServices();

}  // namespace Varnelo::Scenes
