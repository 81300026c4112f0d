// The page counter, the one-request rule and the failure toasts of the leaderboard query.
#include <gtest/gtest.h>

#include "global_leaderboard/gl_kit.hpp"
#include "session/universal_constants.hpp"

namespace {

using namespace gltest;
using GL::GlobalLeaderboardAPI;
using GL::MetricsType;

// Connects a real GlobalLeaderboardAPI to a FakeBoard that records each requested address. The
// filter is a member, so what one Ask sets, or the API writes into it, is still there for the next
// request of the same test.
class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SignInOffline();
    api = scene.h.engine().create_node("Api")->add_component<GlobalLeaderboardAPI>();
    // The fake fetch goes in before the first step, so no frame runs without it.
    api->SetFetch(board.Fetch());
    scene.h.step();
  }
  void TearDown() override {
    // The panel position and the user identifier are global state; without this reset the next
    // test would inherit them.
    GL::PanelPosition::currentUiPos = GL::UiPos::BOTTOM;
    Varnelo::Utils::UniversalConstants::SetUserIdentifier(std::nullopt);
  }
  // Sends one request and runs a frame; the answer's success, or none when it never came.
  std::optional<bool> Ask(MetricsType metric) {
    filter.metrics = metric;
    std::optional<bool> result;
    api->GetGlobalLeaderboard(filter, [&](bool ok, const GL::GlobalLeaderboardPOJO*) { result = ok; });
    // The answer is delivered while frames run, not inside the call, so the scene is stepped
    // before the result is read.
    scene.h.step();
    scene.h.step();
    return result;
  }
  // Reads the page from the last recorded address, so at least one request must have gone out.
  int LastPage() const { return ParseQuery(board.urls().back()).Int("page"); }

  Scene scene;
  FakeBoard board{100};
  GlobalLeaderboardAPI* api = nullptr;
  GL::GlobalLeaderboardFilterData filter;
};

// Two score requests ask for pages 1 and 2, and streak still starts at 1. After the clear, score
// asks for 1 and not 3.
TEST_F(ApiTest, EachMetricCountsItsOwnPagesUntilCleared) {
  EXPECT_EQ(Ask(MetricsType::score), true);
  EXPECT_EQ(LastPage(), 1);
  EXPECT_EQ(Ask(MetricsType::score), true);
  EXPECT_EQ(LastPage(), 2);
  EXPECT_EQ(Ask(MetricsType::streak), true);
  EXPECT_EQ(LastPage(), 1);
  api->ClearPagesCount();
  EXPECT_EQ(Ask(MetricsType::score), true);
  EXPECT_EQ(LastPage(), 1);
  EXPECT_EQ(ParseQuery(board.urls().back()).Str("type"), "score");
}

// Filter fields left unset travel as -1 and are not omitted. The whole address is compared, so the
// order of the parameters matters too.
TEST_F(ApiTest, AddressIsTheReaderBaseAndThePath) {
  Ask(MetricsType::amount);
  ASSERT_EQ(board.urls().size(), 1u);
  EXPECT_EQ(board.urls()[0],
            "http://127.0.0.1:9/api/leaderboard?pid=-1&scid=-1&cid=-1&type=amount&page=1&month=-1&year=-1&lang=en"
            "&global=-1&allTime=-1");
}

// The request changes the caller's own filter: with a parent tag set, subCategoryId is written
// back as -1 and not just left out of the query.
TEST_F(ApiTest, AParentTagReplacesTheSubCategory) {
  filter.parentTagId = 105;
  filter.subCategoryId = 21;
  Ask(MetricsType::amount);
  const Query q = ParseQuery(board.urls().back());
  EXPECT_EQ(q.Int("pid"), 105);
  EXPECT_EQ(q.Int("scid"), -1);
  EXPECT_EQ(filter.subCategoryId, -1);
}

// Only a successful answer moves the counter. Two successes make page 3 the next one, and it stays
// 3 through a missing answer and a refusal. NextPage reads the number without using it up, so the
// request after it still asks for 3.
TEST_F(ApiTest, AFailedPageIsAskedForAgain) {
  Ask(MetricsType::score);
  Ask(MetricsType::score);
  board.FailNext(true);
  EXPECT_EQ(Ask(MetricsType::score), false);
  EXPECT_EQ(LastPage(), 3);
  board.FailNext(false, true, "Try later");
  EXPECT_EQ(Ask(MetricsType::score), false);
  EXPECT_EQ(LastPage(), 3);
  EXPECT_EQ(api->NextPage(MetricsType::score), 3);
  EXPECT_EQ(Ask(MetricsType::score), true);
  EXPECT_EQ(LastPage(), 3);
}

// While the held request is open, a second call returns false, sends nothing, and its callback is
// never run, not even after the first one finishes.
TEST_F(ApiTest, OneRequestAtATime) {
  board.Hold(true);
  int first = 0, second = 0;
  EXPECT_TRUE(api->GetGlobalLeaderboard(filter, [&](bool, const GL::GlobalLeaderboardPOJO*) { ++first; }));
  EXPECT_FALSE(api->GetGlobalLeaderboard(filter, [&](bool, const GL::GlobalLeaderboardPOJO*) { ++second; }));
  scene.h.advance(0.5);
  EXPECT_EQ(board.urls().size(), 1u);
  board.ReleaseHeld();
  scene.h.advance(0.1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(api->IsApiCallInProgress());
}

// A toast needs the expanded panel, and then either no answer at all, which gives the general
// text, or a refusal marked for display, which gives the server's own message. The callback
// reports failure in all four cases, whether or not a toast appears.
TEST_F(ApiTest, FailuresToastOnlyWhileExpanded) {
  struct Case {
    const char* name;
    bool noEnvelope, display, expanded;
    std::string want;
  };
  const Case cases[] = {
      {"no answer, expanded", true, false, true, "Something went wrong. (KRT-014)"},
      {"no answer, collapsed", true, false, false, ""},
      {"refused with display", false, true, true, "Leaderboard is resting"},
      {"refused without display", false, false, true, ""},
  };
  for (const auto& c : cases) {
    GL::PanelPosition::currentUiPos = c.expanded ? GL::UiPos::TOP : GL::UiPos::BOTTOM;
    scene.h.advance(4);  // the previous toast has gone
    board.FailNext(c.noEnvelope, c.display, "Leaderboard is resting");
    EXPECT_EQ(Ask(MetricsType::amount), false) << c.name;
    EXPECT_EQ(scene.ToastText(), c.want) << c.name;
  }
}

// Uses a second component created after the identifier is cleared, as the fixture's own was
// created while signed in. The callback must still run with false: an empty result would mean that
// the caller was never told.
TEST_F(ApiTest, WithoutATokenNothingIsSent) {
  Varnelo::Utils::UniversalConstants::SetUserIdentifier(std::nullopt);
  auto* fresh = scene.h.engine().create_node("Api2")->add_component<GlobalLeaderboardAPI>();
  fresh->SetFetch(board.Fetch());
  scene.h.step();
  std::optional<bool> result;
  fresh->GetGlobalLeaderboard(filter, [&](bool ok, const GL::GlobalLeaderboardPOJO*) { result = ok; });
  scene.h.advance(0.2);
  EXPECT_EQ(result, false);
  EXPECT_TRUE(board.urls().empty());
}

}  // namespace
