#pragma once
// A pool of reusable objects (cards, avatar items, leaderboard rows) so that a screen that shows
// and hides the same kind of object over and over does not create and destroy one each time.
//
// Items are pointer-like handles: raw pointers, std::unique_ptr, std::shared_ptr, or any type
// with get() or operator->. The pool tracks every item it handed out, so releasing an item
// twice, or one it never gave, is caught and ignored with a message instead of corrupting the
// idle list. Items still taken when the pool goes away are the taker's to dispose of.
// Main thread only, like the scene objects it holds.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/console.hpp"

namespace engine {

// The identity of a pooled item; specialise for handle types of your own.
template <typename T>
struct PoolKey {
  static const void* of(const T& item) {
    if constexpr (std::is_pointer_v<T>) {
      return static_cast<const void*>(item);
    } else if constexpr (requires { item.get(); }) {
      return static_cast<const void*>(item.get());
    } else {
      return static_cast<const void*>(item.operator->());
    }
  }
};

template <typename T>
class ObjectPool {
 public:
  struct Options {
    std::function<T()> create;                    // makes a new item (required)
    std::function<void(T&)> on_take;              // before an item is handed out
    std::function<void(T&)> on_release;           // when an item comes back (or is made idle)
    std::function<void(T&)> on_destroy;           // when the pool lets an item go for good
    std::size_t initial_capacity = 10;            // items made up front
    std::size_t max_idle = 10000;                 // idle items kept; extra releases are destroyed
    std::function<void(std::string)> warn;        // misuse messages; the console by default
  };

  // Creates min(initial_capacity, max_idle) items up front, each put through on_release so it
  // starts in the same idle state as a returned one.
  explicit ObjectPool(Options options) : options_(std::move(options)) {
    const std::size_t up_front = std::min(options_.initial_capacity, options_.max_idle);
    idle_.reserve(up_front);
    for (std::size_t i = 0; i < up_front; ++i) {
      T item = make();
      if (PoolKey<T>::of(item) == nullptr) continue;
      if (options_.on_release) options_.on_release(item);
      idle_keys_.insert(PoolKey<T>::of(item));
      idle_.push_back(std::move(item));
    }
  }

  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  ~ObjectPool() { clear(); }

  // An idle item, or a new one when none is idle. A null item from `create` is handed back
  // untracked.
  T take() {
    T item;
    if (!idle_.empty()) {
      item = std::move(idle_.back());
      idle_.pop_back();
      idle_keys_.erase(PoolKey<T>::of(item));
    } else {
      item = make();
      if (PoolKey<T>::of(item) == nullptr) return item;
    }
    taken_.insert(PoolKey<T>::of(item));
    if (options_.on_take) options_.on_take(item);
    return item;
  }

  // Returns a taken item. Releasing one that is not out (twice, foreign, null) is ignored with
  // a message: keeping it would hand the same object to two takers later.
  void release(T item) {
    const void* key = PoolKey<T>::of(item);
    if (key == nullptr) {
      report("object pool: release of a null item ignored");
      return;
    }
    if (taken_.erase(key) == 0) {
      if (idle_keys_.count(key) != 0) {
        report("object pool: item released twice; ignored");
        if constexpr (requires { item.release(); }) {
          // An owning handle to an object the pool already holds: let go of it without
          // destroying what the idle list still points at.
          static_cast<void>(item.release());
        }
      } else {
        report("object pool: release of an item this pool did not hand out; ignored");
      }
      return;
    }
    if (options_.on_release) options_.on_release(item);
    if (idle_.size() < options_.max_idle) {
      idle_keys_.insert(key);
      idle_.push_back(std::move(item));
    } else {
      destroy(item);
    }
  }

  std::size_t count_idle() const { return idle_.size(); }
  std::size_t count_all() const { return idle_.size() + taken_.size(); }
  std::size_t count_taken() const { return taken_.size(); }

  // Destroys every idle item; taken items stay out and may still be released.
  void clear() {
    auto items = std::move(idle_);
    idle_.clear();
    idle_keys_.clear();
    for (auto& item : items) destroy(item);
  }

 private:
  T make() {
    if (!options_.create) return T{};
    return options_.create();
  }

  void destroy(T& item) {
    if (options_.on_destroy) options_.on_destroy(item);
  }

  void report(const std::string& message) const {
    if (options_.warn) {
      options_.warn(message);
    } else {
      Console::warning(message);
    }
  }

  Options options_;
  std::vector<T> idle_;
  std::unordered_set<const void*> idle_keys_;
  std::unordered_set<const void*> taken_;
};

}  // namespace engine
