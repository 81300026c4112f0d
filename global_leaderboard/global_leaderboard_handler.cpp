/*
 * Runs the leaderboard panel from filter to rows. A change of filter forgets the collected rows,
 * raises _filterSerial and starts an update that waits for the token, the categories and a free
 * API; the answer is added to the list of its metric, and its completion places the rows. Only
 * rows in or near the view hold an object from the pool, bound again as the content scrolls.
 * Gestures move the panel between collapsed and expanded, the filter's screens slide over it, and
 * the back key closes the topmost of these.
 */
#include "global_leaderboard/global_leaderboard_handler.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/layout.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "global_leaderboard/gl_type_filter.hpp"
#include "global_leaderboard/global_leaderboard_api.hpp"
#include "global_leaderboard/global_leaderboard_calendar.hpp"
#include "global_leaderboard/global_leaderboard_category.hpp"
#include "localization/localization_system.hpp"
#include "core/logger/my_logger.hpp"
#include "session/universal_constants.hpp"
#include "ui/icons.hpp"
#include "core/ui/loading_indicator.hpp"
#include "core/ui/toast.hpp"
#include "ui/back_key.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::GlobalLeaderboard {

using engine::Node;
using engine::Vec2;
using Localization::LocalizationSystem;
using Network::MyLogger;
using Utils::LoadingIndicatorLogo;
using Utils::UniversalConstants;

namespace {

constexpr float kMove = 0.4f;
constexpr float kFilterMove = 0.5f;
// A share of the scroll range: a position of -0.01 or less asks for the next page, 1.01 or more
// collapses the panel.
constexpr float kOverscroll = 0.01f;
constexpr int kRowsPerFrame = 5;
// Rows kept either side of the view, so a fling never shows an empty slot.
constexpr int kMarginRows = 1;

// Adds a listener on every call, so each node must be wired once; StartSecondStep is where that
// happens.
void Wire(Node* node, std::function<void()> fn) {
  if (!node) return;
  if (auto* button = node->get_component<engine::Button>()) button->on_click.add_listener(std::move(fn));
}

void SetActive(Node* node, bool active) {
  if (node) node->set_active(active);
}

bool HasToken() {
  const auto& identity = UniversalConstants::UserIdentifier();
  return identity && identity->token && !identity->token->empty();
}

}  // namespace

// ---- creation and start

void GlobalLeaderboardHandler::awake() {
  globalLeaderboardFilterData = GlobalLeaderboardFilterData();
  // The position is static and outlives the component, so a new panel puts it back to collapsed.
  PanelPosition::currentUiPos = UiPos::BOTTOM;
}

void GlobalLeaderboardHandler::start() {
  if (tabs) tabs->Init(this);
  if (title1) title1->node().set_active(false);
  if (title2) title2->node().set_active(false);
  SetActive(filterSection, false);
  if (auto* gesture = Utils::TouchGesture::Instance(); gesture && listenToSwipes)
    _gestureSub = gesture->OnTouchGestureDetect.Add([this](Gesture g) { expandShrinkBody(g); });
  _languageSub = LocalizationSystem::OnLanguageDataUpdated.Add([this] { RefreshText(); });
  screenheight = engine().canvas_size().y;
  SetMainTitle();
  start_task("LeaderboardStart", StartSecondStep());
}

