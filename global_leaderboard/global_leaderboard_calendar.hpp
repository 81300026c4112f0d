#pragma once
// The calendar of the global leaderboard: the years from the configured first month to now,
// the months of a chosen year, and a strip with the months of the current year, whose pick
// applies at once. All time is the screen's button; the calendar only clears its choice.
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/math.hpp"
#include "core/event.hpp"

namespace engine {
class Node;
class Text;
}  // namespace engine

namespace Varnelo::GlobalLeaderboard {

class GlobalLeaderboardCalendar;

struct Month {
  int monthNo = 1;
  std::string monthName;  // full English name, also the translation key in lower case
};

struct Year {
  int yearNo = 0;
  std::vector<Month> months;
};

class GlobalLeaderboardYearItem : public engine::Component {
 public:
  int yearnumber = 0;
  int yearIndex = 0;
  engine::Text* yearNumberTxt = nullptr;
  engine::Node* selectRing = nullptr;
  GlobalLeaderboardCalendar* calendar = nullptr;

  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("yearNumberTxt", &GlobalLeaderboardYearItem::yearNumberTxt),
                      engine::layout::field("selectRing", &GlobalLeaderboardYearItem::selectRing)};
  }

  void Set(int year, int index);
  void selectYear();
  void Unselect();
  bool Selected() const;
};

class GlobalLeaderboardMonthItem : public engine::Component {
 public:
  int monthNumber = 0, yearNumber = 0, monthIndex = 0, yearIndex = 0;
  std::string monthName;
  engine::Text* MonthNameTxt = nullptr;
  engine::Text* YearNameTxt = nullptr;  // optional
  engine::Node* selectRing = nullptr;
  GlobalLeaderboardCalendar* calendar = nullptr;
  std::function<void()> action;

  static constexpr auto layout_fields() {
    using I = GlobalLeaderboardMonthItem;
    return std::tuple{engine::layout::field("MonthNameTxt", &I::MonthNameTxt),
                      engine::layout::field("YearNameTxt", &I::YearNameTxt),
                      engine::layout::field("selectRing", &I::selectRing)};
  }

  void Set(const Month& month, int year, int mIndex, int yIndex);
  // A month outside the calendar's range (before its first month, or still to come) is shown so
  // the year reads whole, but takes no taps.
  void SetAvailable(bool available);
  bool Available() const { return _available; }
  void RefreshLabel();
  void Click();
  // Selects it; with runAction, its action follows.
  void Select(bool runAction);
  void Unselect();
  bool Selected() const;

 private:
  bool _available = true;
};

class GlobalLeaderboardCalendar : public engine::Component {
 public:
  int currentYear = 0, currentMonth = 0;
  int selectedYear = -1, selectedMonth = -1;
  int startingYear = -1, startingMonth = -1;
  std::vector<Year> years;
  GlobalLeaderboardYearItem* currentYearItem = nullptr;
  std::map<int, GlobalLeaderboardMonthItem*> currentMonthItems;
  std::function<void()> actionOnSelectCurrentDate;

  engine::Node* yearContainer = nullptr;
  engine::Node* monthContainer = nullptr;
  engine::Node* currentMonthContainer = nullptr;
  // The strip's year, shown once before its months; optional.
  engine::Text* currentYearLabel = nullptr;
  std::function<GlobalLeaderboardYearItem*(engine::Node*)> makeYearItem;
  std::function<GlobalLeaderboardMonthItem*(engine::Node*)> makeMonthItem;
  std::function<GlobalLeaderboardMonthItem*(engine::Node*)> makeStripItem;
  // The device's local date; replaced by tests.
  std::function<std::tm()> today;

  static constexpr auto layout_fields() {
    using C = GlobalLeaderboardCalendar;
    return std::tuple{engine::layout::field("startingYear", &C::startingYear),
                      engine::layout::field("startingMonth", &C::startingMonth),
                      engine::layout::field("yearContainer", &C::yearContainer),
                      engine::layout::field("monthContainer", &C::monthContainer),
                      engine::layout::field("currentMonthContainer", &C::currentMonthContainer),
                      engine::layout::field("currentYearLabel", &C::currentYearLabel)};
  }

  void selectYear(int yearIndex);
  void selectMonth(int yearIndex, int monthIndex);
  void selectCurrentYear();
  void deSelectAllMonth();
  void deSelectAllCurrentMonth();
  void setAllTime();
  void UpdateSelected(int year, int month);
  void refreshCurrentMonthText();
  // Builds the years from the configured first month up to today.
  void BuildYears();
  bool Filled() const { return _filled; }

  static const char* MonthName(int month);

 protected:
  void start() override;

 private:
  engine::Task FillNextFrame();
  void Fill();
  std::vector<GlobalLeaderboardYearItem*> YearItems() const;
  std::vector<GlobalLeaderboardMonthItem*> MonthItems(engine::Node* container) const;

  Utils::Subscription _languageSub;
  bool _filled = false;
};

// Places the month grid's items as they are made: `columns` to a row, centred, the first row's
// centres `top` below the container's top edge, `step` apart.
class GlobalLeaderboardMonthGrid : public engine::Component {
 public:
  int columns = 3;
  engine::Vec2 step{320, 140};
  float top = 70;

  static constexpr auto layout_fields() {
    using G = GlobalLeaderboardMonthGrid;
    return std::tuple{engine::layout::field("columns", &G::columns), engine::layout::field("step", &G::step),
                      engine::layout::field("top", &G::top)};
  }

  void Place(engine::Node& item) const;
};

}  // namespace Varnelo::GlobalLeaderboard
