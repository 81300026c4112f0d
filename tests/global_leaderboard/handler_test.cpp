// The panel's rules on an in-process board: when the first request goes, paging by pulling
// past the end, the own row, filter changes starting over, row reuse, the back key.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "engine/layout/layout.hpp"
#include "global_leaderboard/gl_kit.hpp"
#include "global_leaderboard/gl_type_filter.hpp"
#include "global_leaderboard/global_leaderboard_calendar.hpp"
#include "global_leaderboard/global_leaderboard_category.hpp"
#include "global_leaderboard/list_edge_fade.hpp"
#include "localization/localization_system.hpp"
#include "session/universal_constants.hpp"
#include "ui/ui_style.hpp"
#include "core/ui/loading_indicator.hpp"

namespace {

using namespace gltest;
using GL::Gesture;
using GL::MetricsType;

// Drives the whole panel in a headless lobby over a board that answers in-process, and judges it
// by the addresses it requested and the rows it shows. Open() prepares the board, the identity,
// the categories and the panel, then waits for the first page. From there a test pulls, clicks or
// swipes, advances the manual clock past the two seconds before a request, and reads the query
// back with Last(). inflatingLeaderboard links the steps: a pull does nothing while it is set, so
// tests wait for it to clear before they go on.
class HandlerTest : public ::testing::Test {
 protected:
  // The panel's position and the signed-in user are static and outlive the scene; a test that ends
  // expanded or signed in would pass that on to the next one.
  void TearDown() override {
    GL::PanelPosition::currentUiPos = GL::UiPos::BOTTOM;
    Varnelo::Utils::UniversalConstants::SetUserIdentifier(std::nullopt);
  }
  // A panel over a board of `players`, signed in and with categories, its first page placed.
  GL::GlobalLeaderboardHandler* Open(int players, std::uint64_t self = 0) {
    // The board's ids are 1000 + rank, so a self of 1040 is the fortieth player, and the default 0
    // is nobody on the board. Identity and categories are set before the panel is built, so the
    // first request waits for nothing but its own delay.
    board = std::make_unique<FakeBoard>(players, self);
    SignInOffline(self);
    scene.categories.Set(CategoryHolder::Sample());
    GL::GlobalLeaderboardPanelOptions options;
    options.fetch = board->Fetch();
    options.rowSources = &OfflineSources();
    options.onFilterScreensOpen = [this](bool open) { filterScreensOpen = open; };
    h = scene.Build(options);
    Settle();
    return h;
  }
  // Runs until rows are placed and the one-second rest after them is over.
  void Settle() {
    // Three stages: the request goes out, a short while lets its answer arrive and the placing
    // start, then the flag clears. Without the middle one the flag could still be false from
    // before, and the last wait would end at once. A failed ASSERT leaves only this function, not
    // the test that called it.
    ASSERT_TRUE(scene.RunUntil([&] { return !board->urls().empty(); }, 5));
    scene.h.advance(0.1);
    ASSERT_TRUE(scene.RunUntil([&] { return !h->inflatingLeaderboard; }, 5));
  }
  // Needs at least one request to have gone out, since back() on an empty list is undefined.
  Query Last() const { return ParseQuery(board->urls().back()); }
  // Presses the button directly, not through a tap on the screen, so its position plays no part.
  // The node must carry a Button.
  void Click(engine::Node* node) { node->get_component<engine::Button>()->press(); }

