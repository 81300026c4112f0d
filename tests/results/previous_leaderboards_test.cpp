// The previous games list built from a history event: per game a header, the ranked rows, the
// player's own row when not among them (and only with rounds played), and a footer with the
// minutes since the game; trophies and badge colours by rank; initials; the drag that opens.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/headless.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "localization/localization_system.hpp"
#include "results/number_format.hpp"
#include "results/picture_shapes.hpp"
#include "results/previous_leaderboards.hpp"
#include "session/preferences.hpp"
#include "session/server_time_keeper.hpp"
#include "support/server_process.hpp"

namespace {

using namespace Varnelo::BattleRoyal;
using Varnelo::Network::HistoricLeaderboard;
using Varnelo::Network::LeaderboardDataAlt;
using Varnelo::Network::LeaderboardHistoryEvent;

// The server time given to the fixture's clock, in milliseconds. Game times are written as offsets
// from it, so "minutes ago" does not depend on the real date.
constexpr std::int64_t kNow = 1'700'000'000'000;

// Derives name and score from the arguments, so expected texts can be worked out: id "9" gives
// "player9", and rank 2 gives 1200 * 2 = 2400, shown as "2,400". The default prize of 0 stands for
// no prize.
LeaderboardDataAlt Entry(const std::string& id, int rank, int rounds, float prize = 0) {
  LeaderboardDataAlt e;
  e.playerId = id;
  e.rank = rank;
  e.uName = "player" + id;
  e.score = 1200 * rank;
  e.roundsCompleted = rounds;
  e.prize = prize;
  return e;
}

class PreviousLeaderboardsTest : public ::testing::Test {
 protected:
  PreviousLeaderboardsTest() {
    // Points the preferences at the temporary folder before the components are created, so the
    // test neither reads nor changes the settings of the person running it.
    Varnelo::Utils::Preferences::UseFolder(folder.path());
    h.engine().create_node("Localization")->add_component<Varnelo::Localization::LocalizationSystem>();
    auto* keeper = h.engine().create_node("Clock")->add_component<Varnelo::Utils::ServerTimeKeeper>();
    h.step();
    h.step();
    // The clock is set before a test can call UpdateData, because the age in a footer is measured
    // against it.
    keeper->UpdateServerTime(kNow);
    list = h.engine().create_node("List")->add_component<PreviousLeaderboards>();
    // The list is its own parent, so headers, rows and footers become its direct children and
    // At(i) reads them in display order.
    list->parent = &list->node();
    list->_gameIdPrefab = [](engine::Node* p) { return p->add_child("Header")->add_component<engine::Text>(); };
    // Builds only the parts the tests look at. A field added to LeaderboardItem that UpdateData
    // needs unconditionally has to be given a node here too.
    list->leaderboardItemPrefab = [](engine::Node* p) {
      engine::Node* row = p->add_child("Row");
      auto* item = row->add_component<LeaderboardItem>();
      item->txt_rank = row->add_child("Rank")->add_component<engine::Text>();
      item->txt_Name = row->add_child("Name")->add_component<engine::Text>();
      item->txt_Score = row->add_child("Score")->add_component<engine::Text>();
      item->_img_trophy = row->add_child("Trophy")->add_component<engine::Text>();
      item->_img_prizeBadge = row->add_child("Badge")->add_component<engine::Image>();
      item->_txt_prize = row->add_child("Prize")->add_component<engine::Text>();
      item->_avatarDafaultText = row->add_child("Initials")->add_component<engine::Text>();
      item->_roundTextDefault = row->add_child("RoundsDefault");
      return item;
    };
    // The order of the children matters: index 1 is the text with the minutes and index 2 the
    // alternative for an unknown time, which starts hidden. The test reaches them by these
    // indexes.
    list->_timePassedPrefab = [](engine::Node* p) {
      engine::Node* footer = p->add_child("Footer");
      footer->add_child("Icon");
      footer->add_child("MinutesAgo")->add_component<engine::Text>();
      footer->add_child("Unknown")->set_active(false);
      return footer;
    };
    // One trophy but two badge colours, so rank 1 and rank 2 take different paths: rank 1 has a
    // trophy, and rank 2 falls back to its number.
    list->_trophies = {engine::Color::hex(0xFFC94A)};
    list->_badgeColors = {engine::Color::hex(0xFFC94A), engine::Color::hex(0xC9D2E3)};
  }
  ~PreviousLeaderboardsTest() override { Varnelo::Utils::Preferences::Reset(); }

