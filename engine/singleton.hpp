#pragma once
// Scene singletons, objects that survive scene changes, and the frame-rate setting.
#include "engine/component.hpp"
#include "engine/engine.hpp"

namespace engine {

// The first live instance wins; a later one destroys its own node. Either way the subclass's
// own creation steps (singleton_awake) still run, as some singletons reset shared state there.
template <class T>
class SceneSingleton : public Component {
 public:
  static T* Instance() { return instance_; }
  bool is_duplicate() const { return duplicate_; }

 protected:
  void awake() final {
    if (instance_ && instance_ != this) {
      duplicate_ = true;
      node().destroy();
    } else {
      instance_ = static_cast<T*>(this);
    }
    singleton_awake();
  }
  void on_destroy() final {
    if (instance_ == this) instance_ = nullptr;
    singleton_destroy();
  }
  virtual void singleton_awake() {}
  virtual void singleton_destroy() {}

 private:
  static inline T* instance_ = nullptr;
  bool duplicate_ = false;
};

// Marks its node's root to survive scene loads.
class PersistAcrossScenes : public Component {
 protected:
  void awake() override { node().root()->set_persistent(true); }
};

class FrameLimiter : public Component {
 public:
  static constexpr int kFramesPerSecond = 60;

 protected:
  void start() override { engine().set_target_frame_rate(kFramesPerSecond); }
};

}  // namespace engine