  Scene scene;
  std::unique_ptr<FakeBoard> board;
  // Null until Open or the test itself builds the panel; the node it sits on belongs to the scene.
  GL::GlobalLeaderboardHandler* h = nullptr;
  bool filterScreensOpen = false;
};

TEST_F(HandlerTest, FirstRequestTwoSecondsAfterTokenAndCategories) {
  // Open is not used here, because it signs in and sets the categories before building, and this
  // test needs to add them one at a time.
  board = std::make_unique<FakeBoard>(50);
  GL::GlobalLeaderboardPanelOptions options;
  options.fetch = board->Fetch();
  options.rowSources = &OfflineSources();
  h = scene.Build(options);
  scene.h.advance(5);
  EXPECT_TRUE(board->urls().empty()) << "no token yet";
  SignInOffline();
  scene.h.advance(5);
  EXPECT_TRUE(board->urls().empty()) << "no categories yet";
  scene.categories.Set(CategoryHolder::Sample());
  // The two seconds count from the moment the last condition is met: nothing at 1.9 s, one request
  // by 2.1 s.
  scene.h.advance(1.9);
  EXPECT_TRUE(board->urls().empty());
  scene.h.advance(0.2);
  ASSERT_EQ(board->urls().size(), 1u);
  const Query q = Last();
  EXPECT_EQ(q.Str("type"), "amount");
  EXPECT_EQ(q.Int("page"), 1);
  // In a request -1 means that this filter is not set, while pages count from 1.
  EXPECT_EQ(q.Int("pid"), -1);
  EXPECT_EQ(q.Int("scid"), -1);
  EXPECT_EQ(q.Int("month"), -1);
  EXPECT_EQ(q.Int("year"), -1);
  EXPECT_EQ(q.Int("allTime"), -1);
}

TEST_F(HandlerTest, PodiumTakesTheFirstThreeAndTheListTheRest) {
  Open(30);
  EXPECT_EQ(h->playerRank1->Item().name, "player_1");
  EXPECT_EQ(h->playerRank3->Item().name, "player_3");
  // The count takes in the podium: of the 20 players on the first page, 3 stand there and 17 are
  // left for the list.
  EXPECT_EQ(h->currentItemCountInLeaderboard, 20);
  scene.Expand();
  ASSERT_FALSE(h->BoundRows().empty());
  // Rows are keyed by their position in the whole list, counted from 0 with the podium included,
  // so the first list row has index 3 and shows rank 4.
  const auto& [index, row] = *h->BoundRows().begin();
  EXPECT_EQ(index, 3);
  EXPECT_EQ(row->rankTxt->text, "4");
  EXPECT_EQ(row->Item().name, "player_4");
  EXPECT_EQ(row->valueTxt->text, "$270.00");
}

TEST_F(HandlerTest, TheListsEdgesFadeWhereRowsGoOnBeyondThemInThePanelsColourAndLetDragsThrough) {
  Open(30);
  scene.Expand();
  auto* fade = h->listArea->get_component<GL::GlobalLeaderboardListFade>();
  ASSERT_NE(fade, nullptr);
  ASSERT_TRUE(fade->top && fade->bottom);
  // The bands fade through their group's opacity, so 0 is a hidden band and 1 a fully drawn one.
  auto topShown = [&] { return fade->top->group_opacity(); };
  auto bottomShown = [&] { return fade->bottom->group_opacity(); };
  // At rest on the podium nothing dims its top; the rows below run on under the bottom band.
  EXPECT_EQ(topShown(), 0.f);
  EXPECT_EQ(bottomShown(), 1.f);
  // The top band comes in over its own height as the rows scroll under the tabs.
  scene.ScrollTo(fade->top->size().y * 0.5f);
  // The opacity is the scrolled distance over the band's height: half the height gives 0.5, and at
  // 600 it has stopped at 1.
  EXPECT_NEAR(topShown(), 0.5f, 0.01f);
  scene.ScrollTo(600);
  EXPECT_EQ(topShown(), 1.f);
  EXPECT_EQ(bottomShown(), 1.f);
  // The furthest the list can scroll: the height of its content less the height of the view.
  const float end = h->listContent->size().y - h->listArea->size().y;
  // 600 has to lie short of the end, or the checks above for two full bands would say nothing
  // about the middle of the list.
  ASSERT_GT(end, 600.f);
  scene.ScrollTo(end);
  EXPECT_EQ(bottomShown(), 0.f) << "nothing is left below the last row";

  // A drag that starts on the top band moves the list under it.
  scene.ScrollTo(600);
  const engine::Vec2 band = fade->top->world_position();
  // The drag runs 200 units upwards and the list has to follow from 600 to beyond 700, so the band
  // must not keep the gesture to itself.
  scene.h.drag(band, {band.x, band.y + 200}, 8);
  EXPECT_GT(h->listContent->anchored_position().y, 700.f);

  // The open filter section darkens the panel; the bands darken with it.
  h->ToggleFilterPanel(true);
  scene.h.advance(0.6);
  const engine::Color panel = h->outerBackground->color;
  // Makes sure that the colour has really changed; otherwise the comparisons below would hold for
  // an undimmed panel too.
  EXPECT_NE(panel, Varnelo::Utils::UiStyle::Current().panel);
  // The pinned row has a fade of its own, held to the same rule. In each of the three the colour
  // sits on the image of the first child.
  for (engine::Node* band : {fade->top, fade->bottom, h->selfDataItem->node().find("Fade")}) {
    ASSERT_TRUE(band && band->child_count() > 0);
    EXPECT_EQ(band->child(0)->get_component<engine::Image>()->color, panel);
  }
  // So does the backing of the pinned own row, which the list scrolls under.
  EXPECT_EQ(h->selfDataItem->node().get_component<engine::Image>()->color, panel);
}

TEST_F(HandlerTest, PullingPastTheEndLoadsTheNextPageOnceRowsAreSettled) {
  Open(100);
  scene.Expand();
  const auto before = board->urls().size();
  // While rows are being placed a pull asks for nothing.
  h->inflatingLeaderboard = true;
  // The position runs from 1 at the top of the list to 0 at its end, so -0.02 is a pull 2% past
  // the end. Raising the event by hand gives that exact amount without a drag.
  h->scrollView->on_value_changed.invoke({0, -0.02f});
  // Longer than the two-second delay, so a request that had been started would show up in the
  // count.
  scene.h.advance(3);
  EXPECT_EQ(board->urls().size(), before);
  h->inflatingLeaderboard = false;
  // Half a percent is not past the end; more is.
  h->scrollView->on_value_changed.invoke({0, -0.005f});
  scene.h.advance(3);
  EXPECT_EQ(board->urls().size(), before);
  h->scrollView->on_value_changed.invoke({0, -0.02f});
  scene.h.advance(2.5);
  ASSERT_EQ(board->urls().size(), before + 1);
  EXPECT_EQ(Last().Int("page"), 2);
  ASSERT_TRUE(scene.RunUntil([&] { return !h->inflatingLeaderboard; }));
  // The second page is added behind the first: 20 + 20 players, with player_40 at index 39.
  EXPECT_EQ(h->currentItemCountInLeaderboard, 40);
  EXPECT_EQ(h->CurrentList()[39].name, "player_40");
}

TEST_F(HandlerTest, PagingThroughFiveHundredPlayersReusesRows) {
  Open(500);
  scene.Expand();
  // Counts rows ever made, not rows in use, so any growth later on means that a row was not
  // reused.
  const std::size_t afterFirstPage = h->pool.Created();
  EXPECT_LE(afterFirstPage, GL::GlobalLeaderboardPool::kInitialCapacity);
  // Pages 2 to 25 add 24 x 20 players to the first 20, which makes the full 500.
  for (int page = 2; page <= 25; ++page) {
    // Going to the end and running a frame binds the last rows, so the pool has to serve each new
    // page as a player would see it.
    h->scrollView->set_vertical_normalized_position(0);
    scene.h.step();
    h->scrollView->on_value_changed.invoke({0, -0.02f});
    scene.h.advance(2.1);
    ASSERT_TRUE(scene.RunUntil([&] { return !h->inflatingLeaderboard; })) << page;
    // An ASSERT, because one pull without a request would put every later page number out of step.
    ASSERT_EQ(Last().Int("page"), page);
  }
  EXPECT_EQ(h->currentItemCountInLeaderboard, 500);
  EXPECT_EQ(h->pool.Created(), afterFirstPage) << "no row made after the first page";
  // The last player is reachable and drawn.
  h->scrollView->set_vertical_normalized_position(0);
  scene.h.step();
  scene.h.step();
  // Index 499 is rank 500. count comes first because at() throws for a row that is not bound.
  ASSERT_TRUE(h->BoundRows().count(499));
  EXPECT_EQ(h->BoundRows().at(499)->rankTxt->text, "500");
  // Past the last page the server says there is nothing more, once.
  h->scrollView->on_value_changed.invoke({0, -0.02f});
  scene.h.advance(2.1);
  EXPECT_EQ(Last().Int("page"), 26);
  // The empty page 26 leaves pageCap at -1, and from then on a pull sends nothing, as the last
  // check shows.
  EXPECT_EQ(h->pageCap, -1);
  EXPECT_EQ(scene.ToastText(), "No records yet");
  // Outlasts the one-second rest after an answer, so the pull below is stopped by the page cap and
  // not by that pause.
  scene.h.advance(1.5);
  const auto asked = board->urls().size();
  h->scrollView->on_value_changed.invoke({0, -0.02f});
  scene.h.advance(3);
  EXPECT_EQ(board->urls().size(), asked);
}

TEST_F(HandlerTest, DragsOpenTheCollapsedPanelAndScrollTheOpenList) {
  Open(100);
  // The collapsed header sits at the bottom of the screen: a drag up from it opens the panel.
  scene.h.drag({0, -820}, {0, -300}, 6);
  scene.h.advance(0.6);
  ASSERT_EQ(GL::PanelPosition::currentUiPos, GL::UiPos::TOP);
  // Open, a drag up on the list scrolls it and brings further rows in from the pool.
  const float before = h->listContent->anchored_position().y;
  // The same upward movement that opened the panel now belongs to the list. 800 units are dragged
  // and more than 500 must arrive, while the panel stays where it is.
  scene.h.drag({0, -600}, {0, 200}, 8);
  scene.h.advance(0.5);
  EXPECT_GT(h->listContent->anchored_position().y, before + 500);
  EXPECT_EQ(GL::PanelPosition::currentUiPos, GL::UiPos::TOP);
  // The highest bound index: above 12, rows further down the list have been bound.
  EXPECT_GT(h->BoundRows().rbegin()->first, 12);
}

TEST_F(HandlerTest, PullingDownPastTheTopCollapses) {
  Open(30);
  scene.Expand();
  EXPECT_EQ(GL::PanelPosition::currentUiPos, GL::UiPos::TOP);
  // Above 1 is a pull past the top. Half a percent is let through as ordinary scrolling, 2%
  // collapses the panel; the same amounts as at the lower end.
  h->scrollView->on_value_changed.invoke({0, 1.005f});
  scene.h.advance(0.6);
  EXPECT_EQ(GL::PanelPosition::currentUiPos, GL::UiPos::TOP);
  h->scrollView->on_value_changed.invoke({0, 1.02f});
  scene.h.advance(0.6);
  EXPECT_EQ(GL::PanelPosition::currentUiPos, GL::UiPos::BOTTOM);
  // The list does not scroll while the panel is collapsed.
  EXPECT_FALSE(h->scrollView->vertical);
}

TEST_F(HandlerTest, SwipesAndTheHeaderTapMoveThePanel) {
  Open(30);
  // Kept from before any move, so that the collapse further down can be checked to return to
  // exactly this height.
  const float collapsed = h->panel->anchored_position().y;
  // A sideways swipe must leave the panel alone.
  scene.gesture->TouchGestureDetect(Gesture::SWIPE_LEFT);
  scene.h.advance(0.6);
  EXPECT_EQ(GL::PanelPosition::currentUiPos, GL::UiPos::BOTTOM);
  scene.gesture->TouchGestureDetect(Gesture::SWIPE_UP);
  // A second swipe while it moves is ignored.
  scene.h.advance(0.1);
  // Comes 0.1 s into the opening. If it counted, the panel would end at the bottom and not at the
  // top.
  scene.gesture->TouchGestureDetect(Gesture::SWIPE_DOWN);
  scene.h.advance(0.6);
  EXPECT_EQ(GL::PanelPosition::currentUiPos, GL::UiPos::TOP);
  EXPECT_FLOAT_EQ(h->panel->anchored_position().y, h->_expandedSize);
  Click(h->leaderboardBack);
  scene.h.advance(0.6);
  EXPECT_EQ(GL::PanelPosition::currentUiPos, GL::UiPos::BOTTOM);
  EXPECT_FLOAT_EQ(h->panel->anchored_position().y, collapsed);
  // A tap (or a click) on the collapsed header opens it.
  Click(h->buttons.headerBt);
  scene.h.advance(0.6);
  EXPECT_EQ(GL::PanelPosition::currentUiPos, GL::UiPos::TOP);
}

TEST_F(HandlerTest, TheCollapsedStripShowsTheTopThreeAndATapOnThemOpensTheBoard) {
  Open(30);
  ASSERT_NE(h->teaser, nullptr);
  EXPECT_TRUE(h->teaser->active_in_hierarchy());
  // The three places of the strip are rows of their own, apart from the podium's, so each has to
  // be there and filled.
  for (GL::GlobalLeaderboardItem* place : {h->teaser1, h->teaser2, h->teaser3}) {
    ASSERT_NE(place, nullptr);
    EXPECT_TRUE(place->node().active_self());
  }
  // Strip and podium show the same players; comparing them with each other keeps the sample's
  // names and values out of the test.
  EXPECT_EQ(h->teaser1->playerNameTxt->text, h->playerRank1->playerNameTxt->text);
  EXPECT_EQ(h->teaser3->rankTxt->text, "3");
  EXPECT_EQ(h->teaser2->valueTxt->text, h->playerRank2->valueTxt->text);
  Click(h->teaser);
  scene.h.advance(0.6);
  EXPECT_EQ(GL::PanelPosition::currentUiPos, GL::UiPos::TOP);
  EXPECT_FALSE(h->teaser->active_self()) << "the open board shows its own podium";
  scene.Collapse();
  EXPECT_TRUE(h->teaser->active_self());
}

TEST_F(HandlerTest, OnATallScreenTheBodyGrowsAndTheStripStaysTheSame) {
  Open(30);
  // The panel's top edge above the bottom of the screen, which is as much of the collapsed panel
  // as can be seen.
  const float strip = h->panel->anchored_position().y + h->panel->size().y;
  // The screen height that the panel's body leaves free.
  const float gapAbove = scene.h.engine().canvas_size().y - h->panel->size().y;
  // A tall phone, or the window made taller while the board is collapsed.
  scene.h.engine().set_canvas_size({1080, 2340});
  // Going from 1920 to 2340 adds 420. The body has to grow by 420 and the collapsed panel to sink
  // by 420, so that the sum of position and height stays the same.
  scene.h.step();
  scene.h.step();
  EXPECT_FLOAT_EQ(h->panel->anchored_position().y + h->panel->size().y, strip) << "the collapsed strip";
  scene.Expand();
  EXPECT_FLOAT_EQ(2340 - h->panel->size().y, gapAbove) << "expanded, it reaches as high as on a 9:16 screen";
  EXPECT_FLOAT_EQ(h->panel->anchored_position().y, h->_expandedSize);
  scene.Collapse();
  EXPECT_FLOAT_EQ(h->panel->anchored_position().y + h->panel->size().y, strip);
}

TEST_F(HandlerTest, AFilterSheetIsAsTallAsItsListButStaysBelowTheTabs) {
  Open(30);
  h->OpenSubCatChangeScreen();
  scene.h.advance(0.6);
  engine::Node* sheet = h->subCategoryScreen;
  engine::Node* list = h->category->subCatContainer;
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->size().y, 100) << "the sample's sub-categories are listed";
  // Everything in the sheet other than its list, such as its heading and buttons.
  const float chrome = sheet->size().y - list->size().y;
  // The limit for a sheet: the panel's height without its header and tabs.
  const float most = h->panel->size().y - h->headerHeight - h->tabsHeight;
  // The 100 units of room show that the sheet takes its height from the list and not from the
  // limit. They also leave space for the 60 added next.
  EXPECT_LT(sheet->size().y, most - 100) << "a short list leaves no empty sheet under it";
  // A longer list makes the sheet taller by as much.
  const float before = sheet->size().y;
  list->set_size_delta({list->size_delta().x, list->size_delta().y + 60});
  scene.h.step();
  EXPECT_FLOAT_EQ(sheet->size().y, before + 60);
  // A short window: the sheet stops under the tabs and its list scrolls.
  scene.h.engine().set_canvas_size({1080, 1100});
  scene.h.step();
  scene.h.step();
  // In the 1100-high window the limit has sunk below what the list asks for, so now the limit sets
  // the height.
  EXPECT_FLOAT_EQ(sheet->size().y, h->panel->size().y - h->headerHeight - h->tabsHeight);
  // The sheet is shorter than its fixed parts and the list together, so part of the list is out of
  // sight and has to be scrolled to.
  EXPECT_LT(sheet->size().y, chrome + list->size().y);
}

