// The lobby's timed and shown rules on the manual clock, without a server: the countdown's
// ticks, unsafe window and expiry; the lobby card's count, join button and prizes; the wait
// screen's and wallet's texts; the avatar row sliding players in and out.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "engine/headless.hpp"
#include "engine/layout/layout.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/text_metrics.hpp"
#include "lobby/joined_players.hpp"
#include "lobby/layout_types.hpp"
#include "lobby/lobby_countdown.hpp"
#include "lobby/lobby_handler.hpp"
#include "lobby/lobby_screen.hpp"
#include "lobby/lobby_wait_screen.hpp"
#include "lobby/rules_wallet_screens.hpp"
#include "localization/localization_system.hpp"
#include "session/game_events.hpp"
#include "session/preferences.hpp"
#include "support/server_process.hpp"
#include "session/game_status_so.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"

namespace {

using namespace Varnelo::BattleRoyal;
using namespace Varnelo::Utils;
using std::chrono::milliseconds;

// Server time in milliseconds that the countdown tests begin at. Start times are written as
// offsets from it, so kNow + 3400 is a lobby starting in 3.4 s.
constexpr std::int64_t kNow = 1'700'000'000'000;

// Puts the event hub, the server clock and the countdown in one engine and records what the
// countdown sends out through the hub. IsSafeToJoinLobby and AbsoluteTimeRemainingSeconds are
// static and outlive each test, so a test must not count on the value they begin with.
class CountdownTest : public ::testing::Test {
 protected:
  // The listeners are added before a test can call StartCount, because the first tick is sent
  // inside that call and would otherwise be missed.
  CountdownTest() {
    hub = h.engine().create_node("Hub")->add_component<GameEvents>();
    keeper = h.engine().create_node("Clock")->add_component<ServerTimeKeeper>();
    countdown = h.engine().create_node("Countdown")->add_component<LobbyCountdown>();
    ticks = hub->OnLobbyCountdown.Add([this](GameEvents::TimeSpan t) { seen.push_back(t); });
    expiry = hub->OnLobbyExpired.Add([this] { ++expired; });
    h.step();
    keeper->UpdateServerTime(kNow);
  }
  // Declared first and so destroyed last: the raw pointers below point to components on its nodes,
  // and the subscriptions are gone before it is.
  engine::Headless h;
  GameEvents* hub = nullptr;
  ServerTimeKeeper* keeper = nullptr;
  LobbyCountdown* countdown = nullptr;
  // The time left that each tick carried, in the order the ticks came.
  std::vector<milliseconds> seen;
  int expired = 0;
  // Held as members for the whole test; their handlers capture this and write to seen and expired.
  Subscription ticks, expiry;
};

TEST_F(CountdownTest, TicksOnceASecondAndExpiresOneTickAfterTheLastSecond) {
  // Set to the opposite of what is expected, so the check after StartCount proves that the call
  // itself changed it.
  LobbyCountdown::IsSafeToJoinLobby = true;
  countdown->StartCount(kNow + 3400);
  ASSERT_EQ(seen.size(), 1u) << "the first tick comes at once";
  EXPECT_FALSE(LobbyCountdown::IsSafeToJoinLobby) << "3.4 s is inside the last 5 s";
  // Four seconds cover the whole run: ticks at about 0, 0.4, 1.4 and 2.4 s, then the expiry at
  // about 3.4 s, when the start time is reached.
  for (int i = 0; i < 4; ++i) h.advance(1.0, 0.05);
  ASSERT_EQ(seen.size(), 4u);
  // After the first, each tick comes as the shown second runs out: 3.4, then just under 3, 2, 1 s.
  const double expectNear[4] = {3400, 3000, 2000, 1000};
  // Integer division cuts the fraction, so a tick must come just after its second has run out:
  // 2,960 ms gives 2, as wanted, while 3,040 ms would pass the near check but give 3.
  const int expectWhole[4] = {3, 2, 1, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(static_cast<double>(seen[i].count()), expectNear[i], 60) << i;
    EXPECT_EQ(seen[i].count() / 1000, expectWhole[i]);
  }
  EXPECT_EQ(LobbyCountdown::AbsoluteTimeRemainingSeconds, 0);
  EXPECT_EQ(expired, 1) << "the tick after the last second's report";
  EXPECT_FALSE(countdown->IsRunning());
  // Three more seconds show that a stopped countdown neither ticks nor expires a second time.
  h.advance(3);
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(expired, 1);
}

// StartCount on a running countdown is ignored. After 2.5 s the latest tick is the one at 2 s,
// with just under 6 s left; had the second start been taken, it would be near 58 s. The tick at 3
// s, with just under 5 s left, is the one that turns joining off.
TEST_F(CountdownTest, ASecondStartWhileCountingKeepsTheFirstTimeAndJoiningIsSafeUntilTheLastFiveSeconds) {
  countdown->StartCount(kNow + 8000);
  EXPECT_TRUE(LobbyCountdown::IsSafeToJoinLobby);
  countdown->StartCount(kNow + 60000);
  h.advance(2.5, 0.05);
  EXPECT_NEAR(static_cast<double>(seen.back().count()), 6000, 60) << "still the first start time";
  EXPECT_TRUE(LobbyCountdown::IsSafeToJoinLobby);
  h.advance(1.0, 0.05);
  EXPECT_FALSE(LobbyCountdown::IsSafeToJoinLobby) << "5 s left";
}

// A start time already passed is held at zero instead of being reported as -10,000 ms. The expiry
// is not sent from inside StartCount but about a second later, so listeners get the zero tick
// first.
TEST_F(CountdownTest, AStartInThePastReportsZeroAndExpiresAtTheNextTick) {
  countdown->StartCount(kNow - 10000);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].count(), 0);
  EXPECT_FALSE(LobbyCountdown::IsSafeToJoinLobby);
  EXPECT_EQ(expired, 0);
  h.advance(1.05, 0.05);
  EXPECT_EQ(expired, 1);
  // Unlike a running countdown, an expired one accepts a new start time.
  countdown->StartCount(kNow + 30000);
  EXPECT_TRUE(countdown->IsRunning()) << "a new lobby starts a new countdown";
}

