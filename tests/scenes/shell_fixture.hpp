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
#include "support/state_scopes.hpp"

namespace test_support {

class ShellTest : public ::testing::Test {
 protected:
  engine::Prefs& prefs() { return session_.prefs(); }
  const std::string& scene() { return h_.engine().active_scene_name(); }

  test_support::SessionScope session_{"varnelo-shell"};
  ConsoleCapture console_;
  engine::Headless h_;
};

}  // namespace test_support
