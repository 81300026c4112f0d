#pragma once
// Scoped set-ups for the session's class-wide state: all of it from a clean start, the stored
// preferences in a private folder, the current identity, and the engine console captured line by
// line. Header only: its users link the session layer.
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/console.hpp"
#include "support/temp_folder.hpp"
#include "session/game_status_so.hpp"
#include "session/native_call_handler.hpp"
#include "session/preferences.hpp"
#include "session/startup_services.hpp"
#include "session/universal_constants.hpp"

namespace test_support {

// The session's class-wide state cleared before and after a test: no identity, no start-up
// hooks, no host, no lobby or game, and the stored preferences in a folder of the scope's own.
// Declare it before the engine, so that the engine's objects are gone when it clears.
class SessionScope {
 public:
  explicit SessionScope(const std::string& prefix = "varnelo-session") : folder_(prefix) {
    Clear();
    Varnelo::Utils::Preferences::UseFolder(folder_.path());
  }
  ~SessionScope() {
    Clear();
    Varnelo::Utils::Preferences::Reset();
  }
  SessionScope(const SessionScope&) = delete;
  SessionScope& operator=(const SessionScope&) = delete;

  const std::filesystem::path& folder() const { return folder_.path(); }
  engine::Prefs& prefs() { return Varnelo::Utils::Preferences::Get(); }

  static void Clear() {
    using namespace Varnelo::Utils;
    UniversalConstants::SetUserIdentifier(std::nullopt);
    UniversalConstants::IsGameStart = false;
    StartupServices::Reset();
    NativeCallHandler::SetHost(nullptr);
    GameStatusSO& status = GameStatusSO::Shared();
    status.LobbyId = std::string();
    status.CurrentGameState = GameState::NONE;
    status.CurrentSocketState = SocketState::DISCONNECTED;
  }

 private:
  TempFolder folder_;
};

// The run's preferences in a folder of the test's own.
class PrefsScope {
 public:
  PrefsScope() : prefs_(Varnelo::Utils::Preferences::UseFolder(folder_.path())) {}
  ~PrefsScope() { Varnelo::Utils::Preferences::Reset(); }
  engine::Prefs& prefs() { return prefs_; }
  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  TempFolder folder_{"varnelo-state"};
  engine::Prefs& prefs_;
};

class IdentityScope {
 public:
  explicit IdentityScope(std::optional<Varnelo::Utils::UserIdentifier> id) {
    Varnelo::Utils::UniversalConstants::SetUserIdentifier(std::move(id));
  }
  ~IdentityScope() { Varnelo::Utils::UniversalConstants::SetUserIdentifier(std::nullopt); }
};

struct ConsoleLine {
  engine::ConsoleLevel level;
  std::string text;
};

class ConsoleCapture {
 public:
  ConsoleCapture() {
    engine::Console::set_sink([this](engine::ConsoleLevel level, const std::string& text) {
      std::lock_guard lock(mutex_);
      lines_.push_back({level, text});
    });
  }
  ~ConsoleCapture() { engine::Console::set_sink({}); }
  std::vector<ConsoleLine> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::string all() const {
    std::string out;
    for (const auto& l : lines()) out += l.text + "\n";
    return out;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  // Lines holding the text.
  int Count(const std::string& part) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& l : lines_)
      if (l.text.find(part) != std::string::npos) ++n;
    return n;
  }
  bool Contains(const std::string& part) const { return Count(part) > 0; }

 private:
  mutable std::mutex mutex_;
  std::vector<ConsoleLine> lines_;
};

}  // namespace test_support