  // Throws for a missing child, so a list that came out too short fails the test with the index in
  // the message and does not dereference null. Sub and Get follow the same rule.
  engine::Node* At(std::size_t i) {
    engine::Node* n = list->node().child(i);
    if (!n) throw std::out_of_range("the list has no child " + std::to_string(i));
    return n;
  }
  static engine::Node* Sub(engine::Node* n, std::size_t i) {
    engine::Node* c = n->child(i);
    if (!c) throw std::out_of_range("no such child");
    return c;
  }
  template <class T>
  static T* Get(engine::Node* n) {
    T* c = n->get_component<T>();
    if (!c) throw std::out_of_range("no such component");
    return c;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list->node().child_count(); ++i) out.push_back(At(i)->name());
    return out;
  }
  LeaderboardItem* Row(std::size_t i) { return Get<LeaderboardItem>(At(i)); }

  // Declared before the engine and therefore destroyed after it, so the folder still exists while
  // the components are torn down.
  test_support::TempFolder folder{"varnelo-results"};
  engine::Headless h;
  PreviousLeaderboards* list = nullptr;
};

TEST_F(PreviousLeaderboardsTest, EachGameHasHeaderRowsOwnRowAndFooterInOrder) {
  LeaderboardHistoryEvent event;
  HistoricLeaderboard first;
  first.gameNo = 1024;
  // 3 minutes and 5 seconds before kNow, expected to read "3 min ago".
  first.time = kNow - 3 * 60'000 - 5'000;
  first.leaderboard = {Entry("1", 1, 5, 50), Entry("2", 2, 4, 20)};
  first.selfData = Entry("9", 7, 2);  // played, not listed: gets an own row
  HistoricLeaderboard second;
  second.gameNo = 1025;
  // A time of 0 marks the game's time as unknown; the footer at index 8 then swaps its minutes
  // text for the alternative.
  second.time = 0;
  second.leaderboard = {Entry("9", 1, 3), Entry("3", 2, 0)};
  second.selfData = Entry("9", 1, 3);  // listed already: no extra row
  HistoricLeaderboard third;
  third.gameNo = 7;
  third.time = kNow;
  third.leaderboard = {Entry("4", 1, 2)};
  third.selfData = Entry("9", 5, 0);  // no rounds played: no own row
  event.history = {first, second, third};
  list->UpdateData(event);

  // Twelve children in all: the first game takes 0 to 4, with the own row at 3, the second 5 to 8,
  // and the third 9 to 11. The indexes used below rely on this layout.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Header", "Row", "Row", "Row", "Footer", "Header", "Row", "Row", "Footer",
                                               "Header", "Row", "Footer"}));
  EXPECT_EQ(Get<engine::Text>(At(0))->text, "Game #1,024");
  EXPECT_EQ(Row(3)->txt_Name->text, "player9");
  EXPECT_EQ(Get<engine::Text>(Sub(At(4), 1))->text, "3 min ago");
  EXPECT_FALSE(Sub(At(8), 1)->active_self()) << "an unknown time shows the alternative";
  EXPECT_TRUE(Sub(At(8), 2)->active_self());
  EXPECT_EQ(list->GamesShown(), 3);

  // Rank 1 with one trophy shows it; rank 2 beyond the list shows the number.
  EXPECT_TRUE(Row(1)->_img_trophy->node().active_self());
  EXPECT_FALSE(Row(1)->txt_rank->node().active_self());
  EXPECT_FALSE(Row(2)->_img_trophy->node().active_self());
  EXPECT_TRUE(Row(2)->txt_rank->node().active_self());
  EXPECT_EQ(Row(2)->txt_rank->text, "2");
  EXPECT_EQ(Row(2)->txt_Score->text, "2,400");
  EXPECT_EQ(Row(2)->_txt_prize->text, "$20");
  EXPECT_TRUE(Row(2)->_img_prizeBadge->node().active_self());
  EXPECT_FALSE(Row(3)->_img_prizeBadge->node().active_self()) << "no prize, no badge";
  EXPECT_TRUE(Row(7)->_roundTextDefault->active_self()) << "no rounds: the placeholders show";

  list->UpdateData({});
  // The children are checked after one more frame, so the list does not have to be empty the
  // moment UpdateData returns.
  h.step();
  EXPECT_TRUE(Names().empty()) << "an empty history empties the list";
}

