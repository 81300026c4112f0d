#pragma once
// The global leaderboard panel of the lobby: collapsed at the bottom, expanded over the lobby by
// a swipe up. Expanded it shows the metric tabs, a filter panel (category chooser, calendar,
// all time), a podium for the first three, a list that loads the next page when pulled past
// its end, and the player's own row pinned while their place in the list is out of view.
//
// The list is virtual: the content is as tall as every placed row, but only the rows in view
// (and one either side) exist, taken from the pool and given back as they scroll away, so a
// board of thousands costs the nodes of one screen.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/math.hpp"
#include "engine/task.hpp"
#include "global_leaderboard/global_leaderboard_data.hpp"
#include "global_leaderboard/global_leaderboard_item.hpp"
#include "core/event.hpp"
#include "ui/touch_gesture.hpp"

namespace engine {
class Image;
class Node;
class Text;
class ScrollView;
}  // namespace engine

namespace Varnelo::GlobalLeaderboard {

class GlobalLeaderboardAPI;
class GlobalLeaderboardCalendar;
class GlobalLeaderboardCategory;
class GLTypeFilterHandler;

using Gesture = Utils::TouchGesture::TouchGestureEnum;

class GlobalLeaderboardHandler : public engine::Component {
 public:
  // ---- state
  GlobalLeaderboardFilterData globalLeaderboardFilterData;
  std::vector<PlayerItem> winningsHistory, roundsHistory, scoresHistory, streaksHistory;
  SelfData selfData;
  bool selfDataFound = false;
  // The list index of the row that shows the player, or -1 (the list is virtual: an index
  // stands for the row object).
  int selfDataObjInList = -1;
  std::int32_t currentPageNo = 0;
  std::int32_t pageCap = -1;
  int currentItemCountInLeaderboard = 0;
  bool inflatingLeaderboard = false;
  bool alredyStartedOnce = false;
  bool refreshTextCall = false;
  bool filterOpen = false;
  bool animatingSwipeDown = false;
  bool animatingSwipeUp = false;
  bool IsSubCategorySelectScreen = false;
  bool IsParentTagsSelectScreen = false;
  bool IsCalendarScreen = false;
  float screenheight = 1920;

  // ---- measures and colours; the layout file gives them
  float _expandedSize = 0;  // the body's y, expanded
  // How much of the body shows above the bottom edge when collapsed: the strip, or nothing (less
  // than nothing, so its rounded top stays out of sight too) for a screen that opens the board by
  // a button. The body grows with the screen's height, so its collapsed y follows from these.
  float _smallPeek = 260;
  float _hiddenPeek = -40;
  float rowSpacing = 14;
  // The heights of the header, tabs, filter section, podium, list rows and own row: the builder
  // takes them from those nodes of the layout.
  float headerHeight = 250;
  float tabsHeight = 130;
  float filterHeight = 330;
  float rowHeight = 150;
  float podiumHeight = 560;
  float ownRowHeight = 170;
  engine::Color transColor = engine::Color::hex(0x2B3461);       // list rows
  engine::Color ownRowColor = engine::Color::hex(0x000000);      // the player's own row in the list
  engine::Color filterBackColor = engine::Color::hex(0xA8A8A8);  // tint of the body while filtering

