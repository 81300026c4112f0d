// The filter controls on their own: the calendar's years and strip, the category chooser's
// screens and names, the metric tabs' highlight.
#include <gtest/gtest.h>

#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "global_leaderboard/gl_kit.hpp"
#include "global_leaderboard/gl_type_filter.hpp"
#include "global_leaderboard/global_leaderboard_calendar.hpp"
#include "global_leaderboard/global_leaderboard_category.hpp"
#include "localization/localization_system.hpp"

namespace {

using namespace gltest;
using GL::GlobalLeaderboardCalendar;
using GL::GlobalLeaderboardCategory;
using GL::GlobalLeaderboardMonthItem;

// Builds the calendar, the category chooser and the metric tabs by hand in a headless scene,
// without the panel around them, and checks their state after clicks. The two fixtures supply the
// containers, labels and item factories that the components fill; the factories make only the
// parts the components use, such as a ring, a label or a button. The calendar also gets a fixed
// today, so its years and months do not depend on the day of the run. Frames are stepped after
// building, and before children are counted when a year changes.
GlobalLeaderboardMonthItem* MakeMonth(engine::Node* container) {
  engine::Node* n = container->add_child("Month");
  n->add_component<engine::Button>();
  auto* item = n->add_component<GlobalLeaderboardMonthItem>();
  item->selectRing = n->add_child("Ring");
  item->MonthNameTxt = n->add_child("Name")->add_component<engine::Text>();
  return item;
}

// Positions count from 0, so month m sits at m - 1: May is at 4, September at 8. A missing child
// gives null.
GlobalLeaderboardMonthItem* MonthAt(engine::Node* container, std::size_t i) {
  engine::Node* n = container->child(i);
  return n ? n->get_component<GlobalLeaderboardMonthItem>() : nullptr;
}

// Nothing is built in SetUp, because each test calls Make with its own first month and its own
// today.
class CalendarTest : public ::testing::Test {
 protected:
  // startYear and startMonth are the first month on offer, year and month are today; months count
  // from 1 here. The component is wired completely before the first step, so its first frames find
  // the containers, the factories and the clock in place.
  GlobalLeaderboardCalendar* Make(int startYear, int startMonth, int year, int month) {
    engine::Node* n = scene.lobby->add_child("Calendar");
    cal = n->add_component<GlobalLeaderboardCalendar>();
    cal->startingYear = startYear;
    cal->startingMonth = startMonth;
    // std::tm counts years from 1900 and months from 0, so March 2025 becomes tm_year 125 and
    // tm_mon 2.
    cal->today = [year, month] {
      std::tm t{};
      t.tm_year = year - 1900;
      t.tm_mon = month - 1;
      t.tm_mday = 15;
      return t;
    };
    cal->yearContainer = n->add_child("Years");
    cal->monthContainer = n->add_child("Months");
    cal->currentMonthContainer = n->add_child("Strip");
    cal->currentYearLabel = n->add_child("StripYear")->add_component<engine::Text>();
    cal->makeYearItem = [](engine::Node* c) {
      engine::Node* y = c->add_child("Year");
      auto* item = y->add_component<GL::GlobalLeaderboardYearItem>();
      item->selectRing = y->add_child("Ring");
      item->yearNumberTxt = y->add_child("Text")->add_component<engine::Text>();
      return item;
    };
    // Grid and strip share one factory, so Click, Selected and MonthNameTxt work the same on items
    // of both.
    cal->makeMonthItem = MakeMonth;
    cal->makeStripItem = MakeMonth;
    // The tests read the years and the strip right after Make returns, so the filling must be over
    // by then.
    scene.h.step();
    scene.h.step();
    return cal;
  }
  Scene scene;
  GlobalLeaderboardCalendar* cal = nullptr;
};

TEST_F(CalendarTest, YearsRunFromTheFirstConfiguredMonthToToday) {
  // 2023 contributes September to December (4 months), 2024 all 12, and 2025 January to March (3).
  Make(2023, 9, 2025, 3);
  ASSERT_EQ(cal->years.size(), 3u);
  EXPECT_EQ(cal->years[0].yearNo, 2023);
  ASSERT_EQ(cal->years[0].months.size(), 4u);
  EXPECT_EQ(cal->years[0].months.front().monthNo, 9);
  EXPECT_EQ(cal->years[1].months.size(), 12u);
  ASSERT_EQ(cal->years[2].months.size(), 3u);
  EXPECT_EQ(cal->years[2].months.back().monthName, "March");
  ASSERT_EQ(cal->currentMonthItems.size(), 3u);
  // The strip's map is keyed by month number, so at(3) is March, while years and their months are
  // indexed from 0.
  EXPECT_TRUE(cal->currentMonthItems.at(3)->Selected());
  EXPECT_FALSE(cal->currentMonthItems.at(1)->Selected());
  EXPECT_EQ(cal->currentMonthItems.at(1)->MonthNameTxt->text, "January");
  ASSERT_NE(cal->currentYearItem, nullptr);
  EXPECT_EQ(cal->currentYearItem->yearnumber, 2025);
  EXPECT_EQ(cal->selectedYear, 2025);
}

TEST_F(CalendarTest, StartingThisYear) {
  // Both limits fall in one year, so they must cut the same list: February to March leaves 2
  // months.
  Make(2025, 2, 2025, 3);
  ASSERT_EQ(cal->years.size(), 1u);
  ASSERT_EQ(cal->years[0].months.size(), 2u);
  EXPECT_EQ(cal->years[0].months[0].monthNo, 2);
}

TEST_F(CalendarTest, PickingMonthsAndAllTime) {
  Make(2023, 9, 2025, 3);
  // selectYear takes a position in years, not a year number: 0 is 2023, so 1 is 2024.
  cal->selectYear(1);
  scene.h.step();  // the months of the year shown before go at the frame's end
  EXPECT_EQ(cal->selectedYear, 2024);
  // Choosing a year drops the month; -1 stands for no choice.
  EXPECT_EQ(cal->selectedMonth, -1);
  ASSERT_EQ(cal->monthContainer->child_count(), 12u);
  auto* may = MonthAt(cal->monthContainer, 4);
  ASSERT_NE(may, nullptr);
  may->Click();
  EXPECT_EQ(cal->selectedMonth, 5);
  EXPECT_EQ(cal->selectedYear, 2024);
  EXPECT_TRUE(may->Selected());
  may->Click();  // again: the grid is cleared, the choice stays
  EXPECT_FALSE(may->Selected());
  EXPECT_EQ(cal->selectedMonth, 5);
  int applied = 0;
  cal->actionOnSelectCurrentDate = [&] { ++applied; };
  // March starts out highlighted in the strip, so it is cleared before February is picked.
  cal->deSelectAllCurrentMonth();
  cal->currentMonthItems.at(2)->Click();
  EXPECT_EQ(applied, 1) << "the strip applies at once";
  EXPECT_EQ(cal->selectedMonth, 2);
  // The strip belongs to the current year, so a pick there also moves the year back from 2024 to
  // 2025.
  EXPECT_EQ(cal->selectedYear, 2025);
  cal->setAllTime();
  EXPECT_EQ(cal->selectedYear, -1);
  EXPECT_EQ(cal->selectedMonth, -1);
  EXPECT_FALSE(cal->currentMonthItems.at(2)->Selected());
}

TEST_F(CalendarTest, TheGridShowsTheWholeYearWithMonthsOutOfReach) {
  Make(2023, 9, 2025, 3);
  // Months count from 1 and both ends are included.
  struct Case {
    int yearIndex;
    int firstOffered, lastOffered;
  };
  // The same range as in years, but seen through the grid: the grid keeps twelve items for each
  // year, and Available tells which of them can be chosen.
  for (const Case c : {Case{0, 9, 12}, Case{1, 1, 12}, Case{2, 1, 3}}) {
    cal->selectYear(c.yearIndex);
    // Without this frame the count could still include the items of the year shown before.
    scene.h.step();
    ASSERT_EQ(cal->monthContainer->child_count(), 12u) << "year " << c.yearIndex;
    for (int m = 1; m <= 12; ++m) {
      auto* item = MonthAt(cal->monthContainer, static_cast<std::size_t>(m - 1));
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->monthNumber, m);
      EXPECT_EQ(item->Available(), m >= c.firstOffered && m <= c.lastOffered) << "year " << c.yearIndex << " month " << m;
    }
  }
  // This year: April is still to come; a tap on it chooses nothing.
  auto* april = MonthAt(cal->monthContainer, 3);
  // Two ways in, the button's press and the item's own Click; both must refuse a month out of
  // reach.
  april->node().get_component<engine::Button>()->press();
  april->Click();
  EXPECT_FALSE(april->Selected());
  // A second click on a chosen month takes its highlight away but keeps the choice. Had the press
  // and the Click both got through, the highlight check above could still pass, and only this one
  // would tell.
  EXPECT_EQ(cal->selectedMonth, -1);
  EXPECT_EQ(cal->selectedYear, 2025);
  // The first configured year: September is its first month and is what a tap chooses.
  cal->selectYear(0);
  scene.h.step();
  MonthAt(cal->monthContainer, 7)->Click();
  EXPECT_EQ(cal->selectedMonth, -1) << "August 2023 is before the first month";
  auto* september = MonthAt(cal->monthContainer, 8);
  // Only the button is pressed this time, which shows that the item reacts to it without a direct
  // Click.
  september->node().get_component<engine::Button>()->press();
  EXPECT_TRUE(september->Selected());
  EXPECT_EQ(cal->selectedMonth, 9);
  EXPECT_EQ(cal->selectedYear, 2023);
}

