/*
 * Builds the list of years and months on offer, fills three containers with tappable items and
 * keeps the chosen year and month, -1 standing for none. A tap lands on an item, which first tells
 * the calendar and then lights its own ring; the calendar answers by clearing rings and, for a
 * year, rebuilding the month grid. BuildYears has to run before Fill, because items refer to years
 * and months by their position in that list. Whether an item is selected is read from its ring
 * alone.
 */
#include "global_leaderboard/global_leaderboard_calendar.hpp"

#include <algorithm>
#include <cctype>

#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/layout.hpp"
#include "localization/localization_system.hpp"
#include "core/logger/my_logger.hpp"

namespace Varnelo::GlobalLeaderboard {

using Localization::LocalizationSystem;
using Network::MyLogger;

namespace {

// Years and months not chosen stay readable on their chips; the ring marks the chosen one.
constexpr float kUnselectedOpacity = 0.7f;
// Months that cannot be chosen stay visible but plainly out of reach.
constexpr float kUnavailableOpacity = 0.3f;

// The cast to unsigned char matters because std::tolower is undefined for negative values, which a
// plain char can hold.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

void SetOpacity(engine::Text* text, float alpha) {
  if (text) text->color = text->color.with_alpha(alpha);
}

// Adds the listener only to a button that has none, so calling Set again on the same item does not
// make one tap run twice.
void Wire(engine::Component* item, std::function<void()> fn) {
  if (auto* button = item->node().get_component<engine::Button>(); button && button->on_click.listener_count() == 0)
    button->on_click.add_listener(std::move(fn));
}

void DestroyChildren(engine::Node* container) {
  if (!container) return;
  for (std::size_t i = container->child_count(); i-- > 0;) {
    engine::Node* child = container->child(i);
    // Destruction waits for the frame's end; out of the way at once so the new items lay out alone.
    child->set_active(false);
    // Destroyed children stay in the container until the frame ends, which is why YearItems,
    // MonthItems and Place skip them.
    child->destroy();
  }
}

}  // namespace

const char* GlobalLeaderboardCalendar::MonthName(int month) {
  static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
  return month >= 1 && month <= 12 ? names[month - 1] : "";
}

// ---- items

void GlobalLeaderboardYearItem::Set(int year, int index) {
  yearnumber = year;
  yearIndex = index;
  if (yearNumberTxt) yearNumberTxt->text = std::to_string(year);
  Wire(this, [this] { selectYear(); });
  Unselect();
}

void GlobalLeaderboardYearItem::selectYear() {
  // The calendar goes first: its selectYear unselects every year item, this one included, so the
  // ring has to be lit afterwards.
  if (calendar) calendar->selectYear(yearIndex);
  if (selectRing) selectRing->set_active(true);
  SetOpacity(yearNumberTxt, 1);
}

void GlobalLeaderboardYearItem::Unselect() {
  if (selectRing) selectRing->set_active(false);
  SetOpacity(yearNumberTxt, kUnselectedOpacity);
}

bool GlobalLeaderboardYearItem::Selected() const { return selectRing && selectRing->active_self(); }

void GlobalLeaderboardMonthItem::Set(const Month& month, int year, int mIndex, int yIndex) {
  monthNumber = month.monthNo;
  yearNumber = year;
  // The position in the year's months, not the month number: in a year that starts in November,
  // December has index 1.
  monthIndex = mIndex;
  yearIndex = yIndex;
  monthName = month.monthName;
  RefreshLabel();
  if (YearNameTxt) YearNameTxt->text = std::to_string(year);
  Wire(this, [this] { Click(); });
  Unselect();
}

void GlobalLeaderboardMonthItem::SetAvailable(bool available) {
  _available = available;
  if (auto* button = node().get_component<engine::Button>()) button->set_interactable(available);
  Unselect();
}

void GlobalLeaderboardMonthItem::RefreshLabel() {
  if (MonthNameTxt) MonthNameTxt->text = LocalizationSystem::GetLocalizedValue(Lower(monthName));
}

void GlobalLeaderboardMonthItem::Click() {
  MyLogger::Log("current month select");
  Select(true);
}

void GlobalLeaderboardMonthItem::Select(bool runAction) {
  if (!_available) return;
  // Selecting a lit item does not select it again: it asks for the month grid's rings to be
  // cleared and returns before the action runs.
  if (Selected()) {
    if (calendar) calendar->deSelectAllMonth();
    return;
  }
  // selectMonth clears the grid's rings before storing the choice, so this item lights its own
  // ring only after that call.
  if (calendar) calendar->selectMonth(yearIndex, monthIndex);
  if (selectRing) selectRing->set_active(true);
  SetOpacity(MonthNameTxt, 1);
  SetOpacity(YearNameTxt, 1);
  if (runAction && action) action();
}

void GlobalLeaderboardMonthItem::Unselect() {
  if (selectRing) selectRing->set_active(false);
  SetOpacity(MonthNameTxt, _available ? kUnselectedOpacity : kUnavailableOpacity);
  SetOpacity(YearNameTxt, _available ? kUnselectedOpacity : kUnavailableOpacity);
}

bool GlobalLeaderboardMonthItem::Selected() const { return selectRing && selectRing->active_self(); }

// ---- the calendar

void GlobalLeaderboardCalendar::BuildYears() {
  std::tm now{};
  if (today) {
    now = today();
  } else {
    const std::time_t t = std::time(nullptr);
    localtime_r(&t, &now);
  }
  // std::tm counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1.
  currentYear = now.tm_year + 1900;
  currentMonth = now.tm_mon + 1;
  selectedYear = currentYear;
  selectedMonth = currentMonth;
  years.clear();
  if (startingYear < 0 || startingMonth < 1 || startingMonth > 12) {
    MyLogger::LogWarning("Leaderboard calendar: the first month is not configured; showing this year only");
    startingYear = currentYear;
    startingMonth = 1;
  }
  // A start in November 2023 with today in February 2025 gives months 11 to 12, 1 to 12 and 1 to
  // 2. The min keeps the current year in the list even when the configured start lies in a later
  // year, so years is never empty after this.
  for (int y = std::min(startingYear, currentYear); y <= currentYear; ++y) {
    Year year;
    year.yearNo = y;
    const int first = y == startingYear ? startingMonth : 1;
    const int last = y == currentYear ? currentMonth : 12;
    for (int m = first; m <= last; ++m) year.months.push_back({m, MonthName(m)});
    years.push_back(std::move(year));
  }
}

void GlobalLeaderboardCalendar::start() {
  BuildYears();
  start_task("CalendarFill", FillNextFrame());
}

engine::Task GlobalLeaderboardCalendar::FillNextFrame() {
  co_await engine::next_frame();
  Fill();
  _languageSub = LocalizationSystem::OnLanguageDataUpdated.Add([this] { refreshCurrentMonthText(); });
}

void GlobalLeaderboardCalendar::Fill() {
  DestroyChildren(yearContainer);
  DestroyChildren(monthContainer);
  currentYearItem = nullptr;
  for (std::size_t i = 0; i < years.size(); ++i) {
    if (!makeYearItem || !yearContainer) break;
    GlobalLeaderboardYearItem* item = makeYearItem(yearContainer);
    item->calendar = this;
    item->Set(years[i].yearNo, static_cast<int>(i));
    if (years[i].yearNo == currentYear) {
      // Comes after Set, which unselects. It also builds the month grid and sets selectedMonth to
      // -1; the strip below puts the current month back.
      item->selectYear();
      currentYearItem = item;
    }
  }
  currentMonthItems.clear();
  DestroyChildren(currentMonthContainer);
  if (!years.empty() && makeStripItem && currentMonthContainer) {
    const int yIndex = static_cast<int>(years.size()) - 1;
    const Year& last = years.back();
    if (currentYearLabel) currentYearLabel->text = std::to_string(last.yearNo);
    for (std::size_t m = 0; m < last.months.size(); ++m) {
      GlobalLeaderboardMonthItem* item = makeStripItem(currentMonthContainer);
      item->calendar = this;
      item->Set(last.months[m], last.yearNo, static_cast<int>(m), yIndex);
      item->action = [this] {
        // Read at the moment of the tap, so the callback may be assigned after the strip is built.
        if (actionOnSelectCurrentDate) actionOnSelectCurrentDate();
      };
      currentMonthItems[last.months[m].monthNo] = item;
      // Passing false marks today's month without running the action, so filling the calendar does
      // not apply a choice.
      if (last.months[m].monthNo == currentMonth) item->Select(false);
      else item->Unselect();
    }
    if (auto* layout = currentMonthContainer->get_component<engine::LayoutGroup>()) layout->rebuild_now();
  }
  _filled = true;
}

std::vector<GlobalLeaderboardYearItem*> GlobalLeaderboardCalendar::YearItems() const {
  std::vector<GlobalLeaderboardYearItem*> out;
  if (yearContainer)
    for (std::size_t i = 0; i < yearContainer->child_count(); ++i)
      if (auto* item = yearContainer->child(i)->get_component<GlobalLeaderboardYearItem>(); item && !item->node().is_destroyed())
        out.push_back(item);
  return out;
}

std::vector<GlobalLeaderboardMonthItem*> GlobalLeaderboardCalendar::MonthItems(engine::Node* container) const {
  std::vector<GlobalLeaderboardMonthItem*> out;
  if (container)
    for (std::size_t i = 0; i < container->child_count(); ++i)
      if (auto* item = container->child(i)->get_component<GlobalLeaderboardMonthItem>(); item && !item->node().is_destroyed())
        out.push_back(item);
  return out;
}

void GlobalLeaderboardCalendar::selectYear(int yearIndex) {
  if (yearIndex < 0 || static_cast<std::size_t>(yearIndex) >= years.size()) return;
  DestroyChildren(monthContainer);
  const Year& year = years[static_cast<std::size_t>(yearIndex)];
  selectedYear = year.yearNo;
  // A new year starts without a month; if none is tapped, the year is applied with month -1.
  selectedMonth = -1;
  for (auto* item : YearItems()) item->Unselect();
  // All twelve months, so the grid has the same shape whatever the month; those the year does
  // not offer are shown out of reach.
  for (int monthNo = 1; monthNo <= 12 && makeMonthItem && monthContainer; ++monthNo) {
    const auto offered = std::find_if(year.months.begin(), year.months.end(),
                                      [monthNo](const Month& m) { return m.monthNo == monthNo; });
    GlobalLeaderboardMonthItem* item = makeMonthItem(monthContainer);
    item->calendar = this;
    if (offered != year.months.end()) {
      // The offset from begin is the index selectMonth expects: with months 11 and 12 on offer,
      // November gets 0.
      item->Set(*offered, year.yearNo, static_cast<int>(offered - year.months.begin()), yearIndex);
    } else {
      item->Set({monthNo, MonthName(monthNo)}, year.yearNo, -1, yearIndex);
      item->SetAvailable(false);
    }
  }
  if (monthContainer)
    if (auto* layout = monthContainer->get_component<engine::LayoutGroup>()) layout->rebuild_now();
  MyLogger::Log("Selected year : " + std::to_string(year.yearNo));
}

void GlobalLeaderboardCalendar::selectMonth(int yearIndex, int monthIndex) {
  // The rings go out before the indexes are checked; the stored year and month change only when
  // both indexes are valid.
  deSelectAllMonth();
  if (yearIndex < 0 || static_cast<std::size_t>(yearIndex) >= years.size()) return;
  const Year& year = years[static_cast<std::size_t>(yearIndex)];
  if (monthIndex < 0 || static_cast<std::size_t>(monthIndex) >= year.months.size()) return;
  selectedYear = year.yearNo;
  selectedMonth = year.months[static_cast<std::size_t>(monthIndex)].monthNo;
  MyLogger::Log("Selected month : " + std::to_string(selectedMonth));
}

void GlobalLeaderboardCalendar::selectCurrentYear() {
  if (currentYearItem) currentYearItem->selectYear();
}

// Leaves a hidden grid's rings as they are; setAllTime clears them without this test.
void GlobalLeaderboardCalendar::deSelectAllMonth() {
  if (monthContainer && monthContainer->active_in_hierarchy())
    for (auto* item : MonthItems(monthContainer)) item->Unselect();
}

void GlobalLeaderboardCalendar::deSelectAllCurrentMonth() {
  for (auto& [month, item] : currentMonthItems) item->Unselect();
}

void GlobalLeaderboardCalendar::setAllTime() {
  MyLogger::Log("Selected all time");
  for (auto* item : YearItems()) item->Unselect();
  for (auto* item : MonthItems(monthContainer)) item->Unselect();
  deSelectAllCurrentMonth();
  // The handler copies both values into its filter, where -1 means not set.
  selectedYear = selectedMonth = -1;
}

// Brings the strip in line with the year and month the server applied. The strip holds the current
// year only, so a month of another year changes nothing here.
void GlobalLeaderboardCalendar::UpdateSelected(int year, int month) {
  if (month == -1) {
    deSelectAllCurrentMonth();
    return;
  }
  auto it = currentMonthItems.find(month);
  // Selecting a selected item would clear the month grid's choice instead.
  if (it != currentMonthItems.end() && it->second->yearNumber == year && !it->second->Selected())
    it->second->Select(false);
}

void GlobalLeaderboardCalendar::refreshCurrentMonthText() {
  MyLogger::Log("calendar refresh text");
  for (auto& [month, item] : currentMonthItems) item->RefreshLabel();
}

void GlobalLeaderboardMonthGrid::Place(engine::Node& item) const {
  // The item is the container's newest child; its place follows the items made before it.
  int index = -1;
  // Children awaiting destruction are left out, so a rebuilt grid starts again at the first slot.
  for (std::size_t i = 0; i < node().child_count(); ++i)
    if (!node().child(i)->is_destroyed()) ++index;
  const int perRow = std::max(1, columns);
  const int col = index % perRow, row = index / perRow;
  const float centre = static_cast<float>(perRow - 1) * 0.5f;
  // With 3 columns, a step of 320 by 140 and a top of 70, the fifth item has index 4, column 1 and
  // row 1, and lands at x 0, y -210; the first lands at -320, -70.
  item.set_anchored_position({(static_cast<float>(col) - centre) * step.x, -top - static_cast<float>(row) * step.y});
}

}  // namespace Varnelo::GlobalLeaderboard
