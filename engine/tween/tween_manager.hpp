#pragma once
// Runs every live tween; the engine calls update() at the three points of the frame. Tweens added
// or killed while tweens run (from a callback) take effect once the current pass is over.
#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

enum class UpdateType { Normal, Late, Fixed };

class Tween;

class TweenManager {
 public:
  TweenManager();
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  void update(UpdateType type, float scaled_dt, float unscaled_dt);
  // Ends every tween at once, without callbacks.
  void kill_all();

  void add(std::shared_ptr<Tween> tween);
  // Kills the running tweens whose target is this node or component; returns how many.
  int kill_target(const void* target, bool complete = false);
  // Tweens still running (those inside sequences count with their sequence).
  std::size_t active_count() const;

 private:
  void flush();

  std::vector<std::shared_ptr<Tween>> tweens_;
  std::vector<std::shared_ptr<Tween>> pending_;
  bool updating_ = false;
  bool dirty_ = false;
};

}  // namespace engine
