/*
 * Holds two queues of actions, drained at separate points of the frame. Queuing threads append to
 * a backlog under the queue's lock, then call the waker; a drain swaps that backlog out and runs
 * it unlocked.
 */
#include "engine/dispatcher.hpp"

#include "engine/console.hpp"
#include "engine/engine.hpp"

namespace engine {

Dispatcher::Queue Dispatcher::_update;
Dispatcher::Queue Dispatcher::_late;

void Dispatcher::enqueue(Queue& q, Action action) {
  {
    std::lock_guard guard(q.lock);
    q.backlog.push_back(std::move(action));
    q.queued.store(true, std::memory_order_release);
  }
  // The queue's lock is already released here, but the waker runs under its own. It must not queue
  // an action or call set_waker, since this mutex is not recursive.
  std::lock_guard guard(_waker_lock);
  if (_waker) _waker();
}

void Dispatcher::set_waker(Action waker) {
  std::lock_guard guard(_waker_lock);
  _waker = std::move(waker);
}

void Dispatcher::drain(Queue& q) {
  // Spares an idle frame the lock. An action queued just after this check waits for the next
  // drain.
  if (!q.queued.load(std::memory_order_acquire)) return;
  {
    std::lock_guard guard(q.lock);
    // The last drain left actions empty, so the backlog starts over empty.
    std::swap(q.backlog, q.actions);
    q.queued.store(false, std::memory_order_release);
  }
  for (auto& action : q.actions) {
    // One failing action is logged; the rest of its batch still runs.
    try {
      if (action) action();
    } catch (const std::exception& e) {
      Console::error(std::string("Dispatcher: a queued action failed: ") + e.what());
    } catch (...) {
      Console::error("Dispatcher: a queued action failed with an unknown error");
    }
  }
  q.actions.clear();
}

void Dispatcher::RunOnMainThread(Action action) { enqueue(_update, std::move(action)); }
void Dispatcher::RunOnLateUpdate(Action action) { enqueue(_late, std::move(action)); }
void Dispatcher::drain_update() { drain(_update); }
void Dispatcher::drain_late() { drain(_late); }

void Dispatcher::ensure_instance(Engine& engine) {
  if (_instance) return;
  Node* node = engine.create_node("Dispatcher");
  node->set_persistent(true);
  _instance = node->add_component<Dispatcher>();
}

void Dispatcher::on_destroy() {
  if (_instance != this) return;
  _instance = nullptr;
  // What was queued for this run must not reach the next one.
  for (Queue* q : {&_update, &_late}) {
    std::lock_guard guard(q->lock);
    q->backlog.clear();
    q->queued.store(false);
  }
}

}  // namespace engine
