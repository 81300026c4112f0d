#include "scenes/layout_types.hpp"

#include "engine/engine.hpp"
#include "engine/layout/layout.hpp"
#include "engine/layout/watcher.hpp"
#include "engine/platform/asset_folder.hpp"
#include "engine/singleton.hpp"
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

void WatchLayoutFiles(engine::Engine& engine) {
  if (engine::AssetsFromSourceTree()) AttachLayoutWatcher(engine);
}

engine::layout::Watcher* AttachLayoutWatcher(engine::Engine& engine) {
  engine::Node* node = engine.create_node("LayoutWatcher");
  node->add_component<engine::PersistAcrossScenes>();
  auto* watcher = node->add_component<engine::layout::Watcher>();
  // The scene's builder runs again with the new files; what the scene holds from the server
  // comes again as on any scene load.
  watcher->on_reload = [&engine](const std::vector<std::string>&) {
    if (!engine.active_scene_name().empty()) engine.load_scene(engine.active_scene_name());
  };
  return watcher;
}

}  // namespace Varnelo::Scenes