TEST(LeaderboardItemRules, InitialsAndNumbers) {
  EXPECT_EQ(LeaderboardItem::Initials("a"), "A");
  EXPECT_EQ(LeaderboardItem::Initials("ab"), "AB");
  EXPECT_EQ(LeaderboardItem::Initials("maxine"), "MA");
  // "é" takes two bytes in UTF-8, so a cut after two bytes would lose the "a". The expected value
  // also shows that "é" keeps its case while the plain letter is raised.
  EXPECT_EQ(LeaderboardItem::Initials("éa"), "éA") << "a character is a code point, not a byte";
  EXPECT_EQ(LeaderboardItem::Initials(""), "");
  EXPECT_EQ(ThousandsSeparated(1024), "1,024");
  EXPECT_EQ(ThousandsSeparated(-1234567), "-1,234,567");
  EXPECT_EQ(ThousandsSeparated(999), "999");
  EXPECT_EQ(ShortestDecimal(12.5f), "12.5");
  EXPECT_EQ(ShortestDecimal(100.f), "100");
  // 0.1f is not exactly a tenth; widened to double it is about 0.10000000149. The shortest text
  // that reads back as the same float is "0.1".
  EXPECT_EQ(ShortestDecimal(0.1f), "0.1");
}

TEST(LeaderboardItemRules, InitialsColourNeverTakesTheLastOne) {
  engine::Headless h;
  auto* item = h.engine().create_node("Row")->add_component<LeaderboardItem>();
  item->_avatarDefaultImage = item->node().add_child("Avatar")->add_component<engine::Image>();
  const engine::Color a = engine::Color::hex(0x111111), b = engine::Color::hex(0x222222), last = engine::Color::hex(0x333333);
  item->_avatarDefaultcolors = {a, b, last};
  for (std::size_t pick = 0; pick < 6; ++pick) {
    // Replaces chance with pick % n. If the code drew from all three colours, picks 2 and 5 would
    // land on index 2, the last one; drawing from the first two gives only 0 and 1.
    item->random = [pick](std::size_t n) { return pick % n; };
    item->SetAvatarDefault("x");
    EXPECT_NE(item->_avatarDefaultImage->color, last);
  }
  item->_avatarDefaultcolors = {last};
  // Leaving out the last of one colour would leave an empty range, and the function kept from the
  // loop would then compute 5 % 0. This case therefore has to be handled apart from the general
  // one.
  item->SetAvatarDefault("x");
  EXPECT_EQ(item->_avatarDefaultImage->color, last) << "with one colour, that one";
}