engine::Task GlobalLeaderboardHandler::StartSecondStep() {
  co_await engine::next_frame();
  Wire(buttons.changeCategoryBt, [this] {
    if (category) {
      category->ResetSelectedSubCategory();
      category->ResetSelectedParentTag();
    }
    OpenSubCatChangeScreen();
  });
  Wire(buttons.closeSubCatScrBt, [this] {
    SetLeaderboardTitle();
    UpdateLeaderboardWithCategory(-1, -1, 1);
    CloseSubCatChangeScreen();
  });
  Wire(buttons.closeSubCatScrBt2, [this] {
    SetLeaderboardTitle();
    // Both ids are passed by value, so they are read before ResetCategoryScreen runs inside the
    // call.
    UpdateLeaderboardWithCategory(category ? category->SelectedParentTag : -1,
                                  category ? category->SelectedSubCategory : -1, -1);
    CloseSubCatChangeScreen();
  });
  Wire(buttons.backCategoryBt, [this] { SubCatScreenBack(); });
  Wire(buttons.backParentScrBt, [this] { ParentTagsScreenBack(); });
  Wire(filterOpenBt, [this] { ToggleFilterPanel(true); });
  Wire(filterCloseBt, [this] { CloseFilterPanel(); });
  Wire(leaderboardBack, [this] { ReportGesture(Gesture::SWIPE_DOWN); });
  Wire(buttons.allTimeCalendarBt, [this] {
    // UpdateLeaderboardWithTime copies the calendar's choice into the filter, so the calendar has
    // to be set to -1 first.
    if (calendar) calendar->setAllTime();
    AllTimeSelect(true);
    UpdateLeaderboardWithTime();
  });
  Wire(buttons.calendarOpenkBt, [this] { openCalendar(); });
  Wire(buttons.calendarCloseBt, [this] { CloseAndApplyCalendar(); });
  Wire(buttons.calendarBackBt, [this] { CalendarScreenBack(); });
  // A tap on the collapsed header opens the panel too, for a mouse or a quick thumb.
  Wire(buttons.headerBt, [this] {
    if (PanelPosition::currentUiPos == UiPos::BOTTOM) ReportGesture(Gesture::SWIPE_UP);
  });
  Wire(teaser, [this] {
    if (PanelPosition::currentUiPos == UiPos::BOTTOM) ReportGesture(Gesture::SWIPE_UP);
  });
  if (!api) api = node().get_component<GlobalLeaderboardAPI>();
  if (listContainer)
    for (std::size_t i = listContainer->child_count(); i-- > 0;) listContainer->child(i)->destroy();
  _bound.clear();
  pool.Init(rowTemplate, listContainer);
  if (calendar) calendar->actionOnSelectCurrentDate = [this] { CloseAndApplyCalendar(); };
  if (category) category->onSubCategoryPicked = [this] { OpenParentTagsScreen(); };
  if (scrollView) _scrollListener = scrollView->on_value_changed.add_listener([this](Vec2 p) { OnScroll(p); });
  if (scrollView) scrollView->vertical = PanelPosition::currentUiPos == UiPos::TOP;
  LayoutContent();
  StartUpdate([this] { InflateLeaderboard(); });
}

void GlobalLeaderboardHandler::on_destroy() {
  _gestureSub.Reset();
  _languageSub.Reset();
  if (PanelPosition::currentUiPos == UiPos::TOP) PanelPosition::currentUiPos = UiPos::BOTTOM;
}

void GlobalLeaderboardHandler::on_enable() {
  if (!alredyStartedOnce) return;
  // An empty list is loaded like the first time. Otherwise a language change made while the panel
  // was hidden, or a placement still under way, calls for a full reload.
  if (CurrentList().empty()) {
    StopPreviousUpdate();
    StartUpdate([this] { InflateLeaderboard(); });
  } else if (refreshTextCall || inflatingLeaderboard) {
    StartRefresh();
  }
}

// ---- the update

void GlobalLeaderboardHandler::StartUpdate(Completion completion) {
  _update.stop();
  // The serial is copied now, so the answer can be matched against the filter's state at the start
  // of this update.
  _update = start_task("UpdateLeaderboardData", UpdateLeaderboardData(std::move(completion), _filterSerial));
}

void GlobalLeaderboardHandler::StopPreviousUpdate() {
  _update.stop();
  // OnScroll asks for no page while this is set, so stopping an update also frees paging.
  inflatingLeaderboard = false;
}

engine::Task GlobalLeaderboardHandler::UpdateLeaderboardData(Completion completion, std::uint64_t serial) {
  alredyStartedOnce = true;
  MyLogger::Log("update leaderboard data");
  // The waits run in this order each time: a non-empty token, then the categories, which ClubName
  // reads, then the delay.
  co_await engine::until([] { return HasToken(); });
  co_await engine::until([this] { return category && category->categorySO.HasCategory(); });
  co_await engine::seconds(firstRequestDelay);
  // One request at a time: a change made while an earlier one is out waits for it, and the
  // earlier answer, made for an older filter, is dropped (OnAnswer).
  co_await engine::until([this] { return !api || !api->IsApiCallInProgress(); });
  try {
    if (!api) throw std::runtime_error("the leaderboard has no API component");
    api->GetGlobalLeaderboard(globalLeaderboardFilterData, [this, completion, serial](bool ok, const GlobalLeaderboardPOJO* page) {
      OnAnswer(ok, page, completion, serial);
    });
  } catch (const std::exception& e) {
    MyLogger::LogError(std::string("EXCEPTION ::: ") + e.what() + " || GlobalLeaderboardHandler || UpdateLeaderboardData");
    SetActive(smallLoading, false);
    LoadingIndicatorLogo::Hide(Utils::LoadingReason::LeaderboardFilter);
    inflatingLeaderboard = false;
  }
}

