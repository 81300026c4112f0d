/*
 * Turns the separate conditions for being active into one stored state and calls the enable and
 * disable hooks when that state changes. Destruction is only requested here; the engine carries it
 * out when it flushes.
 */
#include "engine/component.hpp"

#include "engine/engine.hpp"

namespace engine {

Engine& Component::engine() const { return node_->engine(); }

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  refresh_enable_state();
}

void Component::run_awake() {
  awoken_ = true;
  awake();
}

void Component::refresh_enable_state() {
  const bool want = awoken_ && enabled_ && !dead_ && node_->active_in_hierarchy();
  if (want == enable_state_) return;
  // Stored before the hooks run, so a hook that calls set_enabled() is compared against the new
  // state.
  enable_state_ = want;
  if (want) {
    on_enable();
  } else {
    // A component's tasks end with it.
    engine().tasks().stop_owner(this);
    on_disable();
  }
}

void Component::destroy() {
  if (destroy_requested_) return;
  destroy_requested_ = true;
  engine().request_destroy(this);
}

TaskHandle Component::start_task(std::string name, Task task) {
  if (!enable_state_) {
    // As in the usual engines: an inactive component cannot run tasks.
    return {};
  }
  return engine().tasks().start(this, std::move(name), std::move(task));
}

void Component::stop_all_tasks() { engine().tasks().stop_owner(this); }

}  // namespace engine