  // ---- parts, set by the builder
  engine::Node* panel = nullptr;          // the body that moves between the two positions
  engine::Image* outerBackground = nullptr;
  engine::Node* header = nullptr;
  engine::Node* collapsedHint = nullptr;
  engine::Node* listArea = nullptr;       // the scroll view's viewport
  engine::ScrollView* scrollView = nullptr;
  engine::Node* listContent = nullptr;
  engine::Node* listContainer = nullptr;  // pooled rows live here
  engine::Node* emptyState = nullptr;
  GlobalLeaderboardItem* playerRank1 = nullptr;
  GlobalLeaderboardItem* playerRank2 = nullptr;
  GlobalLeaderboardItem* playerRank3 = nullptr;
  GlobalLeaderboardItem* selfDataItem = nullptr;
  // The top three again, small, in the collapsed strip (optional); a tap on it opens the board.
  engine::Node* teaser = nullptr;
  GlobalLeaderboardItem* teaser1 = nullptr;
  GlobalLeaderboardItem* teaser2 = nullptr;
  GlobalLeaderboardItem* teaser3 = nullptr;
  std::function<GlobalLeaderboardItem*(engine::Node*)> rowTemplate;
  GlobalLeaderboardPool pool;
  GlobalLeaderboardAPI* api = nullptr;
  engine::Node* smallLoading = nullptr;
  engine::Node* filterSection = nullptr;
  engine::Node* subCategoryScreen = nullptr;
  engine::Node* parentTagScreen = nullptr;
  engine::Node* calendarScreen = nullptr;
  GlobalLeaderboardCategory* category = nullptr;
  GlobalLeaderboardCalendar* calendar = nullptr;
  GLTypeFilterHandler* tabs = nullptr;
  engine::Node* tabsNode = nullptr;
  engine::Text* mainTitle = nullptr;  // the trophy and "globalLeaderboard"
  engine::Text* title1 = nullptr;
  engine::Text* title2 = nullptr;
  engine::Node* allTimeRing = nullptr;
  engine::Text* allTimeLabel = nullptr;
  engine::Node* leaderboardBack = nullptr;
  engine::Node* filterOpenBt = nullptr;
  engine::Node* filterCloseBt = nullptr;
  // Buttons wired at start (any may be null).
  struct Buttons {
    engine::Node *changeCategoryBt = nullptr, *closeSubCatScrBt = nullptr, *closeSubCatScrBt2 = nullptr,
                 *backCategoryBt = nullptr, *backParentScrBt = nullptr, *allTimeCalendarBt = nullptr,
                 *calendarOpenkBt = nullptr, *calendarCloseBt = nullptr, *calendarBackBt = nullptr,
                 *headerBt = nullptr;
  } buttons;
  // The lobby's back handling hears whether a filter screen is open.
  std::function<void(bool)> onFilterScreensOpen;
  bool listenToSwipes = true;
  std::function<void(bool)> onExpandedChanged;
  // The session identity is checked before the first request; tests may shorten the wait.
  double firstRequestDelay = 2.0;

  static constexpr auto layout_fields() {
    using H = GlobalLeaderboardHandler;
    return std::tuple{engine::layout::field("_expandedSize", &H::_expandedSize),
                      engine::layout::field("_smallPeek", &H::_smallPeek),
                      engine::layout::field("_hiddenPeek", &H::_hiddenPeek),
                      engine::layout::field("rowSpacing", &H::rowSpacing),
                      engine::layout::field("transColor", &H::transColor),
                      engine::layout::field("ownRowColor", &H::ownRowColor),
                      engine::layout::field("filterBackColor", &H::filterBackColor),
                      engine::layout::field("panel", &H::panel),
                      engine::layout::field("outerBackground", &H::outerBackground),
                      engine::layout::field("header", &H::header),
                      engine::layout::field("collapsedHint", &H::collapsedHint),
                      engine::layout::field("listArea", &H::listArea),
                      engine::layout::field("scrollView", &H::scrollView),
                      engine::layout::field("listContent", &H::listContent),
                      engine::layout::field("listContainer", &H::listContainer),
                      engine::layout::field("emptyState", &H::emptyState),
                      engine::layout::field("playerRank1", &H::playerRank1),
                      engine::layout::field("playerRank2", &H::playerRank2),
                      engine::layout::field("playerRank3", &H::playerRank3),
                      engine::layout::field("selfDataItem", &H::selfDataItem),
                      engine::layout::field("teaser", &H::teaser),
                      engine::layout::field("teaser1", &H::teaser1),
                      engine::layout::field("teaser2", &H::teaser2),
                      engine::layout::field("teaser3", &H::teaser3),
                      engine::layout::field("api", &H::api),
                      engine::layout::field("smallLoading", &H::smallLoading),
                      engine::layout::field("filterSection", &H::filterSection),
                      engine::layout::field("subCategoryScreen", &H::subCategoryScreen),
                      engine::layout::field("parentTagScreen", &H::parentTagScreen),
                      engine::layout::field("calendarScreen", &H::calendarScreen),
                      engine::layout::field("category", &H::category),
                      engine::layout::field("calendar", &H::calendar),
                      engine::layout::field("tabs", &H::tabs),
                      engine::layout::field("tabsNode", &H::tabsNode),
                      engine::layout::field("mainTitle", &H::mainTitle),
                      engine::layout::field("title1", &H::title1),
                      engine::layout::field("title2", &H::title2),
                      engine::layout::field("allTimeRing", &H::allTimeRing),
                      engine::layout::field("allTimeLabel", &H::allTimeLabel),
                      engine::layout::field("leaderboardBack", &H::leaderboardBack),
                      engine::layout::field("filterOpenBt", &H::filterOpenBt),
                      engine::layout::field("filterCloseBt", &H::filterCloseBt)};
  }

