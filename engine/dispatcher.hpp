#pragma once
// Moves work from other threads (network callbacks) to the main thread. Actions queued from any
// thread run in the next update (or late update) drain, in the order queued; the lock is held
// only to swap the lists, so an action may queue more actions, which run one frame later.
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/component.hpp"

namespace engine {

class Engine;

class Dispatcher : public Component {
 public:
  using Action = std::function<void()>;

  static void RunOnMainThread(Action action);
  static void RunOnLateUpdate(Action action);
  static Dispatcher* Instance() { return _instance; }

  // Called by the engine at its two points of the frame.
  static void drain_update();
  static void drain_late();
  // Called from whichever thread queues an action, after queuing it: a loop that sleeps between
  // frames wakes for it. Empty: nothing is called.
  static void set_waker(Action waker);
  // Creates the "Dispatcher" node that survives scene changes, once.
  static void ensure_instance(Engine& engine);

 protected:
  void on_destroy() override;

 private:
  struct Queue {
    std::mutex lock;
    std::atomic<bool> queued{false};
    std::vector<Action> backlog;
    std::vector<Action> actions;
  };
  static void enqueue(Queue& q, Action action);
  static void drain(Queue& q);

  static inline Dispatcher* _instance = nullptr;
  static Queue _update;
  static Queue _late;
  static inline std::mutex _waker_lock;
  static inline Action _waker;
};

}  // namespace engine