TEST_F(HandlerTest, PlayerOnThePodiumHasNoPinnedRow) {
  // 1000 + 2 is the id of the player in second place.
  Open(100, 1000 + 2);
  EXPECT_TRUE(h->selfDataFound);
  EXPECT_FALSE(h->PinnedRowShown()) << "rank 2 is on the podium";
}

TEST_F(HandlerTest, OwnRowOfTheFortiethPlayer) {
  Open(100, 1000 + 40);
  scene.Expand();
  // Rank 40 is not among the 20 players loaded so far; the own row comes with the first answer all
  // the same.
  EXPECT_TRUE(h->PinnedRowShown());
  EXPECT_EQ(h->selfDataItem->rankTxt->text, "40");
  EXPECT_EQ(h->selfDataItem->rankChangeTxt->text, "3");
  // The second page holds the player's list row.
  h->scrollView->on_value_changed.invoke({0, -0.02f});
  scene.h.advance(2.1);
  ASSERT_TRUE(scene.RunUntil([&] { return !h->inflatingLeaderboard; }));
  // Ranks 21 to 40 have arrived, so the player is now the last one loaded, at index 39.
  ASSERT_EQ(h->selfDataObjInList, 39);
  EXPECT_TRUE(h->PinnedRowShown()) << "its list row is still below the view";
  // Bring the list row into the middle of the view: it shows in black, the pinned row goes.
  scene.ScrollTo(-h->RowTop(39) - 500);
  ASSERT_TRUE(h->BoundRows().count(39));
  EXPECT_EQ(h->BoundRows().at(39)->background->color, h->ownRowColor);
  EXPECT_TRUE(h->BoundRows().at(39)->IsSelfData());
  // The player is never shown twice: the pinned row stands in only while the list row is out of
  // view.
  EXPECT_FALSE(h->PinnedRowShown());
  // Scrolled back to the top, the row lies below again and the pinned row returns.
  scene.ScrollTo(0);
  EXPECT_TRUE(h->PinnedRowShown());
}

