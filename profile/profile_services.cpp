/*
 * Keeps one shared set of callbacks through which the profile screens reach the account endpoints,
 * the lobby and the browser. Callers go through Current(), which fills any empty callback from a
 * fresh set of defaults and returns the live object by reference. An assignment made through that
 * reference therefore stays in force until Reset() replaces the whole set.
 */
#include "profile/profile_services.hpp"

#include "engine/platform/url_opener.hpp"
#include "network/api/api_handler.hpp"

namespace Varnelo::ProfileSetting {

namespace {

// Without an APIHandler the three server calls answer done(false) before they return, so a caller
// must be ready for its callback to run at once.
ProfileServices Defaults() {
  using Network::APIHandler;
  ProfileServices s;
  s.LogoutUser = [](ProfileServices::Done done) {
    auto* api = APIHandler::Instance();
    if (!api) {
      if (done) done(false);
      return;
    }
    (void)api->LogoutUser([done](bool ok, const auto&) {
      if (done) done(ok);
    });
  };
  s.DeleteUserAccount = [](ProfileServices::Done done) {
    auto* api = APIHandler::Instance();
    if (!api) {
      if (done) done(false);
      return;
    }
    (void)api->DeleteUserAccount([done](bool ok, const auto&) {
      if (done) done(ok);
    });
  };
  s.ExitLobby = [](const std::string& lobbyId, std::uint64_t playerId, ProfileServices::Done done, int seconds) {
    auto* api = APIHandler::Instance();
    if (!api) {
      if (done) done(false);
      return;
    }
    (void)api->ExitLobby(lobbyId, playerId, std::move(done), seconds);
  };
  // These two do nothing until the lobby assigns its own callbacks.
  s.GetActiveLobbies = [] {};
  s.ShowLobbyScreen = [] {};
  s.LobbyRemainingSeconds = [] { return 0.0; };
  s.OpenUrl = [](const std::string& address) { return engine::UrlOpener().open(address); };
  return s;
}

ProfileServices& Shared() {
  // Built on first use, so it does not depend on the initialisation order of other statics.
  static ProfileServices services = Defaults();
  return services;
}

}  // namespace

ProfileServices& ProfileServices::Current() {
  ProfileServices& s = Shared();
  // A part someone cleared falls back to its default rather than crashing a tap.
  if (!s.LogoutUser || !s.DeleteUserAccount || !s.ExitLobby || !s.GetActiveLobbies || !s.ShowLobbyScreen ||
      !s.LobbyRemainingSeconds || !s.OpenUrl) {
    // Built just when something is empty; callbacks already set are kept.
    ProfileServices d = Defaults();
    if (!s.LogoutUser) s.LogoutUser = d.LogoutUser;
    if (!s.DeleteUserAccount) s.DeleteUserAccount = d.DeleteUserAccount;
    if (!s.ExitLobby) s.ExitLobby = d.ExitLobby;
    if (!s.GetActiveLobbies) s.GetActiveLobbies = d.GetActiveLobbies;
    if (!s.ShowLobbyScreen) s.ShowLobbyScreen = d.ShowLobbyScreen;
    if (!s.LobbyRemainingSeconds) s.LobbyRemainingSeconds = d.LobbyRemainingSeconds;
    if (!s.OpenUrl) s.OpenUrl = d.OpenUrl;
  }
  return s;
}

void ProfileServices::Reset() { Shared() = Defaults(); }

}  // namespace Varnelo::ProfileSetting
