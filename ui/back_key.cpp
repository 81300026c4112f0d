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
// The first look at a frame's press decides it for every handler of that frame, so a panel
// that the press itself opens (the host's stand-in after the lobby's exit) stays open.
std::uint64_t g_seenFrame = ~std::uint64_t{0};
bool g_seenResult = false;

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
  if (g_seenFrame == frame) return g_seenResult;
  g_seenFrame = frame;
  auto& stack = Stack();
  g_seenResult = !stack.empty();
  if (!g_seenResult) return false;
  // Taken off first: the close action resets its own entry, or opens something new.
  std::function<void()> close = std::move(stack.back().close);
  stack.pop_back();
  if (close) close();
  return true;
}

}  // namespace Varnelo::Utils
