#pragma once
// A client on the manual clock with its own prefs folder, the console captured, and the
// identity, hooks and host of earlier tests forgotten.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/console.hpp"
#include "engine/headless.hpp"
#include "session/native_call_handler.hpp"
#include "session/preferences.hpp"
#include "session/startup_services.hpp"
#include "session/universal_constants.hpp"
#include "support/server_process.hpp"

namespace test_support {

class ConsoleCapture {
 public:
  ConsoleCapture() {
    engine::Console::set_sink([this](engine::ConsoleLevel, const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~ConsoleCapture() { engine::Console::set_sink({}); }
  bool Contains(const std::string& part) const {
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  int Count(const std::string& part) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& l : lines_)
      if (l.find(part) != std::string::npos) ++n;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    Varnelo::Utils::Preferences::UseFolder(folder_.path());
    Varnelo::Utils::UniversalConstants::SetUserIdentifier(std::nullopt);
    Varnelo::Utils::StartupServices::Reset();
    Varnelo::Utils::NativeCallHandler::SetHost(nullptr);
    Varnelo::Utils::UniversalConstants::IsGameStart = false;
  }
  ~ShellTest() override {
    Varnelo::Utils::NativeCallHandler::SetHost(nullptr);
    Varnelo::Utils::StartupServices::Reset();
    Varnelo::Utils::UniversalConstants::SetUserIdentifier(std::nullopt);
    Varnelo::Utils::Preferences::Reset();
  }
  engine::Prefs& prefs() { return Varnelo::Utils::Preferences::Get(); }
  const std::string& scene() { return h_.engine().active_scene_name(); }

  test_support::TempFolder folder_{"varnelo-shell"};
  ConsoleCapture console_;
  engine::Headless h_;
};

}  // namespace test_support