void GlobalLeaderboardHandler::OnAnswer(bool success, const GlobalLeaderboardPOJO* page, const Completion& completion,
                                        std::uint64_t serial) {
  // An answer asked for under serial 4 is dropped once a filter change has made it 5.
  if (serial != _filterSerial) {
    // Made for a filter the player has since changed: its rows would mix with the new ones,
    // and its page count belongs to the old filter.
    if (api) api->ClearPagesCount();
    return;
  }
  inflatingLeaderboard = true;
  if (!success || !page) {
    SetActive(smallLoading, false);
    LoadingIndicatorLogo::Hide(Utils::LoadingReason::LeaderboardFilter);
    inflatingLeaderboard = false;
    return;
  }
  // Page 1 makes PlaceRows begin from the top; a pageCap of -1 stops OnScroll from asking for
  // more.
  currentPageNo = page->currentPage;
  pageCap = page->pageCap;
  // Comes before the steps below, which read the applied ids, date and metric out of the filter.
  globalLeaderboardFilterData.UpdateData(page->filter);
  if (category) category->UpdateSelected(globalLeaderboardFilterData.fetchedsSubCategoryId,
                                         globalLeaderboardFilterData.fetchedParentTagId);
  if (calendar) calendar->UpdateSelected(globalLeaderboardFilterData.year, globalLeaderboardFilterData.month);
  SetLeaderboardTitle();
  auto& list = ListOf(globalLeaderboardFilterData.metrics);
  // Appended, so page 2 follows page 1; ForgetRows empties the lists when the filter changes.
  for (const auto& row : page->LeaderboardHistory) list.emplace_back(row);
  AllTimeSelect(globalLeaderboardFilterData.allTime != -1);
  const Self& self = page->selfData;
  if (self.playerId != 0) {
    selfDataFound = true;
    selfData.playerId = self.playerId;
    selfData.name = self.name;
    selfData.image = self.image;
    selfData.value = self.value;
    selfData.rankChange = self.rankChange;
    selfData.mostPlayedclubId = self.mostPlayedclubId;
    selfData.flagCode = self.flagCode;
    if (!self.rank.empty()) {
      try {
        // std::stoi throws on text without a leading number or out of int's range; the rank then
        // keeps its earlier value, as it does for an empty text.
        selfData.rank = std::stoi(self.rank);
      } catch (const std::exception&) {
        MyLogger::LogWarning("Leaderboard: the own rank is not a number: " + self.rank.substr(0, 16));
      }
    }
    if (selfDataItem) {
      selfDataItem->Initialize(selfData, globalLeaderboardFilterData.metrics, ClubName(selfData.mostPlayedclubId));
      // Ranks 1 to 3 stand on the podium, so the pinned row is of use only from rank 4.
      selfDataItem->node().set_active(selfData.rank > 3);
    }
  } else {
    selfDataFound = false;
    SetActive(selfDataItem ? &selfDataItem->node() : nullptr, false);
  }
  if (tabs) tabs->SelectFilter(globalLeaderboardFilterData.metrics);
  SetActive(smallLoading, false);
  // Runs only after the list and selfData are up to date, because PlaceRows compares the player
  // ids to find the own row.
  if (completion) completion();
  // Collapsed, the panel says it with its own empty text; a toast would land on whatever screen
  // the player is on (the topics, while joining on a fresh server).
  if (pageCap == -1 && PanelPosition::currentUiPos == UiPos::TOP)
    Utils::Toast::Show(LocalizationSystem::GetLocalizedValue("noRecords"));
}

std::vector<PlayerItem>& GlobalLeaderboardHandler::ListOf(MetricsType metric) {
  switch (metric) {
    case MetricsType::amount: return winningsHistory;
    case MetricsType::rounds: return roundsHistory;
    case MetricsType::score: return scoresHistory;
    case MetricsType::streak: return streaksHistory;
  }
  return winningsHistory;
}

const std::vector<PlayerItem>& GlobalLeaderboardHandler::CurrentList() const { return *_currentLeaderboardData; }

std::string GlobalLeaderboardHandler::ClubName(std::int32_t clubId) const {
  if (!category) return {};
  return category->categorySO.GetNameFromId(clubId).value_or("");
}

// ---- placing rows

void GlobalLeaderboardHandler::InflateLeaderboard() {
  MyLogger::Log("Refresh Current Leaderboard Data");
  _currentLeaderboardData = &ListOf(globalLeaderboardFilterData.metrics);
  _placing.stop();
  _placing = start_task("PlaceRows", PlaceRows());
  if (currentPageNo == 1) ScrollToTop();
}

