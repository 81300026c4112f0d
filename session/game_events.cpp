#include "session/game_events.hpp"

#include "engine/node.hpp"
#include "session/logger_wiring.hpp"

namespace Varnelo::Utils {
namespace {

// Recursive: a callback run through WithCurrent may itself look up the hub.
std::recursive_mutex g_currentMutex;
GameEvents* g_current = nullptr;

}  // namespace

GameEvents* GameEvents::Current() {
  std::lock_guard lock(g_currentMutex);
  return g_current;
}

bool GameEvents::WithCurrent(const std::function<void(GameEvents&)>& fn) {
  // Held for the call, so the main thread cannot finish destroying the hub meanwhile.
  std::lock_guard lock(g_currentMutex);
  if (!g_current) return false;
  fn(*g_current);
  return true;
}

void GameEvents::awake() {
  {
    std::lock_guard lock(g_currentMutex);
    if (g_current && g_current != this) {
      _duplicate = true;
      node().destroy();
      return;
    }
    g_current = this;
  }
  // The hub is where the logger's records go.
  LoggerWiring::Connect();
}

void GameEvents::on_destroy() {
  std::lock_guard lock(g_currentMutex);
  if (g_current == this) g_current = nullptr;
}

}  // namespace Varnelo::Utils
