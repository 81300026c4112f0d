#pragma once
// A host application that only records: which host screen the client handed over to, and
// whether it unloaded. Installed for the test's lifetime.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/host_bridge.hpp"
#include "session/native_call_handler.hpp"

namespace test_support {

class FakeHost final : public Varnelo::Utils::HostBridge {
 public:
  std::vector<std::string> screens;
  int unloads = 0;

  void ShowMainActivity(const std::string& screenName) override { screens.push_back(screenName); }
  std::string GetScreenFlag() override { return {}; }
  std::optional<std::string> UserValues() override { return std::nullopt; }
  void Unload() override { ++unloads; }
  std::string Last() const { return screens.empty() ? "" : screens.back(); }
};

// Installs a FakeHost as the run's host and removes it again.
struct ScopedFakeHost {
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  ScopedFakeHost() { Varnelo::Utils::NativeCallHandler::SetHost(host); }
  ~ScopedFakeHost() { Varnelo::Utils::NativeCallHandler::SetHost(nullptr); }
  FakeHost* operator->() const { return host.get(); }
};

}  // namespace test_support
