#pragma once
// A component: behaviour attached to a node, with the hooks a component engine calls.
// Order: awake and on_enable when created on an active node (or when the node first becomes
// active); start once, in the frame after creation, before the first update; on_disable when it
// or its node goes inactive; on_destroy at the end of the frame in which it was destroyed.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/task.hpp"

namespace engine {

class Node;
class Engine;

class Component : public std::enable_shared_from_this<Component> {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Node& node() const { return *node_; }
  Engine& engine() const;
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled, awake and on an active node: receives updates.
  bool is_active_and_enabled() const { return enable_state_; }
  void destroy();
  bool is_destroyed() const { return destroy_requested_; }
  std::weak_ptr<Component> weak() { return weak_from_this(); }

  TaskHandle start_task(std::string name, Task task);
  void stop_all_tasks();

  template <class T>
  T* get_component() const;

 protected:
  virtual void awake() {}
  virtual void on_enable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void late_update() {}
  virtual void fixed_update() {}
  virtual void on_disable() {}
  virtual void on_destroy() {}
  virtual void on_application_focus(bool /*focused*/) {}

 private:
  friend class Engine;
  friend class Node;
  // Calls on_enable / on_disable to match what the component's state now asks for.
  void refresh_enable_state();
  void run_awake();

  Node* node_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enable_state_ = false;
  bool destroy_requested_ = false;
  bool dead_ = false;
  std::uint64_t created_frame_ = 0;
};

}  // namespace engine

#include "engine/node.hpp"

template <class T>
T* engine::Component::get_component() const {
  return node_->get_component<T>();
}
