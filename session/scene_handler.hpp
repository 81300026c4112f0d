#pragma once
// Switches between the lobby scene and the game scene behind the scene's fader.
#include <functional>
#include <string>

#include "engine/singleton.hpp"

namespace Varnelo::Utils {

class SceneHandler : public engine::SceneSingleton<SceneHandler> {
 public:
  using Action = std::function<void()>;

  // The scene in front.
  const std::string& CurrentSceneName() const;
  // The caller's callback runs before the game scene loads, with a fader or without.
  void GoToBattleRoyalScene(Action OnTransitionComplete = {});
  void GoToLobbyScene();
};

}  // namespace Varnelo::Utils