// The wait screen comes in between two ticks (a tick may be most of a second away): it shows the
// time left at once, and after the countdown has ended it shows no time from the old lobby.
TEST_F(CountdownTest, TheWaitScreenShowsTheTimeLeftAsItComesInNotAtTheNextTick) {
  // With 9.4 s left the second tick is due after about 0.4 s. Stopping at 0.2 s lands between the
  // two, so the text can only come from the screen being switched on.
  countdown->StartCount(kNow + 9400);
  h.advance(0.2, 0.05);
  ASSERT_EQ(seen.size(), 1u) << "no tick since the first";
  engine::Node* screen = h.engine().create_node("Wait");
  // Kept inactive until its text is wired up, since the text is filled in at the moment the screen
  // becomes active.
  screen->set_active(false);
  auto* wait = screen->add_component<LobbyWaitScreen>();
  wait->txt_Countdown = screen->add_child("Countdown")->add_component<engine::Text>();
  screen->set_active(true);
  EXPECT_EQ(wait->txt_Countdown->text, "0:9");

  // Now 1.2 s have passed and the last tick came at about 0.4 s with just under 9 s left, which
  // shows as 8.
  h.advance(1.0, 0.05);
  EXPECT_EQ(wait->txt_Countdown->text, "0:8") << "the ticks go on updating it";
  screen->set_active(false);
  // Runs until the countdown ends, but for ten rounds at most, so one that never stops fails the
  // assertion below instead of hanging the test.
  for (int i = 0; i < 10 && countdown->IsRunning(); ++i) h.advance(1.0, 0.05);
  ASSERT_FALSE(countdown->IsRunning());
  screen->set_active(true);
  EXPECT_EQ(wait->txt_Countdown->text, "");
}

// The lobby card is hidden while another screen is in front and misses the ticks meanwhile; shown
// again between two ticks, it has the time left at once.
TEST_F(CountdownTest, TheLobbyCardShowsTheTimeLeftWhenItShowsAgainNotAtTheNextTick) {
  countdown->StartCount(kNow + 9400);
  engine::Node* card = h.engine().create_node("Card");
  card->set_active(false);
  auto* item = card->add_component<LobbyItem>();
  item->txt_Countdown = card->add_child("Countdown")->add_component<engine::Text>();
  card->set_active(true);
  EXPECT_EQ(item->txt_Countdown->text, "00:09");

  card->set_active(false);
  // The tick at about 0.4 s falls in this gap and the next is not due until about 1.4 s. A card
  // that only listened to ticks would come back still showing 00:09.
  h.advance(1.2, 0.05);
  ASSERT_EQ(seen.size(), 2u) << "a tick came while the card was hidden";
  card->set_active(true);
  EXPECT_EQ(item->txt_Countdown->text, "00:08") << "8.2 s left, shown before the next tick";
  h.advance(1.0, 0.05);
  EXPECT_EQ(item->txt_Countdown->text, "00:07") << "the ticks go on updating it";

  card->set_active(false);
  for (int i = 0; i < 10 && countdown->IsRunning(); ++i) h.advance(1.0, 0.05);
  ASSERT_FALSE(countdown->IsRunning());
  card->set_active(true);
  EXPECT_EQ(item->txt_Countdown->text, "") << "no time from a lobby whose countdown has ended";
}