TEST_F(HandlerTest, AMetricTabStartsOverAndMovesTheHighlightOnlyWithTheAnswer) {
  Open(100);
  scene.Expand();
  // Loads page 2 first, so that the page 1 asked for after the tab change proves that paging has
  // started over.
  h->scrollView->on_value_changed.invoke({0, -0.02f});
  scene.h.advance(2.1);
  ASSERT_TRUE(scene.RunUntil([&] { return !h->inflatingLeaderboard; }));
  ASSERT_EQ(Last().Int("page"), 2);
  GL::GLTypeFilter* scoreTab = h->tabs->_filters[1];
  ASSERT_EQ(scoreTab->Metrics(), MetricsType::score);
  Click(&scoreTab->node());
  // The old rows' data goes at once and the loading indicator covers the wait, but the tabs keep
  // their look until the answer is in.
  EXPECT_TRUE(h->winningsHistory.empty());
  EXPECT_TRUE(Varnelo::Utils::LoadingIndicatorLogo::IsShowing());
  EXPECT_FALSE(scoreTab->IsSelected()) << "the look waits for the answer";
  scene.h.advance(2.1);
  ASSERT_TRUE(scene.RunUntil([&] { return !h->inflatingLeaderboard; }));
  EXPECT_EQ(Last().Str("type"), "score");
  EXPECT_EQ(Last().Int("page"), 1);
  EXPECT_TRUE(scoreTab->IsSelected());
  EXPECT_FALSE(h->tabs->_filters[0]->IsSelected());
  // Each metric has its own history, so the 20 players of the score board do not end up among the
  // winnings.
  EXPECT_EQ(h->scoresHistory.size(), 20u);
  EXPECT_EQ(h->currentItemCountInLeaderboard, 20);
  EXPECT_FALSE(Varnelo::Utils::LoadingIndicatorLogo::IsShowing());
}

