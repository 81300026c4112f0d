/*
 * Links the metric tabs to the leaderboard screen. A click stores the tab and asks the screen for
 * its metric without repainting; SelectFilter later picks the tab by metric and has
 * UpdateActiveFilter repaint them.
 */
#include "global_leaderboard/gl_type_filter.hpp"

#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "global_leaderboard/global_leaderboard_handler.hpp"

namespace Varnelo::GlobalLeaderboard {

void GLTypeFilter::SelectedState() {
  _selected = true;
  if (_icon) _icon->color = selectedColor;
  if (_text) _text->color = selectedColor;
}

void GLTypeFilter::DelectedState() {
  _selected = false;
  if (_icon) _icon->color = unselectedColor;
  if (_text) _text->color = unselectedColor;
}

void GLTypeFilterHandler::Init(GlobalLeaderboardHandler* handler) {
  _globalLeaderboardHandler = handler;
  // A layout lists no tabs: they are the ones under this node, in their order.
  if (_filters.empty()) node().get_components_in_children<GLTypeFilter>(_filters, true);
  for (GLTypeFilter* tab : _filters) {
    // Every call adds a listener, so Init should run once per set of tabs, or one click asks
    // several times.
    if (auto* button = tab->node().get_component<engine::Button>())
      button->on_click.add_listener([this, tab] { ChangeFilter(tab->Metrics(), tab); });
  }
}

void GLTypeFilterHandler::ChangeFilter(MetricsType metric, GLTypeFilter* tab) {
  _selectedFilter = tab;
  if (_globalLeaderboardHandler) _globalLeaderboardHandler->UpdateLeaderboardWithMetrics(metric);
}

void GLTypeFilterHandler::SelectFilter(MetricsType metric) {
  // The first tab with the metric wins. If none has it, the earlier selection stays and is painted
  // again.
  for (GLTypeFilter* tab : _filters)
    if (tab->Metrics() == metric) {
      _selectedFilter = tab;
      break;
    }
  UpdateActiveFilter();
}

void GLTypeFilterHandler::UpdateActiveFilter() {
  // All tabs are cleared first, so at most one ends up selected.
  for (GLTypeFilter* tab : _filters) tab->DelectedState();
  if (!_selectedFilter) return;
  _selectedFilter->SelectedState();
  if (_selectHighlight) {
    _selectHighlight->set_parent(&_selectedFilter->node());
    _selectHighlight->set_as_first_sibling();
    _selectHighlight->set_anchored_position({0, 0});
  }
}

}  // namespace Varnelo::GlobalLeaderboard