  // ---- filter changes
  void UpdateLeaderboardWithMetrics(MetricsType metric);
  void UpdateLeaderboardWithCategory(std::int32_t parentTagId, std::int32_t subCatId, std::int32_t global);
  void UpdateLeaderboardWithTime();
  void AllTimeSelect(bool select);

  // ---- screen control
  void expandShrinkBody(Gesture gesture);
  void ToggleFilterPanel(bool open);
  void OpenFilterPanel() { ToggleFilterPanel(true); }
  void CloseFilterPanel();
  void OpenSubCatChangeScreen();
  void CloseSubCatChangeScreen();
  void OpenParentTagsScreen();
  void CloseParentTagsScreen();
  void openCalendar();
  void CloseAndApplyCalendar();
  void CloseCalendarScreen();
  void SubCatScreenBack();
  void ParentTagsScreenBack();
  void CalendarScreenBack();
  void RefreshText();
  void StopPreviousUpdate();

  // ---- reading
  const std::vector<PlayerItem>& CurrentList() const;
  bool PinnedRowShown() const;
  // Rows that exist in the list now (taken from the pool), by list index.
  const std::map<int, GlobalLeaderboardItem*>& BoundRows() const { return _bound; }
  float RowTop(int index) const;  // in the content's space, y up (negative)
  float ContentHeight() const;
  static UiPos currentUiPos() { return PanelPosition::currentUiPos; }
  // The body's y collapsed, for its height now.
  float CollapsedY() const;

 protected:
  void awake() override;
  void start() override;
  void on_enable() override;
  void late_update() override;
  void on_destroy() override;

 private:
  using Completion = std::function<void()>;
  engine::Task StartSecondStep();
  engine::Task UpdateLeaderboardData(Completion completion, std::uint64_t serial);
  void StartUpdate(Completion completion);
  void OnAnswer(bool success, const GlobalLeaderboardPOJO* page, const Completion& completion, std::uint64_t serial);
  void ForgetRows();
  // Starts over for a changed filter: the rows forgotten, the loading indicator up, a new update.
  void FilterChanged(bool metricTabs);
  void InflateLeaderboard();
  engine::Task PlaceRows();
  void ClearLeaderboardUiObjects();
  void SetLeaderboardTitle();
  void SetMainTitle();
  void StartRefresh();
  std::vector<PlayerItem>& ListOf(MetricsType metric);
  std::string ClubName(std::int32_t clubId) const;
  void OnScroll(engine::Vec2 position);
  void UpdatePinnedRow();
  void LayoutContent();
  void BindVisibleRows();
  void BindRow(GlobalLeaderboardItem* row, int index);
  void ScrollToTop();
  void SetListTop(float top);
  void SetSubScreen(engine::Node* screen, bool open, bool* mark);
  void NotifyFilterScreens();
  void ReportGesture(Gesture gesture);

  std::vector<PlayerItem>* _currentLeaderboardData = &winningsHistory;
  engine::TaskHandle _update;
  engine::TaskHandle _placing;
  std::uint64_t _filterSerial = 0;
  std::map<int, GlobalLeaderboardItem*> _bound;
  float _listTop = 0;
  float _panelHeight = 0;  // the body's height when it was last placed
  Utils::Subscription _gestureSub;
  Utils::Subscription _languageSub;
  std::optional<engine::Event<engine::Vec2>::Id> _scrollListener;
};

// Maps the device's back key onto the panel.
class GLBackHandler : public engine::Component {
 public:
  GlobalLeaderboardHandler* globalLeaderboardHandler = nullptr;
  std::function<void(bool)> lobbyFilterFlag;

  void LeaderboardFilterActive(bool inUse) {
    if (lobbyFilterFlag) lobbyFilterFlag(inUse);
  }
  void OnBack();

 protected:
  void update() override;
};

}  // namespace Varnelo::GlobalLeaderboard