TEST_F(HandlerTest, AChangeWhileARequestIsOutWinsOverTheOlderAnswer) {
  Open(100);
  scene.Expand();
  // From here on answers stay open until they are released, which keeps the page 2 request on its
  // way while the metric changes.
  board->Hold(true);
  h->scrollView->on_value_changed.invoke({0, -0.02f});
  scene.h.advance(2.1);
  ASSERT_EQ(Last().Int("page"), 2);
  h->UpdateLeaderboardWithMetrics(MetricsType::rounds);
  scene.h.advance(3);
  // The two are the first page and the page 2 still unanswered; the change has waited past its two
  // seconds without sending a third.
  EXPECT_EQ(board->urls().size(), 2u) << "waits for the request that is out";
  // Holding ends before the release, so the request that follows is answered at once.
  board->Hold(false);
  board->ReleaseHeld();
  scene.h.advance(0.2);
  ASSERT_TRUE(scene.RunUntil([&] { return board->urls().size() == 3; }));
  EXPECT_EQ(Last().Str("type"), "rounds");
  EXPECT_EQ(Last().Int("page"), 1);
  ASSERT_TRUE(scene.RunUntil([&] { return !h->inflatingLeaderboard; }));
  EXPECT_EQ(h->globalLeaderboardFilterData.metrics, MetricsType::rounds);
  // The answer for page 2 of the winnings came after the change. Placing it would have mixed old
  // players into the new board.
  EXPECT_TRUE(h->winningsHistory.empty()) << "the old page was dropped";
  EXPECT_EQ(h->roundsHistory.size(), 20u);
}