TEST(LeaderboardDrag, OnlyAnUpwardDragOpensTheResults) {
  EXPECT_EQ(PreviousLeaderboards::GetDragDirection({0, 10}), DraggedDirection::UP);
  EXPECT_EQ(PreviousLeaderboards::GetDragDirection({0, -10}), DraggedDirection::DOWN);
  // The larger distance decides the axis: 10 sideways beats 9 upwards, so this counts as RIGHT.
  // Positive y is up.
  EXPECT_EQ(PreviousLeaderboards::GetDragDirection({10, 9}), DraggedDirection::RIGHT);
  EXPECT_EQ(PreviousLeaderboards::GetDragDirection({-10, 9}), DraggedDirection::LEFT);
  // No movement at all comes out as DOWN, a direction that does not open the results.
  EXPECT_EQ(PreviousLeaderboards::GetDragDirection({0, 0}), DraggedDirection::DOWN);

  engine::Headless h;
  auto* list = h.engine().create_node("List")->add_component<PreviousLeaderboards>();
  int opened = 0;
  list->Init([&] { ++opened; });
  auto drag = [&](engine::Vec2 to) {
    engine::PointerEvent e;
    e.press_position = {0, 0};
    // Starts the drag half way along. Press, middle and end lie on one straight line, so the
    // direction is the same whichever of these points it is measured from.
    e.position = {to.x / 2, to.y / 2};
    list->on_begin_drag(e);
    e.position = to;
    list->on_drag(e);
    list->on_end_drag(e);
  };
  drag({200, 40});
  EXPECT_EQ(opened, 0) << "a mostly horizontal drag";
  drag({0, -200});
  EXPECT_EQ(opened, 0);
  // 200 up against 20 sideways is UP, so a slightly slanted drag still opens. The count of 1 also
  // shows that one drag calls the callback once.
  drag({20, 200});
  EXPECT_EQ(opened, 1);
}

// Open, the results panel's top stands the same gap under the top of the screen (less a notch) on
// any screen height, where a fixed place would leave a taller phone an empty band above it.
TEST(LeaderboardPanel, OpensToTheSameGapUnderTheTopOnEveryScreenHeight) {
  struct Case {
    float height;
    engine::SafeInsets insets;
  };
  const Case cases[] = {{1920, {}}, {2340, {110, 60, 0, 0}}, {2400, {}}};
  for (const Case& c : cases) {
    engine::Headless h;
    h.engine().set_canvas_size({1080, c.height});
    h.engine().set_safe_insets(c.insets);
    engine::Node* screen = h.engine().create_node("Results");
    screen->stretch();
    screen->set_follows_safe_area(true);
    engine::Node* panel = screen->add_child("Panel");
    // The anchor is deliberately not at the centre or the top, so the open position must be
    // calculated from the panel's real top edge and not from its anchored offset alone.
    panel->set_anchors({0.5f, 0.6f}, {0.5f, 0.6f});
    panel->set_size_delta({1080, 1920});
    panel->set_anchored_position({0, -1642});
    auto* sizer = screen->add_component<LeaderboardScreen>();
    sizer->_resultsPanel = panel;
    sizer->_openTopGap = 500;
    sizer->_smallSize = -1642;
    h.step();
    sizer->Expand();
    // Lets the opening movement finish before the panel is measured.
    h.advance(0.6);
    const engine::Rect r = panel->rect();
    // The top edge is taken from the panel's own rectangle into world coordinates, where 0 is the
    // middle of the screen. With a height of 1920 and no insets it should be at 960 - 500 = 460,
    // and with 2400 at 1200 - 500 = 700.
    const float top = panel->local_to_world().apply({0, r.min.y + r.size.y}).y;
    EXPECT_NEAR(top, c.height / 2 - c.insets.top - 500, 0.5) << c.height;
    sizer->Shrink();
    h.advance(0.6);
    EXPECT_FLOAT_EQ(panel->anchored_position().y, -1642) << "back at rest, " << c.height;
  }
}

TEST(PictureShapes, RoundedCopyClearsTheCornersOnly) {
  // 10 x 10 pixels of 4 bytes each make 400 bytes, all 255: opaque white.
  auto square = engine::Texture::from_rgba(10, 10, std::vector<std::uint8_t>(400, 255));
  auto round = RoundedCopy(square, 0.5f);
  EXPECT_EQ(round->rgba[3], 0) << "corner";
  // Every fourth byte is alpha. Index 3 belongs to the corner pixel (0, 0), and (5 * 10 + 5) * 4 +
  // 3 = 223 to pixel (5, 5).
  EXPECT_EQ(round->rgba[(5 * 10 + 5) * 4 + 3], 255) << "centre";
  EXPECT_EQ(square->rgba[3], 255) << "the source is untouched";
  EXPECT_EQ(RoundedCopy(nullptr, 0.5f), nullptr);
}

}  // namespace
