#include "scenes/layout_types.hpp"

#include "engine/layout/layout.hpp"
#include "gameplay/layout_types.hpp"
#include "global_leaderboard/layout_types.hpp"
#include "localization/layout_types.hpp"
#include "lobby/layout_types.hpp"
#include "profile/layout_types.hpp"
#include "results/layout_types.hpp"
#include "tools/layout_types.hpp"
#include "ui/layout_types.hpp"

namespace Varnelo::Scenes {

void RegisterAllLayoutTypes() {
  // In the layers' order.
  engine::layout::RegisterEngineTypes();
  Utils::RegisterLayoutTypes();
  Localization::RegisterLayoutTypes();
  GameToolsEditor::RegisterLayoutTypes();
  Results::RegisterLayoutTypes();
  GlobalLeaderboard::RegisterLayoutTypes();
  Profile::RegisterLayoutTypes();
  Lobby::RegisterLayoutTypes();
  Gameplay::RegisterLayoutTypes();
}

}  // namespace Varnelo::Scenes
