/*
 * Looks a screen up in a fixed table; a new Screens value needs its own row and a larger array
 * size before it has a name.
 */
#include "session/game_types.hpp"

#include <array>

#include "core/enum_names.hpp"

namespace Varnelo::Utils {

std::string_view ScreensName(Screens screen) {
  static constexpr std::array<Core::EnumName<Screens>, 4> kNames{{
      {Screens::LobbyScreen, "LobbyScreen"},
      {Screens::CategorySelectionScreen, "CategorySelectionScreen"},
      {Screens::LobbyWaitScreen, "LobbyWaitScreen"},
      {Screens::GameEndRewardScreen, "GameEndRewardScreen"},
  }};
  return Core::NameOf(kNames, screen);
}

}  // namespace Varnelo::Utils
