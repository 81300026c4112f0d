#pragma once
// The "Lobby" scene's layout: the lobby list with its results panel, category selection, the
// lobby wait screen, the rules and wallet panels, and the controller, countdown, back key and
// fallback pictures that drive them.
#include <functional>

namespace engine {
class Engine;
class Node;
}  // namespace engine

namespace Varnelo::Scenes {

// Builds the lobby's screens under a full-screen canvas; the scene's common singletons
// (hub, constants, clock, overlays, scene handler) are the caller's.
void BuildLobbyScreens(engine::Engine& engine);

}  // namespace Varnelo::Scenes