TEST_F(HandlerTest, AFailedRequestKeepsTheRows) {
  Open(100);
  scene.Expand();
  // The next answer comes without an envelope.
  board->FailNext(true);
  h->UpdateLeaderboardWithMetrics(MetricsType::score);
  scene.h.advance(2.2);
  EXPECT_FALSE(Varnelo::Utils::LoadingIndicatorLogo::IsShowing());
  // A failure has to clear the flag just as a success does; left set, it would block every later
  // pull.
  EXPECT_FALSE(h->inflatingLeaderboard);
  EXPECT_EQ(scene.ToastText(), "Something went wrong. (KRT-014)");
}

TEST_F(HandlerTest, CalendarMonthAndAllTime) {
  Open(100);
  scene.Expand();
  h->openCalendar();
  scene.h.advance(0.6);
  EXPECT_TRUE(filterScreensOpen);
  auto* cal = h->calendar;
  ASSERT_FALSE(cal->years.empty());
  // May of the first configured year, from the grid: nothing until the apply button.
  cal->selectYear(0);
  auto* grid = cal->monthContainer;
  ASSERT_GT(grid->child_count(), 0u);
  // The last child is taken because no frame has run since selectYear, and items of the year shown
  // before may still come first. The checks use this item's own monthNumber, whichever month it
  // is.
  engine::Node* last = grid->child(grid->child_count() - 1);
  auto* may = last ? last->get_component<GL::GlobalLeaderboardMonthItem>() : nullptr;
  ASSERT_NE(may, nullptr);
  may->Click();
  EXPECT_EQ(cal->selectedMonth, may->monthNumber);
  // Past the two-second delay with no request: a pick in the grid changes only the calendar's own
  // selection.
  scene.h.advance(3);
  EXPECT_EQ(cal->selectedMonth, may->monthNumber);
  const auto before = board->urls().size();
  EXPECT_EQ(Last().Int("month"), -1);
  // This button applies the choice as well as closing the calendar.
  Click(h->buttons.calendarCloseBt);
  scene.h.advance(2.2);
  ASSERT_EQ(board->urls().size(), before + 1);
  EXPECT_EQ(Last().Int("month"), may->monthNumber);
  EXPECT_EQ(Last().Int("year"), cal->years[0].yearNo);
  // A period and all time exclude each other: with a month and a year set, allTime stays at -1.
  EXPECT_EQ(Last().Int("allTime"), -1);
  ASSERT_TRUE(scene.RunUntil([&] { return !h->inflatingLeaderboard; }));
  EXPECT_FALSE(filterScreensOpen);
  EXPECT_EQ(h->globalLeaderboardFilterData.allTime, -1);
  // All time: no month, no year.
  h->ToggleFilterPanel(true);
  scene.h.advance(0.6);
  Click(h->buttons.allTimeCalendarBt);
  scene.h.advance(2.2);
  EXPECT_EQ(Last().Int("allTime"), 1);
  ASSERT_TRUE(scene.RunUntil([&] { return !h->inflatingLeaderboard; }));
  // The filter data now describes the board on show: all time has taken the place of the month and
  // the year applied before.
  EXPECT_EQ(h->globalLeaderboardFilterData.month, -1);
  EXPECT_EQ(h->globalLeaderboardFilterData.year, -1);
  EXPECT_EQ(h->globalLeaderboardFilterData.allTime, 1);
  EXPECT_TRUE(h->allTimeRing->active_self());
}

