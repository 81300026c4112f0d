#pragma once
// The metric tabs: one tab per metric. A click asks the screen for that metric; the highlight
// moves only when the answer arrives and the screen selects the answer's metric.
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "global_leaderboard/global_leaderboard_data.hpp"

namespace engine::layout {
template <class E>
struct EnumNames;
// The metric of a tab by its wire name.
template <>
struct EnumNames<Varnelo::GlobalLeaderboard::MetricsType> {
  using M = Varnelo::GlobalLeaderboard::MetricsType;
  static constexpr std::array values{
      std::pair{std::string_view("amount"), M::amount}, std::pair{std::string_view("score"), M::score},
      std::pair{std::string_view("rounds"), M::rounds}, std::pair{std::string_view("streak"), M::streak}};
};
}  // namespace engine::layout

namespace engine {
class Node;
class Text;
}  // namespace engine

namespace Varnelo::GlobalLeaderboard {

class GlobalLeaderboardHandler;

class GLTypeFilter : public engine::Component {
 public:
  MetricsType _metrics = MetricsType::amount;
  engine::Text* _icon = nullptr;
  engine::Text* _text = nullptr;
  // The icon's and label's colour on the chosen tab and on the others.
  engine::Color selectedColor = engine::Color::white();
  engine::Color unselectedColor = engine::Color::white().with_alpha(0.4f);

  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("_metrics", &GLTypeFilter::_metrics),
                      engine::layout::field("_icon", &GLTypeFilter::_icon),
                      engine::layout::field("_text", &GLTypeFilter::_text),
                      engine::layout::field("selectedColor", &GLTypeFilter::selectedColor),
                      engine::layout::field("unselectedColor", &GLTypeFilter::unselectedColor)};
  }

  MetricsType Metrics() const { return _metrics; }
  void SelectedState();
  void DelectedState();
  bool IsSelected() const { return _selected; }

 private:
  bool _selected = false;
};

class GLTypeFilterHandler : public engine::Component {
 public:
  std::vector<GLTypeFilter*> _filters;
  engine::Node* _selectHighlight = nullptr;

  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("_selectHighlight", &GLTypeFilterHandler::_selectHighlight)};
  }

  void Init(GlobalLeaderboardHandler* handler);
  void ChangeFilter(MetricsType metric, GLTypeFilter* tab);
  void SelectFilter(MetricsType metric);
  void UpdateActiveFilter();
  GLTypeFilter* SelectedFilter() const { return _selectedFilter; }

 private:
  GlobalLeaderboardHandler* _globalLeaderboardHandler = nullptr;
  GLTypeFilter* _selectedFilter = nullptr;
};

}  // namespace Varnelo::GlobalLeaderboard
