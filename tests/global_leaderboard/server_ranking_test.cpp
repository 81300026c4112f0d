// The reference server's ranking on a hand-made store: order, ties, pages, filters, the own
// row's rank and rank change.
#include <gtest/gtest.h>

#include "server/store.hpp"
#include "support/server_process.hpp"

namespace {

using namespace varnelo::server;

// Checks the store's ranking in-process, with no server started, on games small enough to work out
// by hand. SetUp opens a store in a temporary folder and creates four members, and the tests name
// them by their index in `ids`: 0 ann, 1 bob, 2 cid, 3 dee. Game records one finished game, board
// ranks the totals for a query and a viewer, and Order reduces a page to member ids for
// comparison.
class RankingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(store.open(folder.path().string()), "");
    for (const char* name : {"ann", "bob", "cid", "dee"})
      ids.push_back(store.create_member(name, "FREE", false, false, false, "GB", 0, 1).id);
  }
  // One game at `at` ms: (member index, score, prize, parent tag).
  void Game(std::int64_t at, std::vector<std::tuple<int, int, double, int>> results) {
    GameRecord g;
    g.lobby_id = "g" + std::to_string(++games);
    g.start_ms = at - 1000;
    g.end_ms = at;
    // Places in the game follow the order of the list passed in, not the scores.
    int rank = 0;
    for (auto [who, score, prize, tag] : results) {
      ResultRow r;
      r.member_id = ids[static_cast<std::size_t>(who)];
      r.name = "x";
      r.rank = ++rank;
      r.score = score;
      r.rounds = 1;
      r.streak = score / 10;
      r.prize = prize;
      r.parent_tag = tag;
      // Integer division groups tags into sub-categories: 101 and 102 both give 10.
      r.sub_category = tag / 10;
      r.category = 1;
      g.results.push_back(r);
    }
    store.record_game(g);
  }
  std::vector<std::uint64_t> Order(const BoardPage& page) {
    std::vector<std::uint64_t> out;
    for (const auto& r : page.rows) out.push_back(r.member_id);
    return out;
  }

  test_support::TempFolder folder{"varnelo-ranking"};
  Store store;
  std::vector<std::uint64_t> ids;
  int games = 0;
};

TEST_F(RankingTest, OrderTiesAndTheOwnRow) {
  Game(1000, {{0, 50, 10, 101}, {1, 80, 20, 102}});
  Game(2000, {{2, 80, 5, 101}, {3, 10, 0, 101}});
  BoardQuery q;
  q.metric = "score";
  BoardPage page = store.board(q, ids[2]);
  // bob and cid both have 80: bob got there first.
  EXPECT_EQ(Order(page), (std::vector<std::uint64_t>{ids[1], ids[2], ids[0], ids[3]}));
  EXPECT_EQ(page.total_rows, 4);
  ASSERT_TRUE(page.self);
  EXPECT_EQ(page.self->rank, 2) << "a tie still gives each player their own place";
  EXPECT_EQ(page.rows[1].rank, 2);
  q.metric = "amount";
  // By prize the order changes: bob 20, ann 10, cid 5, dee 0. A player who won nothing is still
  // listed.
  EXPECT_EQ(Order(store.board(q, 0)), (std::vector<std::uint64_t>{ids[1], ids[0], ids[2], ids[3]}));
  // Viewer id 0 stands for nobody, so the page has no own row.
  EXPECT_FALSE(store.board(q, 0).self);
}

TEST_F(RankingTest, PagesAndFilters) {
  Game(1000, {{0, 50, 10, 101}, {1, 80, 20, 102}});
  Game(5000, {{2, 90, 5, 101}, {3, 10, 0, 101}});
  BoardQuery q;
  q.metric = "score";
  // Four players in pages of three leave only dee on page 2. Her rank is 4, counted over the whole
  // board and not from the top of the page; page 3 is empty, not an error.
  q.page_size = 3;
  q.page = 2;
  BoardPage page = store.board(q, 0);
  EXPECT_EQ(Order(page), (std::vector<std::uint64_t>{ids[3]}));
  EXPECT_EQ(page.rows[0].rank, 4);
  q.page = 3;
  EXPECT_TRUE(store.board(q, 0).rows.empty());
  BoardQuery tag;
  tag.metric = "score";
  tag.parent_tag = 101;
  // bob's only game was under tag 102, so he drops out and leaves cid 90, ann 50, dee 10.
  EXPECT_EQ(Order(store.board(tag, 0)), (std::vector<std::uint64_t>{ids[2], ids[0], ids[3]}));
  BoardQuery sub;
  sub.metric = "score";
  sub.sub_category = 10;
  EXPECT_EQ(store.board(sub, 0).total_rows, 4) << "tags 101 and 102 are both in sub-category 10";
  BoardQuery period;
  period.metric = "score";
  // Only the game that ended at 5000 falls inside 2000 to 6000, so ann and bob are absent.
  period.from_ms = 2000;
  period.to_ms = 6000;
  EXPECT_EQ(Order(store.board(period, 0)), (std::vector<std::uint64_t>{ids[2], ids[3]}));
  // Deleting a member also takes their past results off the board, and dee moves up.
  store.delete_member(ids[2]);
  EXPECT_EQ(Order(store.board(period, 0)), (std::vector<std::uint64_t>{ids[3]}));
}

// The change is the player's place without their own latest game minus their place now, so a
// positive number is a climb. It is worked out per viewer, not from one common earlier board.
TEST_F(RankingTest, RankChangeAgainstTheBoardWithoutTheLatestGame) {
  Game(1000, {{0, 100, 0, 101}, {1, 80, 0, 101}, {2, 60, 0, 101}});
  BoardQuery q;
  q.metric = "score";
  EXPECT_EQ(store.board(q, ids[2]).self->rank_change, 0) << "a first game is no change";
  Game(2000, {{2, 50, 0, 101}});  // cid: 60 -> 110, third -> first
  BoardPage page = store.board(q, ids[2]);
  ASSERT_TRUE(page.self);
  EXPECT_EQ(page.self->rank, 1);
  EXPECT_EQ(page.self->rank_change, 2);
  Game(3000, {{1, 40, 0, 101}});  // bob: 80 -> 120, passes cid
  // Without his latest game bob has 80, behind cid's 110 and ann's 100. With it he has 120, so
  // third to first gives 2.
  EXPECT_EQ(store.board(q, ids[1]).self->rank_change, 2);
  EXPECT_EQ(store.board(q, ids[2]).self->rank, 2);
  // Without cid's latest game cid would be third behind bob and ann: that game still won a place.
  EXPECT_EQ(store.board(q, ids[2]).self->rank_change, 1);
}

}  // namespace
