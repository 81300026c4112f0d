#pragma once
// The small vocabularies the shell's global state is made of.
#include <cstdint>
#include <string_view>

namespace Varnelo::Utils {

enum class GameState : std::int32_t { NONE = 0, INLOBBY = 1, INGAME = 2, ELIMINATED = 3 };

// Whether the lobby is being watched over the socket.
enum class SocketState : std::int32_t { DISCONNECTED = 0, CONNECTED = 1 };

// Which screen of the lobby scene is showing.
enum class Screens : std::int32_t {
  LobbyScreen = 0,
  CategorySelectionScreen = 1,
  LobbyWaitScreen = 2,
  GameEndRewardScreen = 3,
};

// The value's own name ("LobbyWaitScreen"), as monitoring records carry it; empty outside the table.
std::string_view ScreensName(Screens screen);

}  // namespace Varnelo::Utils

namespace Varnelo {

// What a gesture on a card (or a tool) asks for.
enum class SwipeActions : std::int32_t {
  NONE = 0,
  TRUE = 1,
  FALSE = 2,
  FREEZE = 3,
  PASS = 4,
  SHOW = 5,
  RESET = 6,
  FAIL = 7,
};

}  // namespace Varnelo
