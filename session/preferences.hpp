#pragma once
// The run's one store of preferences. It opens "prefs" in the data folder on first use;
// tests (and the desktop host) point it at a folder of their own before anything reads it.
#include <filesystem>
#include <memory>

#include "engine/platform/prefs.hpp"

namespace Varnelo::Utils {

class Preferences {
 public:
  static constexpr const char* kFileName = "prefs";

  static engine::Prefs& Get();
  // Replaces the store with "prefs" in `folder` (created owner-only when missing). References
  // taken from Get() before this call must not be used after it.
  static engine::Prefs& UseFolder(const std::filesystem::path& folder);
  // Forgets the store; the next Get() opens the default one again.
  static void Reset();
};

}  // namespace Varnelo::Utils
