// Against the reference server with a seeded store: every metric and filter comes back in the
// server's order, paging reaches the last player, the own row has the player's real rank, bad
// filters are refused, and the panel shows what the server ranked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>

#include "engine/ui/drawables.hpp"
#include "global_leaderboard/global_leaderboard_item.hpp"
#include "core/json/my_serializer.hpp"
#include "screenshots/live_scene.hpp"
#include "session/universal_constants.hpp"
#include "session/user_identifier.hpp"

namespace {

using namespace gltest;
using GL::GlobalLeaderboardAPI;
using GL::MetricsType;

// What one filter returned over all its requests. pages also keeps the closing page with pageCap
// -1, while rows leaves that page out, so pages is one longer than the number of pages with
// players.
struct Board {
  std::vector<GL::LeaderboardHistory> rows;
  std::vector<GL::GlobalLeaderboardPOJO> pages;
  bool failed = false;
};

// One seeded server is shared by the suite, because starting and seeding it for each test would
// repeat the same work. The scene, the API component and the signed-in identity are made anew for
// each test, so paging state does not carry over.
class ServerBoardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new test_support::ServerProcess();
    ASSERT_TRUE(server->running());
    summary = server->seed(150, 120);
    session = server->session("farah_6");
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    auto identity = Varnelo::Network::MySerializer::Deserialize<Varnelo::Utils::UserIdentifier>(session);
    ASSERT_TRUE(identity);
    self = identity->playerId;
    // The identity is global state, set before the API component exists and before the first
    // request; TearDown clears it again for the next test.
    Varnelo::Utils::UniversalConstants::SetUserIdentifier(*identity);
    api = scene.h.engine().create_node("Api")->add_component<GlobalLeaderboardAPI>();
    scene.h.step();
  }
  void TearDown() override {
    GL::PanelPosition::currentUiPos = GL::UiPos::BOTTOM;
    Varnelo::Utils::UniversalConstants::SetUserIdentifier(std::nullopt);
  }
  // One page through the client's query; none when it failed.
  std::optional<GL::GlobalLeaderboardPOJO> Fetch(GL::GlobalLeaderboardFilterData& filter) {
    std::optional<GL::GlobalLeaderboardPOJO> page;
    bool done = false;
    // The callback writes to locals of this function by reference, so Fetch pumps until done
    // before it returns. A refused request still sets done and leaves page empty, which is how
    // callers tell a refusal from a page.
    EXPECT_TRUE(api->GetGlobalLeaderboard(filter, [&](bool ok, const GL::GlobalLeaderboardPOJO* p) {
      done = true;
      if (ok && p) page = *p;
    }));
    EXPECT_TRUE(scene.Pump([&] { return done; }));
    return page;
  }
  // Every page of a filter until the server says there is no more.
  Board All(GL::GlobalLeaderboardFilterData filter) {
    Board b;
    // The component counts pages per metric, so the count is cleared first; otherwise a second
    // case with the same metric would go on from where the earlier one stopped.
    api->ClearPagesCount();
    // The loop normally ends at the closing page; the guard keeps a server that never sends one
    // from hanging the test.
    for (int guard = 0; guard < 100; ++guard) {
      auto page = Fetch(filter);
      if (!page) {
        b.failed = true;
        break;
      }
      b.pages.push_back(*page);
      if (page->pageCap == -1) break;
      b.rows.insert(b.rows.end(), page->LeaderboardHistory.begin(), page->LeaderboardHistory.end());
    }
    return b;
  }

  static inline test_support::ServerProcess* server = nullptr;
  static inline std::string summary, session;
  Scene scene;
  GlobalLeaderboardAPI* api = nullptr;
  std::uint64_t self = 0;
};

