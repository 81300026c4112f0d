// The filter, the query text and the formatting helpers.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "global_leaderboard/global_leaderboard_data.hpp"

namespace {

using namespace Varnelo::GlobalLeaderboard;

TEST(FormattingTest, NumbersAndTexts) {
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      {ToFormattedNumber(1234567LL), "1,234,567"},
      {ToFormattedNumber(0LL), "0"},
      {ToFormattedNumber(999LL), "999"},
      {ToFormattedNumber(1000LL), "1,000"},
      {ToFormattedNumber(-1234LL), "-1,234"},
      {ToFormattedNumber(LLONG_MIN), "-9,223,372,036,854,775,808"},
      {ToFormattedNumber(1234.5), "1,235"},
      {ToFormattedNumber(999.4), "999"},
      {ToFormattedNumber(-2500.5), "-2,501"},
      {ToFormattedNumber(std::optional<std::string>("1234")), "1234"},
      {ToFormattedNumber(std::optional<std::string>("12.50")), "12.50"},
      {ToFormattedNumber(std::optional<std::string>()), ""},
      {ToFormattedCurrency(1234567LL), "$1,234,567"},
      {ToFormattedCurrency(12.7), "$13"},
      {ToFormattedCurrency(std::optional<std::string>("1234")), "$1234"},
      {ToFormattedCurrency(std::optional<std::string>()), "$"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// The page is an argument and not part of the filter, since the filter does not count pages. A
// default filter asks for amount in English, with -1 for each choice not made.
TEST(FilterTest, DefaultsGiveTheDocumentedQuery) {
  GlobalLeaderboardFilterData f;
  EXPECT_EQ(LeaderboardQuery(f, 1),
            "?pid=-1&scid=-1&cid=-1&type=amount&page=1&month=-1&year=-1&lang=en&global=-1&allTime=-1");
  f.metrics = MetricsType::streak;
  f.parentTagId = 105;
  f.month = 5;
  f.year = 2024;
  f.global = 1;
  EXPECT_EQ(LeaderboardQuery(f, 3),
            "?pid=105&scid=-1&cid=-1&type=streak&page=3&month=5&year=2024&lang=en&global=1&allTime=-1");
}

// Each metric's name must parse back to the same metric. Matching is case-sensitive, and an
// unknown or empty name gives no value instead of a default.
TEST(FilterTest, MetricNames) {
  for (auto m : {MetricsType::streak, MetricsType::rounds, MetricsType::score, MetricsType::amount})
    EXPECT_EQ(ParseMetrics(MetricsName(m)), m);
  EXPECT_FALSE(ParseMetrics("Amount"));
  EXPECT_FALSE(ParseMetrics(""));
}

// A month or a year in the server's filter sets allTime to -1, while a filter with neither leaves
// it as it was. The ids the server applied go into the separate fetched fields.
TEST(FilterTest, TakesWhatTheServerApplied) {
  struct Case {
    const char* name;
    Filter server;
    int allTimeBefore;
    MetricsType metricBefore;
    int wantAllTime;
    MetricsType wantMetric;
  };
  // The ids 105 and 21 differ from the player's 7 and 8 set below, so a value copied into the
  // wrong field would fail the checks.
  auto filter = [](const char* metrics, int month, int year) {
    Filter f;
    f.metrics = metrics;
    f.month = month;
    f.year = year;
    f.parentTagId = 105;
    f.subCategoryId = 21;
    f.CategoryId = 2;
    return f;
  };
  const Case cases[] = {
      {"a month clears all time", filter("score", 5, 2024), 1, MetricsType::amount, -1, MetricsType::score},
      {"a year alone clears it too", filter("rounds", -1, 2024), 1, MetricsType::amount, -1, MetricsType::rounds},
      {"no period leaves all time", filter("streak", -1, -1), 1, MetricsType::amount, 1, MetricsType::streak},
      {"an unknown metric keeps the metric", filter("coins", -1, -1), -1, MetricsType::score, -1, MetricsType::score},
      {"an empty metric keeps it", filter("", -1, -1), -1, MetricsType::rounds, -1, MetricsType::rounds},
  };
  for (const auto& c : cases) {
    GlobalLeaderboardFilterData f;
    f.allTime = c.allTimeBefore;
    f.metrics = c.metricBefore;
    f.parentTagId = 7;
    f.subCategoryId = 8;
    // Month and year are copied even when they are -1, but the metric changes only if its name is
    // known: "coins" leaves score in place.
    f.UpdateData(c.server);
    EXPECT_EQ(f.allTime, c.wantAllTime) << c.name;
    EXPECT_EQ(f.metrics, c.wantMetric) << c.name;
    EXPECT_EQ(f.month, c.server.month) << c.name;
    EXPECT_EQ(f.year, c.server.year) << c.name;
    EXPECT_EQ(f.fetchedParentTagId, 105) << c.name;
    EXPECT_EQ(f.fetchedsSubCategoryId, 21) << c.name;
    EXPECT_EQ(f.fetchedCategoryId, 2) << c.name;
    // The player's own choice is not the server's to change.
    EXPECT_EQ(f.parentTagId, 7) << c.name;
    EXPECT_EQ(f.subCategoryId, 8) << c.name;
  }
}

// The row keeps playerId 0 although the source holds 77, so code that needs the player's id cannot
// take it from this row. The flag code arrives under the name countryCode.
TEST(RowModelTest, SelfDataGivesARowWithoutItsId) {
  SelfData self;
  self.playerId = 77;
  self.name = "me";
  self.value = "12";
  self.mostPlayedclubId = 105;
  self.flagCode = "DE";
  const PlayerItem item = SelfData::GetPlayerItem(self);
  EXPECT_EQ(item.playerId, 0u);
  EXPECT_EQ(item.name, "me");
  EXPECT_EQ(item.value, "12");
  EXPECT_EQ(item.mostPlayedclubId, 105);
  EXPECT_EQ(item.countryCode, "DE");
  // Absent texts become empty strings in the row, so its readers do not have to handle a missing
  // name or country.
  const PlayerItem blank(5, std::nullopt, std::nullopt, std::nullopt, 3, std::nullopt);
  EXPECT_EQ(blank.name, "");
  EXPECT_EQ(blank.countryCode, "");
}

}  // namespace