TEST_F(CalendarTest, InJanuaryTheStripHoldsJanuaryAloneAfterTheYear) {
  // The strip runs from January to today's month, so with today in January it has one item. The
  // calendar's list still reaches back to January 2025, which makes two years.
  Make(2025, 1, 2026, 1);
  ASSERT_EQ(cal->currentMonthItems.size(), 1u);
  EXPECT_TRUE(cal->currentMonthItems.at(1)->Selected());
  EXPECT_EQ(cal->currentYearLabel->text, "2026");
  EXPECT_EQ(cal->years.size(), 2u) << "last year's months stay in the calendar";
}

TEST_F(CalendarTest, ShowsTheAppliedPeriodInTheStrip) {
  Make(2023, 9, 2025, 3);
  // Drops the highlight on March that building the calendar gave, so the checks see only what
  // UpdateSelected does.
  cal->deSelectAllCurrentMonth();
  cal->UpdateSelected(2025, 1);
  EXPECT_TRUE(cal->currentMonthItems.at(1)->Selected());
  cal->UpdateSelected(2024, 2);  // not this year's strip: left as it is
  EXPECT_FALSE(cal->currentMonthItems.at(2)->Selected());
  // -1 for both is a filter without a period. January is still highlighted from the first call,
  // since the 2024 one changed nothing, so this is what clears it.
  cal->UpdateSelected(-1, -1);
  EXPECT_FALSE(cal->currentMonthItems.at(1)->Selected());
}

