#pragma once
// The run-long singletons' one way onto a scene.
#include <string>

#include "engine/engine.hpp"
#include "engine/singleton.hpp"

namespace Varnelo::Scenes {

// Each run-long singleton on its own persistent node: the first copy stays, a later scene's
// copy runs its creation steps (UniversalConstants resets the lobby status there) and goes.
template <class T>
T* AddRunLong(engine::Engine& engine, const std::string& name) {
  engine::Node* node = engine.create_node(name);
  node->add_component<engine::PersistAcrossScenes>();
  return node->add_component<T>();
}

}  // namespace Varnelo::Scenes