TEST_F(ServerBoardTest, EveryMetricAndFilterInTheServersOrderToTheLastPlayer) {
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  gmtime_r(&now, &today);
  // The month before this one, with its own year: in January that is December of last year.
  const int lastMonth = today.tm_mon == 0 ? 12 : today.tm_mon;
  // tm_mon counts from 0, so its plain value is already last month's number: in March it is 2,
  // February. tm_year counts from 1900, hence the sum.
  const int lastMonthsYear = today.tm_year + 1900 - (today.tm_mon == 0 ? 1 : 0);
  struct Case {
    const char* name;
    MetricsType metric;
    int parentTag, month, year, allTime;
  };
  // The numbers are topic, month, year and all time, with -1 for no narrowing. The last case sets
  // a month and a year along with all time on purpose, to show that all time overrides them.
  const Case cases[] = {
      {"money won", MetricsType::amount, -1, -1, -1, -1},
      {"score", MetricsType::score, -1, -1, -1, -1},
      {"rounds", MetricsType::rounds, -1, -1, -1, -1},
      {"streak", MetricsType::streak, -1, -1, -1, -1},
      {"one topic", MetricsType::score, 101, -1, -1, -1},
      {"last year", MetricsType::amount, -1, -1, today.tm_year + 1900 - 1, -1},
      {"a month", MetricsType::rounds, -1, lastMonth, lastMonthsYear, -1},
      {"all time", MetricsType::streak, -1, 5, 2025, 1},
  };
  for (const auto& c : cases) {
    GL::GlobalLeaderboardFilterData filter;
    filter.metrics = c.metric;
    filter.parentTagId = c.parentTag;
    filter.month = c.month;
    filter.year = c.year;
    filter.allTime = c.allTime;
    const Board b = All(filter);
    ASSERT_FALSE(b.failed) << c.name;
    // The closing page counts here, so two pages mean at least one page of players.
    ASSERT_GE(b.pages.size(), 2u) << c.name << ": " << summary;
    ASSERT_FALSE(b.rows.empty()) << c.name;
    // Best first, each player once, pages of 20 up to the last one.
    std::set<std::uint64_t> seen;
    for (std::size_t i = 0; i < b.rows.size(); ++i) {
      EXPECT_TRUE(seen.insert(b.rows[i].playerId).second) << c.name << " row " << i;
      if (i > 0) {
        // Values arrive as text and are compared as numbers, since "9" would sort above "10" as
        // text. Equal neighbours are allowed.
        EXPECT_GE(std::atof(b.rows[i - 1].value.c_str()), std::atof(b.rows[i].value.c_str())) << c.name << " row " << i;
      }
    }
    const auto& first = b.pages.front();
    // With 45 players the pages hold 20, 20 and 5 rows, then the closing page, so b.pages.size()
    // is 4. The loop checks the first three, asks for 20 rows only of the first two, and pageCap
    // has to be 4 - 1 = 3.
    for (std::size_t p = 0; p + 1 < b.pages.size(); ++p) {
      EXPECT_EQ(b.pages[p].currentPage, static_cast<int>(p) + 1) << c.name;
      EXPECT_EQ(b.pages[p].pageCap, first.pageCap) << c.name;
      if (p + 2 < b.pages.size()) {
        EXPECT_EQ(b.pages[p].LeaderboardHistory.size(), 20u) << c.name;
      }
    }
    EXPECT_EQ(static_cast<int>(b.pages.size()) - 1, first.pageCap) << c.name << ": the page after the last says -1";
    // What the server says it applied.
    EXPECT_EQ(first.filter.metrics, std::string(GL::MetricsName(c.metric))) << c.name;
    EXPECT_EQ(first.filter.parentTagId, c.parentTag) << c.name;
    // The server reports the filter it applied: under all time the month and year sent come back
    // as -1.
    if (c.allTime == 1) {
      EXPECT_EQ(first.filter.month, -1) << c.name;
      EXPECT_EQ(first.filter.year, -1) << c.name;
    } else if (c.month != -1) {
      EXPECT_EQ(first.filter.month, c.month) << c.name;
      EXPECT_EQ(first.filter.year, c.year) << c.name;
    }
    // The own row's rank is the player's place in these pages.
    const auto& me = first.selfData;
    // Ranks count from 1 across the joined pages, so the player at index 24 has rank "25". A
    // player who is not in the rows must come back with playerId 0.
    bool found = false;
    for (std::size_t i = 0; i < b.rows.size(); ++i)
      if (b.rows[i].playerId == self) {
        found = true;
        EXPECT_EQ(me.playerId, self) << c.name;
        EXPECT_EQ(me.rank, std::to_string(i + 1)) << c.name;
        EXPECT_EQ(me.value, b.rows[i].value) << c.name;
      }
    if (!found) {
      EXPECT_EQ(me.playerId, 0u) << c.name << ": no own row off the board";
    }
    // Only the four cases without topic, month or year reach this check; a narrowed board may
    // rightly leave the player out.
    if (c.parentTag == -1 && c.month == -1 && c.year == -1) {
      EXPECT_TRUE(found) << c.name << ": the seeded player plays";
    }
  }
}