TEST_F(CalendarTest, ALanguageChangeRelabelsTheStripAtOnce) {
  Make(2023, 9, 2025, 3);
  cal->selectYear(1);
  scene.h.step();
  auto* gridJanuary = MonthAt(cal->monthContainer, 0);
  ASSERT_NE(gridJanuary, nullptr);
  // Both labels get a text no month has, so a correct name afterwards can only come from a
  // relabelling.
  cal->currentMonthItems.at(1)->MonthNameTxt->text = "stale";
  gridJanuary->MonthNameTxt->text = "stale";
  Varnelo::Localization::LocalizationSystem::OnLanguageDataUpdated();
  EXPECT_EQ(cal->currentMonthItems.at(1)->MonthNameTxt->text, "January");
  EXPECT_EQ(gridJanuary->MonthNameTxt->text, "stale") << "the grid waits for the next year chosen";
}

// The chooser over the sample categories, built the same way for each test; picked counts the
// calls of onSubCategoryPicked.
class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Node* n = scene.lobby->add_child("Chooser");
    chooser = n->add_component<GlobalLeaderboardCategory>();
    // The categories are in place before any frame runs, so the chooser can fill itself within the
    // 0.1 s at the end of SetUp.
    scene.categories.Set(CategoryHolder::Sample());
    chooser->categorySO = scene.categories.Source();
    chooser->subCatContainer = n->add_child("Subs");
    chooser->parentContainer = n->add_child("Parents");
    chooser->parentTitle = n->add_child("Title")->add_component<engine::Text>();
    chooser->makeSubCatItem = [](engine::Node* c) {
      engine::Node* i = c->add_child("Sub");
      auto* item = i->add_component<GL::GlobalLeaderboardSubCatItem>();
      item->selectRing = i->add_child("Ring");
      return item;
    };
    chooser->makeParentItem = [](engine::Node* c) {
      engine::Node* i = c->add_child("Parent");
      auto* item = i->add_component<GL::GlobalLeaderboardParentItem>();
      item->selectRing = i->add_child("Ring");
      // The ring starts hidden because the tests read its active flag as the mark of the chosen
      // tag.
      item->selectRing->set_active(false);
      return item;
    };
    // Empty pictures keep these tests free of image loading.
    chooser->categoryImage = [](std::int32_t) { return engine::TexturePtr(); };
    chooser->subCatIcon = [](std::int32_t) { return engine::TexturePtr(); };
    chooser->onSubCategoryPicked = [this] { ++picked; };
    scene.h.advance(0.1);
  }
  Scene scene;
  GlobalLeaderboardCategory* chooser = nullptr;
  int picked = 0;
};