// The built-in English table, as the lobby scene has it.
struct Texts {
  // The temporary folder is a member, so it exists before this body runs, and preferences are
  // pointed at it before the localization component is created.
  explicit Texts(engine::Headless& h) {
    Preferences::UseFolder(folder.path());
    h.engine().create_node("Localization")->add_component<Varnelo::Localization::LocalizationSystem>();
    h.step();
    h.step();
  }
  // A destructor's body runs before its members are destroyed, so Preferences lets go of the
  // folder while the folder still exists.
  ~Texts() { Preferences::Reset(); }
  test_support::TempFolder folder{"varnelo-lobby-texts"};
};

TEST(LobbyTexts, CountdownsWalletAndCounts) {
  // 245,900 ms is 4 minutes and 5.9 seconds; the fraction is dropped, not rounded up to 6. The
  // card pads both parts to two digits, the wait screen pads neither.
  EXPECT_EQ(LobbyItem::FormatCountdown(milliseconds(245'900)), "04:05");
  EXPECT_EQ(LobbyWaitScreen::FormatCountdown(milliseconds(245'900)), "4:5");
  EXPECT_EQ(WalletScreen::FormatBalance(12.34f), "$12.34");
  EXPECT_EQ(WalletScreen::FormatBalance(0), "$0.00");
  EXPECT_EQ(WalletScreen::FormatBalance(1250.5f), "$1,250.50");

  engine::Headless h;
  Texts texts(h);
  h.engine().create_node("Hub")->add_component<GameEvents>();
  // The shared status outlives this test, so the balance is set before use and put back to 0 once
  // the wallet checks are done.
  GameStatusSO::Shared().WalletBalance = 0;
  engine::Node* panel = h.engine().create_node("Wallet");
  panel->set_active(false);
  auto* wallet = panel->add_component<WalletScreen>();
  wallet->txt_Message = panel->add_child("Message")->add_component<engine::Text>();
  wallet->txt_Message->node().set_size_delta({8000, 100});  // one line: the message as it is
  panel->set_active(true);
  EXPECT_EQ(wallet->txt_Message->text, WalletScreen::kEmptyMessage) << "exactly 0 is empty";
  // The message is chosen when the panel becomes active, so the panel is switched off and on
  // around the new balance.
  panel->set_active(false);
  GameStatusSO::Shared().WalletBalance = 3;
  panel->set_active(true);
  EXPECT_EQ(wallet->txt_Message->text, WalletScreen::kFullMessage);
  GameStatusSO::Shared().WalletBalance = 0;

  auto* wait = h.engine().create_node("Wait")->add_component<LobbyWaitScreen>();
  wait->txt_PlayerCount = wait->node().add_child("Count")->add_component<engine::Text>();
  wait->HandlePlayerCountUpdate(1);
  EXPECT_FALSE(wait->txt_PlayerCount->node().active_self()) << "one player hides the competing text";
  wait->HandlePlayerCountUpdate(7);
  EXPECT_TRUE(wait->txt_PlayerCount->node().active_self());
  EXPECT_EQ(wait->txt_PlayerCount->text, "7 players competing in this lobby");
}

// Drives one lobby card through hub events alone. The card takes its count and prizes from
// LobbyHandler's statics, and whether its join button may stay depends on the current screen, so
// these are set before the card is activated.
TEST(LobbyItemRules, CountJoinButtonAndPrizes) {
  engine::Headless h;
  Texts texts(h);
  auto* hub = h.engine().create_node("Hub")->add_component<GameEvents>();
  LobbyHandler::CurrentPlayerCount = 1;
  LobbyHandler::Prizes = {};
  engine::Node* card = h.engine().create_node("Card");
  card->set_active(false);
  auto* item = card->add_component<LobbyItem>();
  item->txt_Countdown = card->add_child("Countdown")->add_component<engine::Text>();
  item->txt_PlayerCount = card->add_child("Count")->add_component<engine::Text>();
  item->_btnJoinLobby = card->add_child("Join");
  // Each prize slot starts hidden with an empty Amount text, so a slot that shows later was
  // switched on by the card.
  for (int i = 0; i < 3; ++i) {
    engine::Node* slot = card->add_child("Prize" + std::to_string(i));
    slot->add_child("Amount")->add_component<engine::Text>();
    slot->set_active(false);
    item->_prizeItem.push_back(slot);
  }
  UniversalConstants::CurrentScreen = Screens::CategorySelectionScreen;
  card->set_active(true);
  EXPECT_FALSE(item->txt_PlayerCount->node().active_self()) << "a count of 1 hides the text";
  hub->LobbyPlayerCountUpdate(2);
  EXPECT_TRUE(item->txt_PlayerCount->node().active_self());
  EXPECT_EQ(item->txt_PlayerCount->text, "2 players have joined");

  hub->EnableLobby();
  EXPECT_TRUE(item->_btnJoinLobby->active_self());
  // 6 s left is outside the last five seconds, so the button stays; the 4.9 s tick below is inside
  // them and takes it away.
  hub->LobbyCountdown(milliseconds(6000));
  EXPECT_TRUE(item->_btnJoinLobby->active_self());
  EXPECT_FALSE(item->IsPrizesUpdated()) << "no prize table yet";
  hub->LobbyCountdown(milliseconds(4900));
  EXPECT_FALSE(item->_btnJoinLobby->active_self()) << "4.9 s hides it even on category selection";

  // Filling the table sends no event of its own; the card finds the new prizes when it handles the
  // next tick. Amounts drop trailing zeros, so 12.5 becomes $12.5, unlike the wallet's fixed two
  // decimals. With only two entries the third slot stays hidden.
  LobbyHandler::Prizes.insert_or_assign("1st", 100.f);
  LobbyHandler::Prizes.insert_or_assign("2nd", 12.5f);
  hub->LobbyCountdown(milliseconds(3000));
  EXPECT_TRUE(item->IsPrizesUpdated()) << "a table that arrived later shows at the next tick";
  EXPECT_EQ(item->_prizeItem[0]->find("Amount")->get_component<engine::Text>()->text, "$100");
  EXPECT_EQ(item->_prizeItem[1]->find("Amount")->get_component<engine::Text>()->text, "$12.5");
  EXPECT_FALSE(item->_prizeItem[2]->active_self());

  UniversalConstants::CurrentScreen = Screens::LobbyScreen;
  hub->EnableLobby();
  // A full minute is left, so the time cannot be what hides the button here, only the screen.
  hub->LobbyCountdown(milliseconds(60000));
  EXPECT_FALSE(item->_btnJoinLobby->active_self()) << "outside category selection the next tick hides it";
  LobbyHandler::Prizes = {};
  LobbyHandler::CurrentPlayerCount = 0;
}

// The players icon stays beside its count whatever the count's width (another language, more
// digits), the two centred on their row; a text wider than its box is held to the box.
TEST(IconBesideTextRules, TheIconSitsRightBeforeTheTextAndThePairIsCentred) {
  engine::Headless h;
  // Makes widths predictable at 20 units a character whatever the font: "8 players" is 9
  // characters and 180 units. Thirty characters would be 600, but the label's box is 400 wide, so
  // 400 is the width expected.
  engine::TextMetrics::set_line_width([](std::string_view utf8, const engine::TextMetrics::LineFont&) { return 20.0f * static_cast<float>(utf8.size()); });
  engine::Node* row = h.engine().create_node("Row");
  row->place({0, 0}, {800, 70});
  auto* pair = row->add_component<IconBesideText>();
  pair->gap = 10;
  pair->icon = row->add_child("Icon");
  pair->icon->place({0, 0}, {60, 60});
  engine::Node* label = row->add_child("Count");
  label->place({0, 0}, {400, 70});
  pair->text = label->add_component<engine::Text>();
  struct Case {
    std::string text;
    float drawn;  // the width the text takes
  };
  for (const Case& c : {Case{"8 players", 180}, Case{std::string(12, 'x'), 240}, Case{std::string(30, 'x'), 400}}) {
    pair->text->text = c.text;
    h.step();
    // Positions are centres, so 30 is half the icon's width. For a text of 180 the pair is 60 + 10
    // + 180 = 250 wide: the icon runs from -125 to -65 and the text from -55 to 125.
    const float iconRight = pair->icon->anchored_position().x + 30;
    const float textLeft = label->anchored_position().x - c.drawn / 2;
    EXPECT_FLOAT_EQ(textLeft - iconRight, 10) << c.text;
    // The pair's left and right edges add up to zero exactly when it is centred on the row.
    EXPECT_FLOAT_EQ(pair->icon->anchored_position().x - 30 + (label->anchored_position().x + c.drawn / 2), 0)
        << c.text << ": centred";
  }
  // The measuring function is static and would go on giving these widths to later tests.
  engine::TextMetrics::set_line_width({});
}

// Builds the avatar row by hand, inactive until the prefab, containers and slide ends are set, so
// the handler is never active half wired.
class AvatarRowTest : public ::testing::Test {
 protected:
  AvatarRowTest() {
    engine::Node* row = h.engine().create_node("Row");
    row->set_active(false);
    transition = row->add_child("Transition");
    content = row->add_child("Content");
    players = content->add_component<LobbyJoinedPlayerHandler>();
    // Stands in for the avatar prefab: makes an inactive item under the given parent and leaves it
    // to the handler to show it.
    players->joinedPlayerPrefab = [](engine::Node* parent) {
      engine::Node* item = parent->add_child("Avatar");
      item->set_active(false);
      return item->add_component<RecentJoinedPlayerHandler>();
    };
    players->joinedPlayerContent = content;
    players->transitionContainer = transition;
    // The slide's ends: newcomers enter from x = -600 and leavers go out to x = 600.
    players->t_pos_left = {-600, 0};
    players->t_pos_right = {600, 0};
    row->set_active(true);
    h.step();
  }
  static Varnelo::Network::RecentJointPOJO List(std::initializer_list<std::uint64_t> ids) {
    Varnelo::Network::RecentJointPOJO list;
    for (auto id : ids) list.recentJoined.push_back({id, "", "GOLD", "P" + std::to_string(id)});
    return list;
  }
  // Uses at(), which throws for a player who is not on screen, so a missing avatar fails the test.
  float X(std::uint64_t id) { return players->OnScreen().at(id)->node().anchored_position().x; }

  engine::Headless h;
  engine::Node* transition = nullptr;
  engine::Node* content = nullptr;
  LobbyJoinedPlayerHandler* players = nullptr;
};

TEST_F(AvatarRowTest, NewPlayersSlideInLeaversSlideOutAndOneIsNeverShownAlone) {
  players->HandleRecentlyJoined(List({1, 2, 3}));
  // A list is not shown the moment it arrives; five seconds are enough for it to be taken up, and
  // the 0.6 s after that let the slide finish. Three avatars then stand 75 apart around the
  // centre.
  h.advance(5.1);
  ASSERT_EQ(players->OnScreen().size(), 3u);
  h.advance(0.6);
  EXPECT_FLOAT_EQ(X(1), -75);
  EXPECT_FLOAT_EQ(X(2), 0);
  EXPECT_FLOAT_EQ(X(3), 75);

  // Taken before the new list, because the leaver is dropped from OnScreen as its slide begins.
  // Its node goes back to the pool instead of being destroyed, so the pointer stays good.
  RecentJoinedPlayerHandler* leaving = players->OnScreen().at(1);
  players->HandleRecentlyJoined(List({2, 3, 4}));
  // Stops as soon as player 4 appears, early enough in the slide to see which side each avatar
  // moves from and to.
  ASSERT_TRUE(h.run_until([&] { return players->OnScreen().count(4) == 1; }, 5.0));
  h.step();
  EXPECT_EQ(players->OnScreen().count(1), 0u);
  EXPECT_LT(X(4), -300) << "the newcomer comes in from the left";
  EXPECT_GT(leaving->node().anchored_position().x, -75) << "the leaver heads right";
  h.advance(0.6);
  EXPECT_FLOAT_EQ(leaving->node().anchored_position().x, 600) << "the leaver went out to the right";
  EXPECT_FALSE(leaving->node().active_self()) << "and back to the pool";
  EXPECT_FLOAT_EQ(X(2), -75);
  EXPECT_FLOAT_EQ(X(4), 75);

  // A list of one does not wait for the next round: the map is empty as soon as the call returns.
  players->HandleRecentlyJoined(List({2}));
  EXPECT_TRUE(players->OnScreen().empty()) << "a list of one removes every avatar at once";
  h.advance(0.6);
  // Looks at the nodes themselves, since an avatar could be gone from the map and still be
  // visible.
  for (std::size_t i = 0; i < content->child_count(); ++i)
    EXPECT_FALSE(content->child(i)->active_self()) << content->child(i)->name();
}

// Comes to a list of one from both sides: from an empty row, where nothing appears even after the
// wait, and from two players, where both go at once.
TEST_F(AvatarRowTest, TwoPlayersDownToOneLeavesNoneAndAListOfOneShowsNone) {
  players->HandleRecentlyJoined(List({7}));
  h.advance(5.1);
  EXPECT_TRUE(players->OnScreen().empty());
  players->HandleRecentlyJoined(List({7, 8}));
  h.advance(5.0);
  EXPECT_EQ(players->OnScreen().size(), 2u);
  players->HandleRecentlyJoined(List({7}));
  EXPECT_TRUE(players->OnScreen().empty());
}

// A phone taller than the design spreads the wait screen and grows the topic's picture, the
// parts staying clear of each other and of the buttons; the design's height keeps it as drawn.
TEST(WaitScreenShapes, ATallPhoneGrowsThePictureAndSpreadsTheGroupWithoutOverlaps) {
  struct Shape {
    engine::Vec2 canvas;
    engine::SafeInsets insets;
    bool grows;
  };
  // The design's own size, where the picture keeps its width of 400, and a taller canvas with safe
  // insets, where it must grow.
  const Shape shapes[] = {{{1080, 1920}, {}, false}, {{1080, 2340}, {110, 60, 0, 0}, true}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.canvas.y);
    // A new engine for each shape, with canvas size and insets set before the layout is made, so
    // nothing carries over from the shape before.
    engine::Headless h;
    h.engine().set_canvas_size(shape.canvas);
    h.engine().set_safe_insets(shape.insets);
    Varnelo::Lobby::RegisterLayoutTypes();
    auto ui = engine::layout::Instantiate(h.engine(), "lobby_wait");
    ASSERT_NE(ui.root(), nullptr);
    EXPECT_TRUE(ui.errors().empty());
    ui.root()->set_active(true);
    h.step();
    h.step();
    // Drawn bounds: bottom and top edge, and width.
    auto bounds = [&ui](const char* path) {
      engine::Node* n = ui.node(path);
      // The lambda returns a value, so a fatal gtest assertion cannot be used in it; throwing
      // names the missing node and ends the test.
      if (!n) throw std::runtime_error(path);
      const engine::Rect r = n->rect();
      const engine::Affine a = n->local_to_world();
      // Both corners go through the node's transform, so the edges of nodes with different parents
      // can be compared directly.
      const engine::Vec2 lo = a.apply(r.min), hi = a.apply(r.max());
      return std::array<float, 3>{lo.y, hi.y, hi.x - lo.x};
    };
    const auto ring = bounds("ClubRing"), topic = bounds("Topic/Name"), timer = bounds("Timer");
    const auto count = bounds("PlayerCount"), players = bounds("JoinedPlayers"), change = bounds("ChangeTopicBTN");
    const auto bar = bounds("TopBar");
    if (shape.grows) {
      // Growth has a floor and a ceiling: clearly wider than the design's 400, but no wider than
      // 500.
      EXPECT_GT(ring[2], 440);
      EXPECT_LE(ring[2], 500);
    } else {
      EXPECT_NEAR(ring[2], 400, 0.5f);
    }
    // Y grows upwards, and [0] is the bottom edge, [1] the top. The checks go down the screen pair
    // by pair, and being strict they fail even when two parts only touch.
    EXPECT_LT(ring[1], bar[0]) << "below the title bar";
    EXPECT_GT(ring[0], topic[1]) << "above the topic's name";
    EXPECT_GT(topic[0], timer[1]);
    EXPECT_GT(timer[0], count[1]);
    EXPECT_GT(count[0], players[1]);
    EXPECT_GT(players[0], change[1]) << "the players keep above the buttons";
  }
}

}  // namespace
