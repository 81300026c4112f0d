// The global leaderboard components that screens carry, by their class names.
#include "global_leaderboard/layout_types.hpp"

#include "engine/layout/registry.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "localization/layout_types.hpp"
#include "global_leaderboard/gl_type_filter.hpp"
#include "global_leaderboard/global_leaderboard_api.hpp"
#include "global_leaderboard/global_leaderboard_calendar.hpp"
#include "global_leaderboard/global_leaderboard_category.hpp"
#include "global_leaderboard/global_leaderboard_handler.hpp"
#include "global_leaderboard/global_leaderboard_item.hpp"
#include "global_leaderboard/list_edge_fade.hpp"
#include "global_leaderboard/sheet_height.hpp"

namespace Varnelo::GlobalLeaderboard {

// Ties component classes to the names that layout files use for them. It has to run before a file
// naming them is instantiated or a template is spawned, which is why the panel builder and the
// spawn helper both call it first.
void RegisterLayoutTypes() {
  // The layers below first, so that a builder of this layer may call this alone.
  Varnelo::Localization::RegisterLayoutTypes();
  // Later calls stop at this flag, so spawning many rows doesn't register the types again. The
  // call for the layer below stands above the flag and is made each time.
  static bool done = false;
  if (done) return;
  done = true;
  // The string is what layout files contain. Renaming a class must leave its string alone, unless
  // the files change with it.
  engine::layout::Register<Varnelo::GlobalLeaderboard::GLTypeFilter>("GLTypeFilter");
  engine::layout::Register<Varnelo::GlobalLeaderboard::GLTypeFilterHandler>("GLTypeFilterHandler");
  engine::layout::Register<Varnelo::GlobalLeaderboard::GlobalLeaderboardAPI>("GlobalLeaderboardAPI");
  // Items spawned at run time, such as years, months and cards, need an entry as much as the parts
  // present from the start, because their templates are in the layout file too.
  engine::layout::Register<Varnelo::GlobalLeaderboard::GlobalLeaderboardYearItem>("GlobalLeaderboardYearItem");
  engine::layout::Register<Varnelo::GlobalLeaderboard::GlobalLeaderboardMonthItem>("GlobalLeaderboardMonthItem");
  engine::layout::Register<Varnelo::GlobalLeaderboard::GlobalLeaderboardCalendar>("GlobalLeaderboardCalendar");
  engine::layout::Register<Varnelo::GlobalLeaderboard::GlobalLeaderboardSubCatItem>("GlobalLeaderboardSubCatItem");
  engine::layout::Register<Varnelo::GlobalLeaderboard::GlobalLeaderboardParentItem>("GlobalLeaderboardParentItem");
  engine::layout::Register<Varnelo::GlobalLeaderboard::GlobalLeaderboardCategory>("GlobalLeaderboardCategory");
  engine::layout::Register<Varnelo::GlobalLeaderboard::GlobalLeaderboardHandler>("GlobalLeaderboardHandler");
  // The panel builder adds this one in code when asked to; the entry lets a layout file carry it
  // as well.
  engine::layout::Register<Varnelo::GlobalLeaderboard::GLBackHandler>("GLBackHandler");
  engine::layout::Register<Varnelo::GlobalLeaderboard::GlobalLeaderboardItem>("GlobalLeaderboardItem");
  engine::layout::Register<Varnelo::GlobalLeaderboard::GlobalLeaderboardMonthGrid>("GlobalLeaderboardMonthGrid");
  engine::layout::Register<Varnelo::GlobalLeaderboard::GlobalLeaderboardSheetHeight>("GlobalLeaderboardSheetHeight");
  engine::layout::Register<Varnelo::GlobalLeaderboard::GlobalLeaderboardListFade>("GlobalLeaderboardListFade");
}

}  // namespace Varnelo::GlobalLeaderboard
