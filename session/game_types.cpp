#include "session/game_types.hpp"

namespace Varnelo::Utils {

std::string_view ScreensName(Screens screen) {
  switch (screen) {
    case Screens::LobbyScreen: return "LobbyScreen";
    case Screens::CategorySelectionScreen: return "CategorySelectionScreen";
    case Screens::LobbyWaitScreen: return "LobbyWaitScreen";
    case Screens::GameEndRewardScreen: return "GameEndRewardScreen";
  }
  return {};
}

}  // namespace Varnelo::Utils
