/*
 * Turns the layout file into a working panel. The builder registers the component types,
 * instantiates the file and stops with null if a part it depends on is missing. It then hands the
 * handler its callbacks, picture sources, button nodes and measured heights, and gives the
 * category and calendar parts functions that spawn their items from templates in the same file.
 * Rows made later through rowTemplate get the same picture sources as the fixed ones.
 */
#include "global_leaderboard/global_leaderboard_panel.hpp"

#include "engine/layout/layout.hpp"
#include "engine/node.hpp"
#include "engine/widgets/button.hpp"
#include "global_leaderboard/gl_type_filter.hpp"
#include "global_leaderboard/global_leaderboard_calendar.hpp"
#include "global_leaderboard/global_leaderboard_category.hpp"
#include "global_leaderboard/global_leaderboard_handler.hpp"
#include "global_leaderboard/layout_types.hpp"
#include "global_leaderboard/sheet_height.hpp"
#include "localization/text_binding.hpp"

namespace Varnelo::GlobalLeaderboard {

namespace {

constexpr const char* kFile = "global_leaderboard";

engine::layout::Options LayoutOptions() {
  engine::layout::Options options;
  // The binder is made once for each options object and kept inside the callback, so it lives as
  // long as the callback does.
  options.bind_text = [bind = Localization::BindToKeys()](engine::Text* text, const std::string& key) {
    bind(text, key);
  };
  return options;
}

// One run-time item of the file's templates, by the component it carries.
template <class T>
T* SpawnItem(engine::Node* container, const char* templ) {
  // Repeated here because a row can be spawned without the panel having been built first.
  RegisterLayoutTypes();
  return engine::layout::Spawn(container, kFile, templ, LayoutOptions()).get<T>("/");
}

}  // namespace

// The new row keeps the default picture sources; a caller wanting others sets them before
// Initialize.
GlobalLeaderboardItem* SpawnLeaderboardRow(engine::Node* parent, bool own) {
  return SpawnItem<GlobalLeaderboardItem>(parent, own ? "OwnRow" : "Row");
}

GlobalLeaderboardHandler* BuildGlobalLeaderboardPanel(engine::Node* parent, GlobalLeaderboardPanelOptions options) {
  RegisterLayoutTypes();
  const auto ui = engine::layout::Instantiate(parent, kFile, LayoutOptions());
  auto* handler = ui.get<GlobalLeaderboardHandler>("/");
  // The parts tested here are used below without further checks. The other podium places, the
  // teasers and the list container may be missing, and are checked where they are used.
  if (!handler || !handler->panel || !handler->category || !handler->calendar || !handler->header ||
      !handler->tabsNode || !handler->filterSection || !handler->playerRank1 || !handler->selfDataItem)
    return nullptr;

  // The API component must sit on the layout's root, beside the handler. With no fetch given, its
  // own request stays in use.
  if (options.fetch) ui.get<GlobalLeaderboardAPI>("/")->SetFetch(options.fetch);
  // Has to come before CollapsedY is asked for the starting position below.
  if (options.collapsedOutOfSight) handler->_smallPeek = handler->_hiddenPeek;
  // The body's height for this screen first, so that the first frame shows the strip it should.
  if (auto* height = handler->panel->get_component<GlobalLeaderboardSheetHeight>()) height->Apply();
  handler->panel->set_anchored_position({0, handler->CollapsedY()});
  // The callbacks are copied into the handler, so whatever they capture must last as long as the
  // panel.
  handler->listenToSwipes = options.listenToSwipes;
  handler->onExpandedChanged = options.onExpandedChanged;
  handler->onFilterScreensOpen = options.onFilterScreensOpen;

  // Taken by value, so options.rowSources need only be valid during this call: rowTemplate carries
  // its own copy for rows made later.
  const GlobalLeaderboardItem::Sources sources =
      options.rowSources ? *options.rowSources : GlobalLeaderboardItem::DefaultSources();
  for (GlobalLeaderboardItem* row :
       {handler->playerRank1, handler->playerRank2, handler->playerRank3, handler->selfDataItem, handler->teaser1,
        handler->teaser2, handler->teaser3})
    if (row) row->sources = sources;
  handler->rowTemplate = [sources](engine::Node* container) {
    GlobalLeaderboardItem* row = SpawnLeaderboardRow(container, false);
    if (row) row->sources = sources;
    return row;
  };

  GlobalLeaderboardCategory* category = handler->category;
  category->categorySO = options.categories;
  category->makeSubCatItem = [](engine::Node* c) {
    return SpawnItem<GlobalLeaderboardSubCatItem>(c, "SubCategoryCard");
  };
  category->makeParentItem = [](engine::Node* c) { return SpawnItem<GlobalLeaderboardParentItem>(c, "ParentTagCard"); };

  GlobalLeaderboardCalendar* calendar = handler->calendar;
  calendar->makeYearItem = [](engine::Node* c) { return SpawnItem<GlobalLeaderboardYearItem>(c, "Year"); };
  calendar->makeStripItem = [](engine::Node* c) { return SpawnItem<GlobalLeaderboardMonthItem>(c, "StripMonth"); };
  calendar->makeMonthItem = [](engine::Node* c) {
    auto* item = SpawnItem<GlobalLeaderboardMonthItem>(c, "GridMonth");
    // Only a container with a month grid places the item; elsewhere it stays where the template
    // put it.
    if (auto* grid = c->get_component<GlobalLeaderboardMonthGrid>(); grid && item) grid->Place(item->node());
    return item;
  };

  auto& b = handler->buttons;
  b.headerBt = handler->header;
  // These paths repeat node names from the layout file, so a node renamed or moved there must be
  // changed here too.
  b.changeCategoryBt = ui.node("Body/FilterSection/ChangeCategory");
  b.calendarOpenkBt = ui.node("Body/FilterSection/CalendarOpen");
  b.allTimeCalendarBt = ui.node("Body/FilterSection/AllTime");
  b.closeSubCatScrBt = ui.node("Body/SubCategoryScreen/AllCategories");
  b.backCategoryBt = ui.node("Body/SubCategoryScreen/BackCategory");
  b.closeSubCatScrBt2 = ui.node("Body/ParentTagScreen/ApplyCategory");
  b.backParentScrBt = ui.node("Body/ParentTagScreen/BackParent");
  b.calendarCloseBt = ui.node("Body/CalendarScreen/ApplyCalendar");
  b.calendarBackBt = ui.node("Body/CalendarScreen/BackCalendar");
  // The list is laid out by the heights of the nodes above it and of its rows, as the file
  // gives them, so a size tuned there moves the rows with it.
  handler->headerHeight = handler->header->size_delta().y;
  handler->tabsHeight = handler->tabsNode->size_delta().y;
  handler->filterHeight = handler->filterSection->size_delta().y;
  // The podium's height is that of the first place's parent node, so that row must stay a direct
  // child of the podium.
  handler->podiumHeight = handler->playerRank1->node().parent()->size_delta().y;
  handler->ownRowHeight = handler->selfDataItem->node().size_delta().y;
  // A list row is spawned just to read its height and then destroyed. It bypasses the pool, so it
  // isn't counted there. Without a list container, rowHeight keeps the value it had.
  if (GlobalLeaderboardItem* probe = handler->listContainer ? SpawnLeaderboardRow(handler->listContainer) : nullptr) {
    handler->rowHeight = probe->node().size_delta().y;
    probe->node().destroy();
  }
  handler->ToggleFilterPanel(false);

  if (options.backKey) {
    auto* backKey = handler->node().add_component<GLBackHandler>();
    backKey->globalLeaderboardHandler = handler;
    // The back handler gets the same callback as the panel handler, so the lobby hears of filter
    // screens from either.
    backKey->lobbyFilterFlag = options.onFilterScreensOpen;
  }
  return handler;
}

}  // namespace Varnelo::GlobalLeaderboard