engine::Task GlobalLeaderboardHandler::PlaceRows() {
  inflatingLeaderboard = true;
  int start = currentItemCountInLeaderboard;
  // A first page starts over; a later page goes on where the last placement ended: with 20 placed
  // and 40 in the list, it handles indexes 20 to 39.
  if (currentPageNo == 1) start = currentItemCountInLeaderboard = 0;
  // A reference to the list, with the size and the entry read anew on each pass, because an answer
  // or a filter change during a wait can grow or empty it.
  const auto& list = *_currentLeaderboardData;
  const MetricsType metric = globalLeaderboardFilterData.metrics;
  int counted = 0;
  for (int i = start; i < static_cast<int>(list.size()); ++i) {
    const PlayerItem& item = list[static_cast<std::size_t>(i)];
    // Indexes 0 to 2 go to the podium and the teaser, whose items are given an empty club name;
    // they get no pooled row.
    if (i < 3) {
      GlobalLeaderboardItem* podium = i == 0 ? playerRank1 : i == 1 ? playerRank2 : playerRank3;
      if (podium) podium->Initialize(item, metric, i + 1, ClubName(item.mostPlayedclubId));
      if (GlobalLeaderboardItem* small = i == 0 ? teaser1 : i == 1 ? teaser2 : teaser3)
        small->Initialize(item, metric, i + 1, "");
    } else if (selfData.playerId == item.playerId && selfData.rank != 0) {
      selfDataObjInList = i;
    }
    currentItemCountInLeaderboard = i + 1;
    // With 12 entries the layout is brought up to date after the 5th and the 10th, and once more
    // after the loop.
    if (++counted % kRowsPerFrame == 0) {
      LayoutContent();
      co_await engine::next_frame();
    }
  }
  LayoutContent();
  SetActive(emptyState, list.empty());
  // UpdatePinnedRow compares world positions, so it runs a frame after the last layout.
  co_await engine::next_frame();
  if (!selfDataFound) SetActive(selfDataItem ? &selfDataItem->node() : nullptr, false);
  else UpdatePinnedRow();
  LoadingIndicatorLogo::Hide(Utils::LoadingReason::CategorySelection);
  LoadingIndicatorLogo::Hide(Utils::LoadingReason::LeaderboardFilter);
  LoadingIndicatorLogo::Hide(Utils::LoadingReason::LanguageChange);
  if (tabs) tabs->UpdateActiveFilter();
  // The flag stays up a second longer, so a list still pulled past its end does not ask for the
  // next page at once.
  co_await engine::seconds(1);
  inflatingLeaderboard = false;
}

void GlobalLeaderboardHandler::ClearLeaderboardUiObjects() {
  selfDataObjInList = -1;
  // The rows go back to the pool before the map is cleared; afterwards nothing here would know
  // them.
  for (auto& [index, row] : _bound) pool.Release(row);
  _bound.clear();
  currentItemCountInLeaderboard = 0;
  for (GlobalLeaderboardItem* podium : {playerRank1, playerRank2, playerRank3, teaser1, teaser2, teaser3})
    if (podium) {
      podium->Reset();
      podium->node().set_active(false);
    }
  LayoutContent();
}

// The row's top edge in the content, negative downwards. With a podium of 400, rows of 100 and a
// spacing of 10, index 3 is at -400 and index 5 at -620.
float GlobalLeaderboardHandler::RowTop(int index) const {
  return -(podiumHeight + static_cast<float>(index - 3) * (rowHeight + rowSpacing));
}

// With a podium of 400, rows of 100 and a spacing of 10, 23 placed entries leave 20 rows, so 400 +
// 2200 + 10 = 2610, plus ownRowHeight when the player has an entry.
float GlobalLeaderboardHandler::ContentHeight() const {
  const int rows = std::max(0, currentItemCountInLeaderboard - 3);
  return podiumHeight + static_cast<float>(rows) * (rowHeight + rowSpacing) + rowSpacing +
         (selfDataFound ? ownRowHeight : 0.0f);
}

void GlobalLeaderboardHandler::LayoutContent() {
  if (listContent) listContent->set_size_delta({listContent->size_delta().x, ContentHeight()});
  BindVisibleRows();
}

