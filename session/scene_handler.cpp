/*
 * Loads the game or lobby scene from the fader's callback, or at once when no fader is found.
 * IsGameStart is set before the load, because UniversalConstants reads it when the new scene
 * wakes, to decide whether the joined lobby's id is kept.
 */
#include "session/scene_handler.hpp"

#include "engine/node.hpp"
#include "session/universal_constants.hpp"
#include "core/ui/screen_transitions.hpp"

namespace Varnelo::Utils {

const std::string& SceneHandler::CurrentSceneName() const { return engine().active_scene_name(); }

void SceneHandler::GoToBattleRoyalScene(Action OnTransitionComplete) {
  UniversalConstants::IsGameStart = true;
  engine::Engine& eng = engine();
  // Holds the caller's callback by value, since the fade may run it after this method has
  // returned.
  auto load = [&eng, done = std::move(OnTransitionComplete)] {
    if (done) done();
    eng.load_scene(std::string(UniversalConstants::BattleRoyalSceneName));
  };
  Fader* fader = eng.find_object_of_type<Fader>(true);
  if (!fader) {
    load();
    return;
  }
  // Node and component are both switched on, so the fade does not depend on the state the scene
  // left them in.
  fader->node().set_active(true);
  fader->set_enabled(true);
  fader->FadeToBlack(load);
}

void SceneHandler::GoToLobbyScene() {
  UniversalConstants::IsGameStart = false;
  engine::Engine& eng = engine();
  auto load = [&eng] { eng.load_scene(std::string(UniversalConstants::LobbySceneName)); };
  Fader* fader = eng.find_object_of_type<Fader>(false);
  if (!fader) {
    load();
    return;
  }
  fader->FadeToBlack(load);
}

}  // namespace Varnelo::Utils