TEST_F(ChooserTest, OnlyDisplayableParentTagsAreOffered) {
  ASSERT_TRUE(chooser->Filled());
  ASSERT_EQ(chooser->inflatedSubCatItems.size(), 2u);
  chooser->inflatedSubCatItems.at(0)->Click();
  EXPECT_EQ(picked, 1);
  // The item map is keyed by position, while the selection holds the category's id: item 0 has id
  // 10.
  EXPECT_EQ(chooser->SelectedSubCategory, 10);
  EXPECT_EQ(chooser->inflatedParentItems.size(), 2u) << "the hidden tag is left out";
  // Another sub-category replaces the tags of the one before. With no tag to show, the title falls
  // back to the sub-category's own name.
  chooser->inflatedSubCatItems.at(1)->Click();
  EXPECT_TRUE(chooser->inflatedParentItems.empty()) << "all its tags are hidden";
  EXPECT_EQ(chooser->parentTitle->text, "Country codes");
}

TEST_F(ChooserTest, ClickingTheChosenTagAgainClearsIt) {
  // Tag items are made for the picked sub-category, so one has to be clicked before a tag can be.
  chooser->inflatedSubCatItems.at(0)->Click();
  auto* europe = chooser->inflatedParentItems.at(0);
  europe->Click();
  EXPECT_EQ(chooser->SelectedParentTag, 101);
  EXPECT_EQ(chooser->parentTitle->text, "Flags of Europe");
  EXPECT_TRUE(europe->selectRing->active_self());
  europe->Click();
  EXPECT_EQ(chooser->SelectedParentTag, -1);
  // With no tag chosen the title goes back to the name of the sub-category, which stays picked.
  EXPECT_EQ(chooser->parentTitle->text, "Flags");
  EXPECT_FALSE(europe->selectRing->active_self());
}

TEST_F(ChooserTest, TheServersFilterGivesNamesButNotIds) {
  // UpdateSelected reports what a board was filtered by. It looks up the names for display but
  // leaves the ids at -1, so they go on meaning only what was clicked here.
  chooser->UpdateSelected(10, 102);
  EXPECT_EQ(chooser->CurrentSubCategoryName, "Flags");
  EXPECT_EQ(chooser->CurrentParentName, "Flags of Asia");
  EXPECT_EQ(chooser->SelectedSubCategory, -1);
  EXPECT_EQ(chooser->SelectedParentTag, -1);
  chooser->UpdateSelected(-1, -1);
  EXPECT_EQ(chooser->CurrentSubCategoryName, "");
  EXPECT_EQ(chooser->CurrentParentName, "");
}

TEST(TabsTest, HighlightMovesIntoTheSelectedTab) {
  Scene scene;
  engine::Node* n = scene.lobby->add_child("Tabs");
  auto* tabs = n->add_component<GL::GLTypeFilterHandler>();
  // The highlight starts under the tabs' root; SelectFilter makes it a child of the chosen tab
  // instead.
  tabs->_selectHighlight = n->add_child("Highlight");
  for (auto m : {GL::MetricsType::amount, GL::MetricsType::score}) {
    auto* tab = n->add_child("Tab")->add_component<GL::GLTypeFilter>();
    tab->_metrics = m;
    tab->_text = tab->node().add_child("Label")->add_component<engine::Text>();
    // The order of the loop fixes the positions checked below: amount is 0, score is 1.
    tabs->_filters.push_back(tab);
  }
  tabs->SelectFilter(GL::MetricsType::score);
  EXPECT_EQ(tabs->_selectHighlight->parent(), &tabs->_filters[1]->node());
  EXPECT_TRUE(tabs->_filters[1]->IsSelected());
  EXPECT_FALSE(tabs->_filters[0]->IsSelected());
  // The label's alpha carries the state too: 0.4 for a tab that is not selected, 1 for the
  // selected one.
  EXPECT_FLOAT_EQ(tabs->_filters[0]->_text->color.a, 0.4f);
  EXPECT_FLOAT_EQ(tabs->_filters[1]->_text->color.a, 1.0f);
}

}  // namespace