void GlobalLeaderboardHandler::BindRow(GlobalLeaderboardItem* row, int index) {
  const PlayerItem& item = (*_currentLeaderboardData)[static_cast<std::size_t>(index)];
  Node& n = row->node();
  n.set_anchors({0.5f, 1}, {0.5f, 1});
  n.set_anchored_position({0, RowTop(index) - rowHeight * 0.5f});
  n.set_as_last_sibling();
  const MetricsType metric = globalLeaderboardFilterData.metrics;
  row->Initialize(item, metric, index + 1, ClubName(item.mostPlayedclubId));
  // A pooled row may still carry the own row's colour from earlier, so the plain one is set first.
  if (row->background) row->background->color = transColor;
  if (index == selfDataObjInList) {
    if (row->background) row->background->color = ownRowColor;
    row->Initialize(selfData, metric, ClubName(selfData.mostPlayedclubId));
  }
}

void GlobalLeaderboardHandler::BindVisibleRows() {
  if (!listArea || !listContent || !_currentLeaderboardData) return;
  // ForgetRows empties the lists while the count still stands; the smaller of the two then gives
  // 0, hi becomes -1 and all bound rows are released.
  const int placed = std::min<int>(currentItemCountInLeaderboard, static_cast<int>(_currentLeaderboardData->size()));
  const float step = rowHeight + rowSpacing;
  const float scrolled = listContent->anchored_position().y;
  const float view = listArea->size().y;
  // With a podium of 400, a step of 110, 1000 scrolled and a view of 800, floor(5.45) makes first
  // 7 and ceil(12.73) makes last 17, each with one margin row. A scroll still within the podium
  // gives a smaller number, which lo raises to 3, the first index that has a row.
  const int first = 3 + static_cast<int>(std::floor((scrolled - podiumHeight) / step)) - kMarginRows;
  const int last = 3 + static_cast<int>(std::ceil((scrolled + view - podiumHeight) / step)) + kMarginRows;
  const int lo = std::max(3, first), hi = std::min(placed - 1, last);
  // Released first, so the loop below can take the same objects for the rows coming in.
  for (auto it = _bound.begin(); it != _bound.end();) {
    if (it->first < lo || it->first > hi) {
      pool.Release(it->second);
      it = _bound.erase(it);
    } else {
      ++it;
    }
  }
  for (int i = lo; i <= hi; ++i) {
    if (_bound.count(i)) continue;
    GlobalLeaderboardItem* row = pool.Take();
    // Stops when the pool has no object to give; the next call tries the missing rows again.
    if (!row) break;
    _bound[i] = row;
    BindRow(row, i);
  }
}

void GlobalLeaderboardHandler::late_update() {
  // The body's height follows the screen (a rotation, a resized window, the safe area coming
  // in): a collapsed body keeps the same strip in sight.
  if (panel && panel->size().y != _panelHeight && !animatingSwipeDown && !animatingSwipeUp) {
    // The height is noted only while nothing moves the panel, so a change during a swipe is dealt
    // with after it.
    _panelHeight = panel->size().y;
    if (PanelPosition::currentUiPos == UiPos::BOTTOM) panel->set_anchored_position({0, CollapsedY()});
  }
  // Inertia and the elastic spring move the content without a value change of their own.
  BindVisibleRows();
}

float GlobalLeaderboardHandler::CollapsedY() const {
  if (!panel) return _smallPeek;
  // A strip in sight stands on the bottom inset (a home indicator), which the body grows over.
  const float inset = panel->size().y - panel->size_delta().y;
  // With a peek of 200 and a panel 1000 high whose size delta is 960, the inset is 40 and the
  // result -760. A peek of 0 or less gets no inset.
  return (_smallPeek > 0 ? _smallPeek + inset : _smallPeek) - panel->size().y;
}

void GlobalLeaderboardHandler::ScrollToTop() {
  if (!scrollView) return;
  scrollView->stop_movement();
  scrollView->set_vertical_normalized_position(1);
  BindVisibleRows();
}

// ---- scrolling and the own row

void GlobalLeaderboardHandler::OnScroll(Vec2 position) {
  BindVisibleRows();
  if (pageCap != -1 && position.y <= -kOverscroll && !inflatingLeaderboard) {
    SetActive(smallLoading, true);
    StopPreviousUpdate();
    // No clearing here, unlike after a filter change: the new page is added below the rows already
    // placed.
    StartUpdate([this] { InflateLeaderboard(); });
  } else if (position.y >= 1 + kOverscroll) {
    ReportGesture(Gesture::SWIPE_DOWN);
  }
  if (selfDataFound) {
    if (selfDataObjInList >= 0) UpdatePinnedRow();
  } else {
    SetActive(selfDataItem ? &selfDataItem->node() : nullptr, false);
  }
}