TEST_F(HandlerTest, ApplyingTheCalendarAtOnceSendsTheCurrentYear) {
  Open(100);
  scene.Expand();
  h->openCalendar();
  scene.h.advance(0.6);
  Click(h->buttons.calendarCloseBt);
  scene.h.advance(2.2);
  // Nothing was picked in the calendar, so it sends the year it starts with, the current one, and
  // no month: the whole year.
  EXPECT_EQ(Last().Int("month"), -1);
  EXPECT_EQ(Last().Int("year"), h->calendar->currentYear);
  EXPECT_EQ(Last().Int("allTime"), -1);
}

TEST_F(HandlerTest, CurrentMonthInTheStripAppliesAtOnce) {
  Open(100);
  scene.Expand();
  h->ToggleFilterPanel(true);
  scene.h.advance(0.6);
  auto* cal = h->calendar;
  // The strip's map is keyed by month number, and at() below throws if the month is missing.
  ASSERT_TRUE(cal->currentMonthItems.count(cal->currentMonth));
  auto* item = cal->currentMonthItems.at(cal->currentMonth);
  // The first answer (all time) left the strip without a month.
  EXPECT_FALSE(item->Selected());
  const auto before = board->urls().size();
  // No apply button here, unlike in the grid: the click alone leads to the request.
  item->Click();
  scene.h.advance(2.2);
  ASSERT_EQ(board->urls().size(), before + 1);
  EXPECT_EQ(Last().Int("month"), cal->currentMonth);
  EXPECT_EQ(Last().Int("year"), cal->currentYear);
}

TEST_F(HandlerTest, CategoryApplyAndTheGlobalBoard) {
  Open(100);
  scene.Expand();
  h->ToggleFilterPanel(true);
  scene.h.advance(0.6);
  Click(h->buttons.changeCategoryBt);
  scene.h.advance(0.6);
  EXPECT_TRUE(h->IsSubCategorySelectScreen);
  auto* sub = h->category->inflatedSubCatItems.at(0);
  // Picking a sub-category leads on to the screen with its tags.
  sub->Click();
  scene.h.advance(0.6);
  EXPECT_TRUE(h->IsParentTagsSelectScreen);
  h->category->inflatedParentItems.at(0)->Click();
  Click(h->buttons.closeSubCatScrBt2);
  scene.h.advance(2.2);
  // A chosen tag is sent alone: pid holds its id and scid stays at -1, although a sub-category was
  // picked on the way.
  EXPECT_EQ(Last().Int("pid"), 101);
  EXPECT_EQ(Last().Int("scid"), -1);
  ASSERT_TRUE(scene.RunUntil([&] { return !h->inflatingLeaderboard; }));
  EXPECT_FALSE(h->IsSubCategorySelectScreen);
  EXPECT_FALSE(h->IsParentTagsSelectScreen);
  // The title takes the name of the chosen tag.
  EXPECT_EQ(h->title2->text, "Flags of Europe");
  EXPECT_EQ(h->currentItemCountInLeaderboard, 20);
  // The global board.
  h->ToggleFilterPanel(true);
  scene.h.advance(0.6);
  Click(h->buttons.changeCategoryBt);
  scene.h.advance(0.6);
  // Closing the first screen with nothing picked asks for the global board: the tag from before is
  // gone from the request and global is 1.
  Click(h->buttons.closeSubCatScrBt);
  scene.h.advance(2.2);
  EXPECT_EQ(Last().Int("pid"), -1);
  EXPECT_EQ(Last().Int("global"), 1);
}

