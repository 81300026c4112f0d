#include "scenes/lobby_leaderboard.hpp"

#include <memory>
#include <optional>
#include <string>

#include "engine/console.hpp"
#include "engine/layout/layout.hpp"
#include "global_leaderboard/global_leaderboard_panel.hpp"
#include "localization/resources.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "global_leaderboard/global_leaderboard_handler.hpp"
#include "lobby/category_so.hpp"
#include "lobby/lobby_back_button_handler.hpp"

namespace Varnelo::Scenes {

using BattleRoyal::CategorySO;

GlobalLeaderboard::LeaderboardCategorySource LobbyLeaderboardCategories() {
  // Converted again only when the store holds another tree (it is replaced, never edited).
  struct Copy {
    std::vector<BattleRoyal::Category> from;
    std::vector<Utils::Category> records;
  };
  auto copy = std::make_shared<Copy>();
  GlobalLeaderboard::LeaderboardCategorySource source;
  source.categories = [copy]() -> const std::vector<Utils::Category>* {
    const auto& store = CategorySO::Shared().Categorys;
    if (store.empty()) return nullptr;
    if (store != copy->from) {
      copy->from = store;
      copy->records.clear();
      for (const auto& c : store) {
        Utils::Category rec;
        rec.category = c.name;
        rec.categoryId = c.id;
        for (const auto& sub : c.subCats) {
          Utils::SubCategory s;
          s.subCategory = sub.subCategory;
          s.subCategoryId = sub.subCategoryId;
          s.image = sub.subCategoryImgUrl;
          for (const auto& tag : sub.parentTagItems)
            s.parentTags.push_back({tag.id, tag.name, tag.image, tag.icon, tag.isLeaderBoardDisplayable});
          rec.subCategories.push_back(std::move(s));
        }
        copy->records.push_back(std::move(rec));
      }
    }
    return &copy->records;
  };
  source.nameFromId = [](std::int32_t id) -> std::optional<std::string> {
    auto& store = CategorySO::Shared();
    if (auto name = store.GetNameFromId(id)) return name;
    // The store names only its first category's clubs; a row whose club is in another one
    // would show the club's icon without its name.
    for (const auto& c : store.Categorys)
      for (const auto& sub : c.subCats) {
        if (sub.subCategoryId == id && !sub.subCategory.empty()) return sub.subCategory;
        for (const auto& tag : sub.parentTagItems)
          if (tag.id == id && !tag.name.empty()) return tag.name;
      }
    return std::nullopt;
  };
  return source;
}

GlobalLeaderboard::GlobalLeaderboardHandler* AttachGlobalLeaderboard(engine::Node* canvas, engine::Node* navBar,
                                                                     engine::Node* backKey) {
  auto* back = backKey ? backKey->get_component<BattleRoyal::LobbyBackButtonHandler>() : nullptr;
  GlobalLeaderboard::GlobalLeaderboardPanelOptions options;
  options.categories = LobbyLeaderboardCategories();
  options.listenToSwipes = false;
  options.collapsedOutOfSight = true;
  std::weak_ptr<engine::Component> alive = back ? back->weak() : std::weak_ptr<engine::Component>();
  options.onFilterScreensOpen = [back, alive](bool open) {
    if (back && !alive.expired()) back->IsLeaderboardFilterOpen = open;
  };
  // The expanded board covers the navigation bar: the bar goes while it is up, as it does for
  // the previous games, so nothing that follows the bar (the menu's toggle) shows over the list.
  options.onExpandedChanged = [back, alive, navBar](bool open) {
    if (back && !alive.expired()) back->set_enabled(!open);
    if (navBar) navBar->set_active(!open);
  };
  auto* handler = GlobalLeaderboard::BuildGlobalLeaderboardPanel(canvas, std::move(options));
  if (!handler) {
    engine::Console::warning("The global leaderboard's layout is broken; the lobby goes without it");
    return nullptr;
  }
  if (navBar) {
    // The ranks tab sits in the middle of the bar.
    auto tab = engine::layout::Spawn(navBar, "global_leaderboard", "RanksTab");
    std::weak_ptr<engine::Component> panel = handler->weak();
    if (auto* button = tab.get<engine::Button>("/"))
      button->on_click.add_listener([handler, panel] {
        if (!panel.expired()) handler->expandShrinkBody(GlobalLeaderboard::Gesture::SWIPE_UP);
      });
  }
  return handler;
}

}  // namespace Varnelo::Scenes