void GlobalLeaderboardHandler::UpdatePinnedRow() {
  if (!selfDataItem || !listContent || selfDataObjInList < 0) return;
  // Worked out from the index, because the row itself may not be bound at the moment.
  const Vec2 rowWorld = listContent->local_to_world().apply({0, RowTop(selfDataObjInList) - rowHeight * 0.5f});
  const float pinnedY = selfDataItem->node().world_position().y;
  // The pinned copy shows only while the real row lies below it in the world, where y grows
  // upwards.
  selfDataItem->node().set_active(rowWorld.y < pinnedY);
}

bool GlobalLeaderboardHandler::PinnedRowShown() const {
  return selfDataItem && selfDataItem->node().active_self();
}

// ---- filter changes

void GlobalLeaderboardHandler::ForgetRows() {
  // Answers still on their way were asked for the rows being forgotten (OnAnswer drops them).
  ++_filterSerial;
  // All four go, whichever filter changed, so the paging of every metric can start over below.
  winningsHistory.clear();
  roundsHistory.clear();
  scoresHistory.clear();
  streaksHistory.clear();
  if (api) api->ClearPagesCount();
}

void GlobalLeaderboardHandler::FilterChanged(bool metricTabs) {
  // Has to precede StartUpdate: it raises the serial that StartUpdate copies, and in the other
  // order the new request's own answer would be dropped.
  ForgetRows();
  LoadingIndicatorLogo::Show(LocalizationSystem::GetLocalizedValue("fetchingLeaderboard"),
                             Utils::LoadingReason::LeaderboardFilter);
  StopPreviousUpdate();
  StartUpdate([this, metricTabs] {
    CloseFilterPanel();
    if (metricTabs && tabs) tabs->UpdateActiveFilter();
    // Clearing sets the placed count to 0 before the new placement starts; the podium keeps its
    // old players until the answer is there.
    ClearLeaderboardUiObjects();
    InflateLeaderboard();
  });
}

void GlobalLeaderboardHandler::UpdateLeaderboardWithMetrics(MetricsType metric) {
  globalLeaderboardFilterData.metrics = metric;
  FilterChanged(true);
}

void GlobalLeaderboardHandler::UpdateLeaderboardWithCategory(std::int32_t parentTagId, std::int32_t subCatId,
                                                             std::int32_t global) {
  if (category) category->ResetCategoryScreen();
  globalLeaderboardFilterData.parentTagId = parentTagId;
  globalLeaderboardFilterData.subCategoryId = subCatId;
  globalLeaderboardFilterData.global = global;
  FilterChanged(false);
}

void GlobalLeaderboardHandler::UpdateLeaderboardWithTime() {
  if (calendar) {
    globalLeaderboardFilterData.month = calendar->selectedMonth;
    globalLeaderboardFilterData.year = calendar->selectedYear;
  }
  FilterChanged(false);
}

void GlobalLeaderboardHandler::AllTimeSelect(bool select) {
  SetActive(allTimeRing, select);
  if (allTimeLabel) allTimeLabel->color = allTimeLabel->color.with_alpha(select ? 1.0f : 0.7f);  // readable when not chosen
  // Also writes the filter, so it has to run before the request goes out.
  globalLeaderboardFilterData.allTime = select ? 1 : -1;
}

void GlobalLeaderboardHandler::CloseAndApplyCalendar() {
  if (calendar) calendar->deSelectAllCurrentMonth();
  AllTimeSelect(false);
  UpdateLeaderboardWithTime();
  CloseCalendarScreen();
}

void GlobalLeaderboardHandler::SetLeaderboardTitle() {
  if (!title1 || !title2 || !category) return;
  title1->node().set_active(true);
  title1->text = category->CurrentCategoryName;
  title2->node().set_active(false);
  if (!category->CurrentSubCategoryName.empty()) {
    title2->text = category->CurrentSubCategoryName;
    title2->node().set_active(true);
  }
  // The parent tag is written last and so wins over the sub-category in the second title.
  if (!category->CurrentParentName.empty()) {
    title2->text = category->CurrentParentName;
    title2->node().set_active(true);
  }
  if (auto* layout = title1->node().parent()->get_component<engine::LayoutGroup>()) layout->rebuild_now();
}

// ---- language

void GlobalLeaderboardHandler::SetMainTitle() {
  // The icon sits in the text itself, so it stays beside the words in every language.
  if (mainTitle)
    mainTitle->text = std::string(Utils::Icons::Trophy) + "  " + LocalizationSystem::GetLocalizedValue("globalLeaderboard");
}

