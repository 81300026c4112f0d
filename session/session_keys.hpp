#pragma once
// The session's keys in the stored preferences. Other subsystems keep their own keys.
#include <cstdint>
#include <string>
#include <string_view>

namespace Varnelo::Utils::SessionKeys {

// The session record as JSON, left by the host; start-up deletes it after reading.
inline constexpr std::string_view UserData = "_USER_DATA_";
// The last value the host pushed.
inline constexpr std::string_view NativeData = "_NATIVE_DATA_";
// 1 after the player chose play again on the reward screen.
inline constexpr std::string_view PlayAgain = "PlayAgain";
// 1 when the lobby scene is entered from the reward screen.
inline constexpr std::string_view InGame = "InGame";
// Last player id and lobby id of the game (text).
inline constexpr std::string_view PlayerId = "_playerId";
inline constexpr std::string_view LobbyId = "_lobbyId";
// 1 while monitoring records wait for upload (the key's spelling is what stored files hold).
inline constexpr std::string_view MonitoringDataAvailable = "_IS_MONOTORING_DATA_AVAILABLE_";
// When the fallback question pictures were last refreshed.
inline constexpr std::string_view FallbackImageUpdateTime = "_FALLBACK_IMAGE_UPDATE_TIME_";

// The user name chosen on this device for that player: "_LOCAL_USER_NAME_<id>_".
inline std::string LocalUserName(std::uint64_t playerId) {
  return "_LOCAL_USER_NAME_" + std::to_string(playerId) + "_";
}

}  // namespace Varnelo::Utils::SessionKeys
