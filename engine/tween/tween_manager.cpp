#include "engine/tween/tween_manager.hpp"

namespace engine {
TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;
void TweenManager::update(UpdateType, float, float) {}
void TweenManager::kill_all() {}
}  // namespace engine