void GlobalLeaderboardHandler::RefreshText() {
  SetMainTitle();
  // While the panel is disabled the flag stays set, and on_enable starts the refresh.
  refreshTextCall = true;
  if (is_active_and_enabled()) StartRefresh();
}

void GlobalLeaderboardHandler::StartRefresh() {
  MyLogger::Log("leaderboard refresh text");
  refreshTextCall = false;
  ForgetRows();
  StopPreviousUpdate();
  StartUpdate([this] {
    ClearLeaderboardUiObjects();
    InflateLeaderboard();
  });
}

// ---- expand and collapse

void GlobalLeaderboardHandler::ReportGesture(Gesture gesture) {
  auto* detector = Utils::TouchGesture::Instance();
  // Sent through the detector so that its subscribers hear it; this panel's own subscription then
  // calls expandShrinkBody. Without a detector, or with swipes off, the call is direct.
  if (detector && listenToSwipes) detector->TouchGestureDetect(gesture);
  else expandShrinkBody(gesture);
}

void GlobalLeaderboardHandler::expandShrinkBody(Gesture gesture) {
  // currentUiPos changes only when a movement ends, so a gesture during one has to be ignored.
  if (!is_active_and_enabled() || animatingSwipeDown || animatingSwipeUp || !panel) return;
  const UiPos pos = PanelPosition::currentUiPos;
  if (gesture == Gesture::SWIPE_DOWN && pos == UiPos::TOP) {
    animatingSwipeDown = true;
    CloseFilterPanel();
    if (scrollView) scrollView->vertical = false;
    SetActive(tabsNode, false);
    SetActive(leaderboardBack, false);
    // Has to follow CloseFilterPanel: the position is still TOP here, so ToggleFilterPanel(false)
    // would switch this button on again.
    SetActive(filterOpenBt, false);
    SetActive(collapsedHint, true);
    SetActive(teaser, true);
    ScrollToTop();
    engine::tween::anchor_pos_y(panel, CollapsedY(), kMove).on_complete([this] {
      animatingSwipeDown = animatingSwipeUp = false;
      PanelPosition::currentUiPos = UiPos::BOTTOM;
      // The list stays visible until the panel is down, while on the way up it is shown before the
      // movement starts.
      SetActive(listArea, false);
      if (onExpandedChanged) onExpandedChanged(false);
    });
  } else if (gesture == Gesture::SWIPE_UP && pos == UiPos::BOTTOM) {
    animatingSwipeUp = true;
    // Told at the start of the rise, but only at the end of the fall, so the listener counts the
    // panel as expanded throughout both movements.
    if (onExpandedChanged) onExpandedChanged(true);
    SetActive(leaderboardBack, true);
    SetActive(filterOpenBt, true);
    SetActive(collapsedHint, false);
    SetActive(teaser, false);
    SetActive(listArea, true);
    engine::tween::anchor_pos_y(panel, _expandedSize, kMove).on_complete([this] {
      SetActive(tabsNode, true);
      animatingSwipeDown = animatingSwipeUp = false;
      PanelPosition::currentUiPos = UiPos::TOP;
      if (scrollView) scrollView->vertical = true;
      BindVisibleRows();
    });
  }
}

// ---- filter panel and its screens

void GlobalLeaderboardHandler::SetListTop(float top) {
  _listTop = top;
  if (!listArea) return;
  // Stretched over the body below the header, tabs and (when open) the filter section.
  listArea->set_anchors({0, 0}, {1, 1});
  listArea->set_pivot({0.5f, 0.5f});
  // In a body 1000 high a top of 200 leaves a height of 800 and moves the centre down 100, so the
  // list still ends at the bottom edge.
  listArea->set_size_delta({0, -top});
  listArea->set_anchored_position({0, -top * 0.5f});
  BindVisibleRows();
}

void GlobalLeaderboardHandler::ToggleFilterPanel(bool open) {
  filterOpen = open;
  const float closedTop = headerHeight + tabsHeight;
  const float target = open ? closedTop + filterHeight : closedTop;
  SetActive(filterOpenBt, !open && PanelPosition::currentUiPos == UiPos::TOP);
  SetActive(filterCloseBt, open);
  if (open) SetActive(filterSection, true);
  // 0 means the list was never placed; starting from the closed height avoids a slide from the
  // very top.
  if (_listTop == 0) _listTop = closedTop;
  engine::tween::to(listArea, [this] { return _listTop; }, [this](float v) { SetListTop(v); }, target, kFilterMove);
  if (outerBackground) {
    const engine::Color base = Utils::UiStyle::Current().panel;
    const engine::Color tint = open ? filterBackColor : engine::Color::white();
    const engine::Color to{base.r * tint.r, base.g * tint.g, base.b * tint.b, base.a};
    auto fade = engine::tween::color(outerBackground, to, kFilterMove);
    if (!open) fade.on_complete([this] {
      // The panel may have been opened again during the fade, so the section is hidden only if it
      // is still closed.
      if (!filterOpen) SetActive(filterSection, false);
    });
  } else if (!open) {
    SetActive(filterSection, false);
  }
}

