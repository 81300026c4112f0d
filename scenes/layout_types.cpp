/*
 * Ties the component names in layout files to their C++ types, and can rebuild the running scene
 * when those files change. RegisterAllLayoutTypes() runs the engine's registration, then each
 * layer's, then adds the types of the scene and session code; builders call it before they load a
 * layout. AttachLayoutWatcher() creates a node whose callback loads the active scene again, and
 * WatchLayoutFiles() does so only when the assets come from the source tree.
 */
#include "scenes/layout_types.hpp"

#include "engine/engine.hpp"
#include "engine/layout/layout.hpp"
#include "engine/layout/watcher.hpp"
#include "engine/platform/asset_folder.hpp"
#include "engine/singleton.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/text_input.hpp"
#include "gameplay/layout_types.hpp"
#include "global_leaderboard/layout_types.hpp"
#include "localization/layout_types.hpp"
#include "lobby/layout_types.hpp"
#include "profile/layout_types.hpp"
#include "results/layout_types.hpp"
#include "scenes/chrome_placement.hpp"
#include "scenes/connection_overlay.hpp"
#include "session/dev_tools.hpp"
#include "session/native_communications_handler.hpp"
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
  // These four pass just a name: their layout fields, where they have any, are listed in the class
  // itself. The types further down get their fields here.
  engine::layout::Register<BurgerMenuLayer>("BurgerMenuLayer");
  engine::layout::Register<BurgerMenuScreenSync>("BurgerMenuScreenSync");
  engine::layout::Register<ToolsButtonPlacement>("ToolsButtonPlacement");
  engine::layout::Register<TopBarFlag>("TopBarFlag");
  // The splash's and its user-name panel's; the session layer has no layout types of its own.
  namespace layout = engine::layout;
  // The strings are what layout files must spell, exactly as here, so renaming a class or field
  // does not by itself change what the files have to say.
  layout::Register<Utils::NativeCommucationsHandler>(
      "NativeCommucationsHandler", std::tuple{layout::field("UsernamePanel", &Utils::NativeCommucationsHandler::UsernamePanel),
                                              layout::field("_splashBanner", &Utils::NativeCommucationsHandler::_splashBanner)});
  layout::Register<Utils::DevTools>("DevTools", std::tuple{layout::field("_if_PlayerId", &Utils::DevTools::_if_PlayerId),
                                                           layout::field("_if_UserName", &Utils::DevTools::_if_UserName),
                                                           layout::field("_splashBanner", &Utils::DevTools::_splashBanner)});
  // Only the panel comes from the layout; AddConnectionOverlay() looks up the text lines by path.
  layout::Register<ConnectionOverlay>("ConnectionOverlay", std::tuple{layout::field("_panel", &ConnectionOverlay::_panel)});
}

void WatchLayoutFiles(engine::Engine& engine) {
  if (engine::AssetsFromSourceTree()) AttachLayoutWatcher(engine);
}

engine::layout::Watcher* AttachLayoutWatcher(engine::Engine& engine) {
  engine::Node* node = engine.create_node("LayoutWatcher");
  // The callback below loads a scene, and the watcher has to survive that to notice the next
  // change.
  node->add_component<engine::PersistAcrossScenes>();
  auto* watcher = node->add_component<engine::layout::Watcher>();
  // The scene's builder runs again with the new files; what the scene holds from the server
  // comes again as on any scene load.
  watcher->on_reload = [&engine](const std::vector<std::string>&) {
    // Whichever file changed, the whole scene is loaded again; with no active scene there is
    // nothing to rebuild. The engine is held by reference and must outlive the watcher.
    if (!engine.active_scene_name().empty()) engine.load_scene(engine.active_scene_name());
  };
  return watcher;
}

}  // namespace Varnelo::Scenes
