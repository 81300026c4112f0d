#pragma once
// Runs every live tween; the engine calls update() at the three points of the frame.
#include <memory>
#include <vector>

namespace engine {

enum class UpdateType { Normal, Late, Fixed };

class TweenManager {
 public:
  TweenManager();
  ~TweenManager();
  void update(UpdateType type, float scaled_dt, float unscaled_dt);
  void kill_all();
};

}  // namespace engine