void GlobalLeaderboardHandler::CloseFilterPanel() {
  if (filterOpen || (filterSection && filterSection->active_self())) ToggleFilterPanel(false);
  CloseParentTagsScreen();
  CloseSubCatChangeScreen();
  CloseCalendarScreen();
}

void GlobalLeaderboardHandler::NotifyFilterScreens() {
  if (onFilterScreensOpen) onFilterScreensOpen(IsSubCategorySelectScreen || IsParentTagsSelectScreen || IsCalendarScreen);
}

void GlobalLeaderboardHandler::SetSubScreen(Node* screen, bool open, bool* mark) {
  const bool was = *mark;
  *mark = open;
  // Before the early return, so the callback runs even without a screen node or a change.
  NotifyFilterScreens();
  // A closed screen that is still sliding is active, so it does not count as done and the slide
  // starts again.
  if (!screen || (was == open && screen->active_self() == open)) return;
  if (open) {
    screen->set_active(true);
    screen->set_as_last_sibling();
    engine::tween::anchor_pos_y(screen, 0, kFilterMove);
  } else {
    // The node may be destroyed during the slide, and *mark may have been set again by a
    // reopening; either one leaves it untouched at the end.
    std::weak_ptr<Node> alive = screen->weak();
    engine::tween::anchor_pos_y(screen, -screenheight, kFilterMove).on_complete([alive, mark] {
      if (auto n = alive.lock(); n && !*mark) n->set_active(false);
    });
  }
}

void GlobalLeaderboardHandler::OpenSubCatChangeScreen() { SetSubScreen(subCategoryScreen, true, &IsSubCategorySelectScreen); }

void GlobalLeaderboardHandler::CloseSubCatChangeScreen() {
  SetSubScreen(subCategoryScreen, false, &IsSubCategorySelectScreen);
  CloseParentTagsScreen();
}

void GlobalLeaderboardHandler::OpenParentTagsScreen() { SetSubScreen(parentTagScreen, true, &IsParentTagsSelectScreen); }
void GlobalLeaderboardHandler::CloseParentTagsScreen() { SetSubScreen(parentTagScreen, false, &IsParentTagsSelectScreen); }

void GlobalLeaderboardHandler::openCalendar() {
  if (calendar) calendar->selectCurrentYear();
  SetSubScreen(calendarScreen, true, &IsCalendarScreen);
}

void GlobalLeaderboardHandler::CloseCalendarScreen() { SetSubScreen(calendarScreen, false, &IsCalendarScreen); }

void GlobalLeaderboardHandler::CalendarScreenBack() {
  // Leaves without a request; CloseAndApplyCalendar is the way that applies the choice.
  if (calendar) calendar->deSelectAllMonth();
  CloseCalendarScreen();
}

void GlobalLeaderboardHandler::ParentTagsScreenBack() {
  if (category) {
    category->ResetSelectedParentTag();
    category->DeSelectAllSubCategory();
  }
  CloseParentTagsScreen();
}

void GlobalLeaderboardHandler::SubCatScreenBack() {
  if (category) {
    category->ResetSelectedSubCategory();
    category->ResetSelectedParentTag();
  }
  CloseSubCatChangeScreen();
}

// ---- the back key

void GLBackHandler::update() {
  // A panel or dialog over the board takes the press first.
  if (engine().input().key_down(engine::Key::Escape) && !Utils::BackKeyStack::CloseTopmost(engine().time().frame_count))
    OnBack();
}

void GLBackHandler::OnBack() {
  auto* h = globalLeaderboardHandler;
  if (!h || !h->is_active_and_enabled()) return;
  // One layer per press: the calendar, then the parent tags, then the sub-categories, and with
  // none of them open the panel itself collapses.
  if (h->IsCalendarScreen) h->CalendarScreenBack();
  else if (!h->IsSubCategorySelectScreen) h->expandShrinkBody(Gesture::SWIPE_DOWN);
  else if (h->IsParentTagsSelectScreen) h->ParentTagsScreenBack();
  else h->SubCatScreenBack();
}

}  // namespace Varnelo::GlobalLeaderboard
