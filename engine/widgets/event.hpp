#pragma once
// A list of listeners a widget calls (a click, a value change). Raising works on a copy, so a
// listener may add or remove listeners, or destroy the widget, while it runs.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;
  using Id = std::uint64_t;

  Id add_listener(Listener fn) {
    listeners_.push_back({++next_id_, std::move(fn)});
    return next_id_;
  }
  void remove_listener(Id id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
  }
  void remove_all_listeners() { listeners_.clear(); }
  std::size_t listener_count() const { return listeners_.size(); }

  void invoke(Args... args) const {
    const auto copy = listeners_;
    for (const auto& entry : copy)
      if (entry.second) entry.second(args...);
  }

 private:
  std::vector<std::pair<Id, Listener>> listeners_;
  Id next_id_ = 0;
};

}  // namespace engine
