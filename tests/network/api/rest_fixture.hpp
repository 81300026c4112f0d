#pragma once
// A headless client with the REST handler, the hub, a toast and the loading indicator, signed
// in against a base address of the test's choosing. Notices shown are recorded.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/headless.hpp"
#include "support/net_support.hpp"
#include "support/state_scopes.hpp"
#include "network/api/api_handler.hpp"
#include "core/event.hpp"
#include "session/game_events.hpp"
#include "session/user_identifier.hpp"
#include "support/server_process.hpp"
#include "core/ui/loading_indicator.hpp"
#include "core/ui/toast.hpp"

namespace test_support {

// "0,-,1": a callback's arguments as text; "-" for none, "+" for a value.
std::string Args(bool ok);
template <class T>
std::string Args(bool ok, const std::optional<T>& v) {
  return Args(ok) + (v ? ",+" : ",-");
}
template <class T, class E>
std::string Args(bool ok, const std::optional<T>& v, E extra) {
  return Args(ok, v) + "," + std::to_string(static_cast<long long>(extra));
}

class RestFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // An identity whose four base addresses are `base`.
  static Varnelo::Utils::UserIdentifier IdentityFor(const std::string& base);
  void SignIn(Varnelo::Utils::UserIdentifier identity);
  void SignIn(const std::string& sessionJson);
  // A new handler in place of the old one, so the next operation initializes with the
  // identity signed in now.
  void FreshHandler();
  template <class Fn>
  bool Pump(Fn&& condition, double realSeconds = 10) {
    return test_support::step_until(h, condition, realSeconds);
  }
  // Runs frames for a while (to show that nothing more happens).
  void Settle(int frames = 30);
  std::string ToastText() const;

  test_support::SessionScope session{"varnelo-rest"};
  engine::Headless h;
  Varnelo::Utils::GameEvents* hub = nullptr;
  Varnelo::Network::APIHandler* api = nullptr;
  Varnelo::Utils::Toast* toast = nullptr;
  Varnelo::Utils::LoadingIndicatorLogo* logo = nullptr;
  std::vector<std::string> dialogs;
  std::vector<std::string> toasts;
  Varnelo::Utils::Subscription dialogSub;
};

// The id of the lobby open for joining, learnt over the socket as the client would.
std::string OpenLobbyId(const std::string& sessionJson);

}  // namespace test_support
