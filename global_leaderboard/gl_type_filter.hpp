#pragma once
// The metric tabs: one tab per metric. A click asks the screen for that metric; the highlight
// moves only when the answer arrives and the screen selects the answer's metric.
#include <vector>

#include "engine/component.hpp"
#include "global_leaderboard/global_leaderboard_data.hpp"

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