TEST_F(HandlerTest, BackKeyClosesTheCalendarFirstThenCollapses) {
  Open(30);
  scene.Expand();
  h->openCalendar();
  scene.h.advance(0.6);
  // Each press goes back one level only. With the calendar open it must not collapse the panel as
  // well.
  scene.h.key(engine::Key::Escape);
  scene.h.advance(0.6);
  EXPECT_FALSE(h->IsCalendarScreen);
  EXPECT_EQ(GL::PanelPosition::currentUiPos, GL::UiPos::TOP);
  h->ToggleFilterPanel(true);
  scene.h.advance(0.6);
  Click(h->buttons.changeCategoryBt);
  scene.h.advance(0.6);
  h->category->inflatedSubCatItems.at(0)->Click();
  scene.h.advance(0.6);
  // Two levels deep now: the first press returns from the tags to the sub-categories, the second
  // closes those, and only the third collapses the panel.
  scene.h.key(engine::Key::Escape);
  scene.h.advance(0.6);
  EXPECT_FALSE(h->IsParentTagsSelectScreen);
  EXPECT_TRUE(h->IsSubCategorySelectScreen);
  scene.h.key(engine::Key::Escape);
  scene.h.advance(0.6);
  EXPECT_FALSE(h->IsSubCategorySelectScreen);
  EXPECT_EQ(GL::PanelPosition::currentUiPos, GL::UiPos::TOP);
  scene.h.key(engine::Key::Escape);
  scene.h.advance(0.6);
  EXPECT_EQ(GL::PanelPosition::currentUiPos, GL::UiPos::BOTTOM);
}

TEST_F(HandlerTest, LanguageChangeWhileHiddenWaitsUntilShown) {
  Open(30);
  h->node().set_active(false);
  scene.h.step();
  const auto before = board->urls().size();
  // The change reaches the hidden panel, which only notes it in refreshTextCall; the three seconds
  // after it show that no request was sent.
  Varnelo::Localization::LocalizationSystem::OnLanguageDataUpdated();
  scene.h.advance(3);
  EXPECT_EQ(board->urls().size(), before);
  EXPECT_TRUE(h->refreshTextCall);
  // Showing the panel makes up for the change: one request for page 1 after the usual delay, and
  // the note is cleared so it does not happen again.
  h->node().set_active(true);
  scene.h.advance(2.2);
  ASSERT_EQ(board->urls().size(), before + 1);
  EXPECT_EQ(Last().Int("page"), 1);
  EXPECT_FALSE(h->refreshTextCall);
}

}  // namespace

namespace {

// A layout file that does not parse builds no panel, and the builder says so instead of
// handing out parts that do not exist.
TEST(PanelLayoutTest, ABrokenLayoutFileBuildsNoPanel) {
  gltest::Scene scene;
  engine::layout::SetText("global_leaderboard", "{ \"name\": ");
  EXPECT_EQ(GL::BuildGlobalLeaderboardPanel(scene.lobby, {}), nullptr);
  // The empty text and the cleared cache take the broken layout away again. Later tests in this
  // process need the real one, and the last check shows that it builds.
  engine::layout::SetText("global_leaderboard", "");
  engine::layout::ClearCache();
  EXPECT_NE(GL::BuildGlobalLeaderboardPanel(scene.lobby, {}), nullptr);
}

}  // namespace

namespace {

// The list is spaced by the row template's height as the layout gives it: a taller row in the
// file moves every row below it, with no measure of its own to keep in step.
TEST(PanelLayoutTest, ATallerRowInTheLayoutSpacesTheList) {
  gltest::Scene scene;
  // Starts from the real layout and changes a copy in memory, so the file itself stays as it is.
  std::ifstream in(engine::layout::Folder() / "global_leaderboard.json");
  ASSERT_TRUE(in) << engine::layout::Folder();
  auto file = engine::layout::Json::parse(in);
  // Width, then height: only the 200 matters for the spacing.
  file["templates"]["Row"]["size"] = {1000, 200};
  file["children"][0]["children"][0]["size"] = {0, 300};  // Body/Header
  engine::layout::SetText("global_leaderboard", file.dump());
  auto* h = GL::BuildGlobalLeaderboardPanel(scene.lobby, {});
  // Put back before the ASSERT, so that a failure there cannot leave the changed layout behind for
  // other tests.
  engine::layout::SetText("global_leaderboard", "");
  engine::layout::ClearCache();
  ASSERT_NE(h, nullptr);
  EXPECT_FLOAT_EQ(h->rowHeight, 200);
  EXPECT_FLOAT_EQ(h->headerHeight, 300);
  // The list runs downwards, so the next row's top is lower by one row and one gap, and the
  // difference is negative.
  EXPECT_FLOAT_EQ(h->RowTop(4) - h->RowTop(3), -(200 + h->rowSpacing));
}

}  // namespace
