#pragma once
// The client's four scenes. Each builder creates the scene's nodes, attaches its components
// and wires their references; the singletons that live for the whole run sit on their own
// persistent nodes, so a later scene's copy only runs its creation steps and goes away.
#include <functional>
#include <string_view>

namespace engine {
class Engine;
}

namespace Varnelo::Scenes {

inline constexpr std::string_view SplashLite = "SplashLite";
inline constexpr std::string_view Splash = "Splash";
inline constexpr std::string_view Lobby = "Lobby";
inline constexpr std::string_view BattleRoyalGamePlay = "BattleRoyalGamePlay";

struct SceneOptions {
  // Adds the REST, socket, monitoring and translation singletons to the scene being built
  // (NetworkServices() in scenes/network_services.hpp). Left empty the scenes carry none, so
  // the start-up rules run on the manual clock against fakes of the start-up services.
  std::function<void(engine::Engine&, std::string_view scene)> services;
};

void RegisterScenes(engine::Engine& engine, SceneOptions options = {});

}  // namespace Varnelo::Scenes
