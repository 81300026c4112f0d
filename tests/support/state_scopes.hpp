#pragma once
// Scoped set-ups for the session's class-wide state: the stored preferences in a private folder,
// the current identity, and the engine console captured line by line. Header only: its users
// link the session layer.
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
#include "session/preferences.hpp"
#include "session/universal_constants.hpp"

namespace test_support {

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

 private:
  mutable std::mutex mutex_;
  std::vector<ConsoleLine> lines_;
};

}  // namespace test_support