TEST_F(ServerBoardTest, BadFiltersAreRefusedWithTheServersMessage) {
  GL::PanelPosition::currentUiPos = GL::UiPos::TOP;
  struct Case {
    int month, year;
    const char* message;
  };
  const Case cases[] = {{13, 2025, "month must be 1 to 12 or -1."}, {3, 1800, "year is out of range."}};
  for (const auto& c : cases) {
    scene.h.advance(4);
    GL::GlobalLeaderboardFilterData filter;
    filter.month = c.month;
    filter.year = c.year;
    EXPECT_FALSE(Fetch(filter)) << c.message;
    EXPECT_EQ(scene.ToastText(), c.message);
    // A refused request must not move the paging on, so the next page asked for is still the
    // first.
    EXPECT_EQ(api->NextPage(MetricsType::amount), 1);
  }
}

TEST(ServerPanelTest, ThePanelShowsTheServersRanking) {
  LiveScene live(120, 100, "amara_1");
  ASSERT_TRUE(live.ok()) << live.error;
  ASSERT_TRUE(live.WaitForRows());
  auto* h = live.scene->handler;
  // The panel's own request is the first page of money won; ask the same again directly.
  auto* api = live.scene->h.engine().create_node("Api")->add_component<GlobalLeaderboardAPI>();
  live.scene->h.step();
  // A default filter on a new API component, whose page count has not moved, asks for the first
  // page without disturbing the panel's own paging.
  GL::GlobalLeaderboardFilterData filter;
  std::optional<GL::GlobalLeaderboardPOJO> page;
  api->GetGlobalLeaderboard(filter, [&](bool ok, const GL::GlobalLeaderboardPOJO* p) {
    if (ok && p) page = *p;
  });
  // A failed reply leaves page empty, so it shows up here as a wait that runs out.
  ASSERT_TRUE(live.scene->Pump([&] { return page.has_value(); }));
  // Equal sizes are asserted first because the loop indexes both lists. WaitForRows already saw a
  // non-empty list, so row 0 exists as well.
  ASSERT_EQ(h->CurrentList().size(), page->LeaderboardHistory.size());
  for (std::size_t i = 0; i < page->LeaderboardHistory.size(); ++i)
    EXPECT_EQ(h->CurrentList()[i].playerId, page->LeaderboardHistory[i].playerId) << i;
  EXPECT_EQ(h->playerRank1->playerNameTxt->text, page->LeaderboardHistory[0].name);
  if (page->selfData.playerId != 0) {
    EXPECT_EQ(h->selfDataItem->rankTxt->text, page->selfData.rank);
    EXPECT_EQ(h->selfData.rankChange, page->selfData.rankChange);
  }
  // LiveScene signed the member in globally, and this test has no fixture to clear that.
  Varnelo::Utils::UniversalConstants::SetUserIdentifier(std::nullopt);
}

}  // namespace
