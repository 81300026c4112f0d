#include "ui/back_key.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace Varnelo::Utils {

namespace {

struct Open {
  std::uint64_t id;
  std::function<void()> close;
};

std::vector<Open>& Stack() {
  static std::vector<Open> stack;
  return stack;
}
std::uint64_t g_nextId = 1;
std::uint64_t g_spentFrame = ~std::uint64_t{0};

void Remove(std::uint64_t id) {
  auto& stack = Stack();
  stack.erase(std::remove_if(stack.begin(), stack.end(), [id](const Open& o) { return o.id == id; }), stack.end());
}

}  // namespace

BackKeyStack::Entry& BackKeyStack::Entry::operator=(Entry&& other) noexcept {
  if (this != &other) {
    Reset();
    _id = other._id;
    other._id = 0;
  }
  return *this;
}

void BackKeyStack::Entry::Reset() {
  if (_id == 0) return;
  Remove(_id);
  _id = 0;
}

BackKeyStack::Entry BackKeyStack::Push(std::function<void()> close) {
  const std::uint64_t id = g_nextId++;
  Stack().push_back({id, std::move(close)});
  return Entry(id);
}

bool BackKeyStack::Empty() { return Stack().empty(); }

bool BackKeyStack::CloseTopmost(std::uint64_t frame) {
  if (g_spentFrame == frame) return true;
  auto& stack = Stack();
  if (stack.empty()) return false;
  // Taken off first: the close action resets its own entry, or opens something new.
  std::function<void()> close = std::move(stack.back().close);
  stack.pop_back();
  g_spentFrame = frame;
  if (close) close();
  return true;
}

}  // namespace Varnelo::Utils
