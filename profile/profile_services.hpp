#pragma once
// What the profile screens ask of the rest of the client: the account calls and the lobby exit
// of the REST endpoints, the lobby controller's list and screen, the lobby countdown and the
// browser. The defaults reach APIHandler and the engine's URL opener; the lobby fills in its own
// parts when it builds its scene, and tests hand in fakes.
#include <cstdint>
#include <functional>
#include <string>

namespace Varnelo::ProfileSetting {

struct ProfileServices {
  using Done = std::function<void(bool success)>;

  std::function<void(Done)> LogoutUser;
  std::function<void(Done)> DeleteUserAccount;
  std::function<void(const std::string& lobbyId, std::uint64_t playerId, Done, int seconds)> ExitLobby;
  // The lobby controller's part: ask for the active lobbies, show the lobby screen.
  std::function<void()> GetActiveLobbies;
  std::function<void()> ShowLobbyScreen;
  // Seconds left on the lobby countdown (0 when none runs).
  std::function<double()> LobbyRemainingSeconds;
  // Opens the address in the device's browser; false when it could not.
  std::function<bool(const std::string& address)> OpenUrl;

  // The shared services of this run; missing parts are filled with the defaults.
  static ProfileServices& Current();
  // Back to the defaults (a new run, or the end of a test).
  static void Reset();
};

}  // namespace Varnelo::ProfileSetting
