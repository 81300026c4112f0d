#pragma once
// A multicast event of the hub, and the handle that keeps one callback subscribed.
//
// Callbacks run in subscription order, synchronously, on the raiser's thread. A raise walks a
// snapshot of the list taken when it starts, so:
//  - a callback added during a raise is first called by the next raise;
//  - a callback removed during a raise (by itself or by another callback) is not called later in
//    that raise, because each entry's live flag is checked just before its call.
// The list is guarded, since the logger raises its hand-off from network threads while the main
// thread subscribes; callbacks are never called with the guard held, so they may subscribe,
// unsubscribe or raise again.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Varnelo::Utils {

namespace event_detail {
struct SlotBase {
  std::atomic<bool> alive{true};
};
struct ListBase {
  virtual ~ListBase() = default;
  virtual void Remove(const SlotBase* slot) = 0;
};
}  // namespace event_detail

// Unsubscribes when destroyed (or reset). Move-only; an empty handle does nothing. It holds the
// event weakly, so it may outlive the hub.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<event_detail::ListBase> list, std::shared_ptr<event_detail::SlotBase> slot)
      : list_(std::move(list)), slot_(std::move(slot)) {}
  Subscription(Subscription&& other) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      list_ = std::move(other.list_);
      slot_ = std::move(other.slot_);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  void Reset() {
    if (!slot_) return;
    slot_->alive = false;
    if (auto list = list_.lock()) list->Remove(slot_.get());
    slot_.reset();
    list_.reset();
  }
  bool Active() const { return slot_ && slot_->alive; }

 private:
  std::weak_ptr<event_detail::ListBase> list_;
  std::shared_ptr<event_detail::SlotBase> slot_;
};

// Keeps several handles; a component holds one of these as a member when it observes a lot.
class SubscriptionSet {
 public:
  SubscriptionSet& operator+=(Subscription s) {
    items_.push_back(std::move(s));
    return *this;
  }
  void Clear() { items_.clear(); }
  std::size_t Size() const { return items_.size(); }

 private:
  std::vector<Subscription> items_;
};

template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;

  Event() : list_(std::make_shared<List>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Subscribing the same function twice calls it twice; each handle removes its own entry.
  Subscription Add(Callback fn) {
    auto slot = std::make_shared<Slot>();
    slot->fn = std::move(fn);
    {
      std::lock_guard lock(list_->mutex);
      list_->slots.push_back(slot);
    }
    return Subscription(list_, std::move(slot));
  }

  void Raise(Args... args) const {
    std::vector<std::shared_ptr<Slot>> snapshot;
    {
      std::lock_guard lock(list_->mutex);
      if (list_->slots.empty()) return;
      snapshot = list_->slots;
    }
    for (const auto& slot : snapshot)
      if (slot->alive && slot->fn) slot->fn(args...);
  }
  void operator()(Args... args) const { Raise(args...); }

  std::size_t Count() const {
    std::lock_guard lock(list_->mutex);
    return list_->slots.size();
  }

 private:
  struct Slot : event_detail::SlotBase {
    Callback fn;
  };
  struct List : event_detail::ListBase {
    std::mutex mutex;
    std::vector<std::shared_ptr<Slot>> slots;
    void Remove(const event_detail::SlotBase* slot) override {
      std::shared_ptr<Slot> keep;  // the callback's captures die outside the lock
      std::lock_guard lock(mutex);
      for (auto it = slots.begin(); it != slots.end(); ++it) {
        if (it->get() == slot) {
          keep = std::move(*it);
          slots.erase(it);
          break;
        }
      }
    }
  };

  std::shared_ptr<List> list_;
};

}  // namespace Varnelo::Utils
