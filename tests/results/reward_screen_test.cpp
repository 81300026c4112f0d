// The reward screen on the manual clock: the values it shows from the game's end record, its
// reveal, the next lobby's countdown and prizes, and the ways out for members and guests.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "localization/flag_store.hpp"
#include "localization/localization_system.hpp"
#include "results/game_end_reward_screen.hpp"
#include "results/reward_screen_builder.hpp"
#include "session/desktop_host.hpp"
#include "session/game_events.hpp"
#include "session/native_call_handler.hpp"
#include "session/preferences.hpp"
#include "session/scene_handler.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "support/server_process.hpp"
#include "ui/ui_style.hpp"

namespace resultstest {
namespace {

using Varnelo::BattleRoyal::GameEndRewardScreen;
using Varnelo::Network::EliminatedEvent;
using Varnelo::Network::SocketEvents;
using Varnelo::Utils::UniversalConstants;
using Varnelo::Utils::UserIdentifier;

// The server time set by the fixture, in milliseconds. Lobby starts are given relative to it, so
// kT + 245'000 is 245 seconds ahead.
constexpr std::int64_t kT = 1'709'294'400'000;

// A complete record in which only rank and prize vary. The fraction in the score is there to show
// rounding: 12'345.6 appears as "12,346".
EliminatedEvent Result(int rank, float prize) {
  EliminatedEvent e;
  e.rank = rank;
  e.prize = prize;
  e.score = 12'345.6f;
  e.roundsCompleted = 7;
  e.streak = 4;
  e.playerCount = 23;
  e.duration = 65'000;
  e.mostPlayedClub = "101";
  e.flagCode = "DE";
  return e;
}

class RewardTest : public ::testing::Test {
 protected:
  // Puts the shared static state into a known form, then creates the components, the host and the
  // screen, and sets the clock last. The subscriptions only count what the hub announces, so tests
  // can check how often something happened.
  RewardTest() {
    Varnelo::Utils::Preferences::UseFolder(folder.path());
    UniversalConstants::SetUserIdentifier(Identity(false));
    UniversalConstants::userAvatarTexture.reset();
    auto& e = h.engine();
    // An empty scene under this name is enough for the return to the lobby to have somewhere to
    // go.
    e.register_scene("Lobby", [](engine::Engine&) {});
    hub = e.create_node("GameEvents")->add_component<Varnelo::Utils::GameEvents>();
    keeper = e.create_node("ServerTimeKeeper")->add_component<Varnelo::Utils::ServerTimeKeeper>();
    e.create_node("SceneHandler")->add_component<Varnelo::Utils::SceneHandler>();
    // The built-in table and the flags, with no server to fetch from.
    auto* loc = e.create_node("LocalizationSystem")->add_component<Varnelo::Localization::LocalizationSystem>();
    // Both fetches answer at once with failure, so the texts come from the built-in table and no
    // test waits for a network.
    loc->SetLanguageSource({[](auto done) { done(false, ""); }, [](const std::string&, auto done) { done(false, {}); }});
    // Hub and clock survive the change to the Lobby scene, so the fixture's pointers and
    // subscriptions to them remain valid after it.
    for (auto* n : {&hub->node(), &keeper->node()}) n->set_persistent(true);
    Varnelo::Utils::NativeCallHandler::SetHost(host);
    engine::Node* canvas = e.create_node("Canvas");
    canvas->stretch();
    screen = Varnelo::BattleRoyal::BuildGameEndRewardScreen(canvas);
    // Knows one club only. Other ids, including 0 for text that is not a number, give an empty
    // name.
    screen->_clubNameOf = [](std::int32_t id) { return id == 101 ? std::string("Capitals") : std::string(); };
    subs.push_back(hub->OnLobbyCountdown.Add([this](auto t) { countdown.push_back(t.count()); }));
    subs.push_back(hub->OnLobbyExpired.Add([this] { ++expired; }));
    subs.push_back(hub->OnPlayDefaultMusic.Add([this] { ++music; }));
    subs.push_back(hub->OnStopAllAudio.Add([this] { ++stopped; }));
    h.step();
    h.step();
    keeper->UpdateServerTime(kT);
  }
  // Host, user, current screen and preferences are static and would otherwise leak into the next
  // test. The host must also go before the engine it was built on, which is destroyed after this
  // body.
  ~RewardTest() override {
    Varnelo::Utils::NativeCallHandler::SetHost(nullptr);
    UniversalConstants::SetUserIdentifier(std::nullopt);
    UniversalConstants::CurrentScreen = Varnelo::Utils::Screens::LobbyScreen;
    Varnelo::Utils::Preferences::Reset();
  }
  static UserIdentifier Identity(bool guest) {
    UserIdentifier id;
    id.token = "t";
    id.userName = "Rita";
    // The reference id is the only difference between the guest and the member.
    if (guest) id.referenceId = "guest-1";
    return id;
  }
  // Asks about the whole chain of parents, unlike active_self(), so a node inside a hidden panel
  // counts as not shown.
  bool Shown(engine::Node* n) const { return n->active_in_hierarchy(); }

  test_support::TempFolder folder{"varnelo-reward"};
  engine::Headless h;
  // Initialised from h, so it has to be declared after it.
  std::shared_ptr<Varnelo::Utils::DesktopHost> host =
      std::make_shared<Varnelo::Utils::DesktopHost>(h.engine(), std::nullopt, [](const std::string&) {});
  Varnelo::Utils::GameEvents* hub = nullptr;
  Varnelo::Utils::ServerTimeKeeper* keeper = nullptr;
  GameEndRewardScreen* screen = nullptr;
  // Declared after the engine and so destroyed before it: the callbacks, which capture this, are
  // dropped while the hub still exists.
  std::vector<Varnelo::Utils::Subscription> subs;
  std::vector<std::int64_t> countdown;
  int expired = 0, music = 0, stopped = 0;
};

TEST_F(RewardTest, ShowsTheRecordsValues) {
  screen->Init(SocketEvents::GAME_END, Result(2, 12.5f), 0);
  EXPECT_EQ(screen->_txt_rank->text, "#2");
  EXPECT_EQ(screen->_txt_Prize->text, "$12.5");
  const auto second = Varnelo::Utils::UiStyle::Current().silver;
  EXPECT_EQ(screen->_txt_Prize->color, second);
  EXPECT_EQ(screen->_imgTrophy->color, second);
  EXPECT_TRUE(screen->_txt_Prize->node().parent()->active_self());
  EXPECT_EQ(screen->_txt_score->text, "12,346");
  EXPECT_EQ(screen->_txt_roundsCompleted->text, "7");
  // 65 seconds are one minute and five seconds; the seconds are not padded with a zero.
  EXPECT_EQ(screen->_txt_duration->text, "1:5");
  EXPECT_EQ(screen->_txt_playerCount->text, "23");
  EXPECT_EQ(screen->_txt_streak->text, "4");
  EXPECT_EQ(screen->_txt_userName->text, "Rita");
  EXPECT_EQ(screen->_txt_clubName->text, "Capitals");
  EXPECT_TRUE(screen->_imgCountryFlag->node().parent()->active_self());
  EXPECT_TRUE(screen->_imgCountryFlag->texture);
  EXPECT_EQ(UniversalConstants::CurrentScreen, Varnelo::Utils::Screens::GameEndRewardScreen);
}

TEST_F(RewardTest, TheTitleFollowsALanguageChangeWhileShown) {
  screen->Init(SocketEvents::GAME_END, Result(1, 50), 0);
  h.step();
  // Overwrites the title by hand, so the check can pass only if the language notification makes
  // the screen write it again.
  screen->_txt_Title->text = "stale";
  Varnelo::Localization::LocalizationSystem::OnLanguageDataUpdated();
  EXPECT_EQ(screen->_txt_Title->text, Varnelo::Localization::LocalizationSystem::GetLocalizedValue("rewardWinner"));
}

TEST_F(RewardTest, EdgesOfTheRecord) {
  struct Case {
    const char* what;
    int rank;
    float prize;
    std::string club;
    bool prizeShown;
    const char* clubName;
  };
  const Case cases[] = {
      {"no prize hides the prize line", 9, 0, "101", false, "Capitals"},
      {"a club that is not a number is club 0", 1, 50, "abc", true, ""},
      {"no club", 3, 10, "", true, ""},
  };
  for (const auto& c : cases) {
    EliminatedEvent e = Result(c.rank, c.prize);
    e.mostPlayedClub = c.club;
    e.flagCode.clear();
    screen->Init(SocketEvents::ELIMINATED, e, 0);
    EXPECT_EQ(screen->_txt_Prize->node().parent()->active_self(), c.prizeShown) << c.what;
    EXPECT_EQ(screen->_txt_clubName->text, c.clubName) << c.what;
    // Without a country code the default flag shows, as in the leaderboard rows.
    EXPECT_TRUE(screen->_imgCountryFlag->node().parent()->active_self()) << c.what;
    // Checked before the comparison, because two null textures would also be equal.
    ASSERT_TRUE(screen->_imgCountryFlag->texture) << c.what;
    EXPECT_EQ(screen->_imgCountryFlag->texture, Varnelo::Localization::LocalizationSystem::Instance()->GetFlag(
                                                    Varnelo::Localization::FlagStore::kDefaultFlagName))
        << c.what;
  }
  // A rank beyond the colour table keeps the text's own colour.
  const auto before = screen->_txt_Prize->color;
  screen->Init(SocketEvents::ELIMINATED, Result(8, 1.5f), 0);
  EXPECT_EQ(screen->_txt_Prize->color, before);
  EXPECT_EQ(screen->_txt_Prize->text, "$1.5");
}

// Out without a prize, the screen shows its own badge: no trophy, no halo left behind. A prize or
// the game's end brings the trophy back on the same screen.
TEST_F(RewardTest, AnEliminationWithoutAPrizeShowsItsOwnBadgeInPlaceOfTheTrophy) {
  struct Case {
    SocketEvents event;
    float prize;
    bool out;
  };
  // All four run on one screen, so they also test the changes between the two looks. The first
  // case comes back at the end to show that the badge replaces the trophy again after it was
  // restored.
  for (const Case c : {Case{SocketEvents::ELIMINATED, 0, true}, Case{SocketEvents::ELIMINATED, 10, false},
                       Case{SocketEvents::GAME_END, 0, false}, Case{SocketEvents::ELIMINATED, 0, true}}) {
    screen->Init(c.event, Result(c.out ? 9 : 3, c.prize), 0);
    const std::string what = std::to_string(static_cast<int>(c.event)) + " prize " + std::to_string(c.prize);
    EXPECT_EQ(screen->_eliminatedBadge->active_self(), c.out) << what;
    EXPECT_EQ(screen->_imgTrophy->node().active_self(), !c.out) << what;
    EXPECT_EQ(screen->_trophyGlow->active_self(), !c.out) << what;
  }
}

TEST_F(RewardTest, FormatsDurationsAndCountdowns) {
  EXPECT_EQ(GameEndRewardScreen::FormatDuration(65'000), "1:5");
  // Milliseconds that do not fill a second are dropped, so 600'999 is 600 seconds, or "10:0". A
  // negative duration counts as zero.
  EXPECT_EQ(GameEndRewardScreen::FormatDuration(600'999), "10:0");
  EXPECT_EQ(GameEndRewardScreen::FormatDuration(-5), "0:0");
  EXPECT_EQ(GameEndRewardScreen::FormatCountdown(std::chrono::seconds(245)), "04:05");
  // The countdown pads both parts to two digits and does not carry minutes over into hours.
  EXPECT_EQ(GameEndRewardScreen::FormatCountdown(std::chrono::minutes(75)), "75:00");
}

TEST_F(RewardTest, RevealStopsAudioSlidesTheStatsAndStartsTheMusicLater) {
  screen->Init(SocketEvents::GAME_END, Result(1, 50), 0);
  EXPECT_FALSE(Shown(screen->_navigation));
  // The checks follow the reveal on one time line: at 0.45 s the audio has been stopped once and
  // the navigation is visible, at 1.5 s the statistics are in place but no music plays, and by 3.9
  // s the music has been started once.
  h.advance(0.45);
  EXPECT_EQ(stopped, 1);
  EXPECT_TRUE(Shown(screen->_navigation));
  h.advance(1.05);
  EXPECT_FLOAT_EQ(screen->_statsPanel->anchored_position().y, GameEndRewardScreen::kStatsPanelY);
  EXPECT_EQ(music, 0);
  h.advance(2.4);
  EXPECT_EQ(music, 1);
}

TEST_F(RewardTest, CountdownToTheNextLobbyAndItsPrizes) {
  Varnelo::Network::OrderedMap<std::string, float> prizes;
  prizes["1st"] = 100;
  prizes["2nd"] = 12.5f;
  screen->UpdatePrizes(prizes);
  // Stops the test here if there are fewer than three items, since the lines below index up to 2.
  ASSERT_GE(screen->_prizeItems.size(), 3u);
  EXPECT_TRUE(screen->_prizeItems[0]->active_self());
  EXPECT_EQ(screen->_prizeItems[0]->get_component_in_children<engine::Text>(true)->text, "$100");
  EXPECT_EQ(screen->_prizeItems[1]->get_component_in_children<engine::Text>(true)->text, "$12.5");
  EXPECT_FALSE(screen->_prizeItems[2]->active_self());

  screen->StartCount(kT + 245'000);
  // Runs a frame without moving the clock, so the first tick is seen with the full 245 seconds: 4
  // * 60 + 5 gives "04:05".
  h.step(0);
  EXPECT_EQ(screen->_txt_Countdown->text, "04:05");
  ASSERT_EQ(countdown.size(), 1u);
  EXPECT_EQ(countdown[0], 245'000);
  h.advance(1.0);
  EXPECT_EQ(screen->_txt_Countdown->text, "04:04");
  // A newer lobby replaces the count: one tick a second, not two.
  screen->StartCount(kT + 3'000);
  // Read after StartCount, so an announcement made during that call is not counted. If the old
  // count were still running, the next second would bring two more entries and not one.
  const auto before = countdown.size();
  h.advance(1.0);
  EXPECT_EQ(countdown.size(), before + 1);
  h.advance(3);
  EXPECT_EQ(screen->_txt_Countdown->text, "00:00");
  EXPECT_EQ(expired, 1);
}

// Until the next lobby's start is known the panel says so instead of showing an empty clock;
// once that lobby has started it waits again, and a later lobby with fewer prizes leaves no
// amounts of the one before.
TEST_F(RewardTest, TheNextLobbyPanelWaitsUntilItsStartIsKnown) {
  screen->Init(SocketEvents::ELIMINATED, Result(5, 0), 0);
  // Gets past the start of the reveal first; Shown would otherwise be false for both panels
  // because a parent is still hidden.
  h.advance(0.5);
  ASSERT_TRUE(screen->_nextLobbyLive && screen->_nextLobbyWaiting);
  EXPECT_TRUE(Shown(screen->_nextLobbyWaiting));
  EXPECT_FALSE(Shown(screen->_nextLobbyLive));
  EXPECT_FALSE(screen->NextLobbyKnown());

  Varnelo::Network::OrderedMap<std::string, float> three;
  three["1st"] = 50;
  three["2nd"] = 20;
  three["3rd"] = 10;
  screen->UpdatePrizes(three);
  screen->StartCount(kT + 2'000);
  h.step(0);
  EXPECT_TRUE(Shown(screen->_nextLobbyLive));
  EXPECT_FALSE(Shown(screen->_nextLobbyWaiting));
  EXPECT_TRUE(Shown(screen->_prizeItems[2]));

  // Runs beyond the start two seconds ahead, so the count ends, expires once and the panel returns
  // to waiting.
  h.advance(3.1);
  EXPECT_EQ(expired, 1);
  EXPECT_TRUE(Shown(screen->_nextLobbyWaiting));
  EXPECT_FALSE(Shown(screen->_nextLobbyLive));

  Varnelo::Network::OrderedMap<std::string, float> one;
  one["1st"] = 5;
  // Only one prize after three: item 0 must take the new "$5", and items 1 and 2 must be hidden,
  // or "$20" and "$10" would remain from the lobby before.
  screen->UpdatePrizes(one);
  screen->StartCount(kT + 60'000);
  h.step(0);
  EXPECT_TRUE(Shown(screen->_prizeItems[0]));
  EXPECT_EQ(screen->_prizeItems[0]->get_component_in_children<engine::Text>(true)->text, "$5");
  EXPECT_FALSE(screen->_prizeItems[1]->active_self());
  EXPECT_FALSE(screen->_prizeItems[2]->active_self());
}

TEST_F(RewardTest, StartAlreadyPastShowsZeroAndExpiresOnTheNextTick) {
  screen->StartCount(kT - 10'000);
  h.step(0);
  EXPECT_EQ(screen->_txt_Countdown->text, "00:00");
  EXPECT_EQ(expired, 0);
  // The start lies ten seconds back, yet expiry comes only with the second tick. The extra 0.02 s
  // makes sure that the tick one second later has really run.
  h.advance(1.02);
  EXPECT_EQ(expired, 1);
}

TEST_F(RewardTest, PlayAgainAndBackReturnToTheLobbyWithTheirMarks) {
  screen->Init(SocketEvents::ELIMINATED, Result(4, 0), 0);
  h.advance(0.5);
  screen->_playAgainButton->press();
  auto& prefs = Varnelo::Utils::Preferences::Get();
  EXPECT_EQ(prefs.get_int("InGame"), 1);
  EXPECT_EQ(prefs.get_int("PlayAgain"), 1);
  // The marks are already stored when press() returns, while the scene change needs a frame.
  h.step();
  EXPECT_EQ(h.engine().active_scene_name(), "Lobby");
}

TEST_F(RewardTest, BackMarksOnlyInGame) {
  screen->Init(SocketEvents::ELIMINATED, Result(4, 0), 0);
  h.advance(0.5);
  screen->_backButton->press();
  h.step();
  auto& prefs = Varnelo::Utils::Preferences::Get();
  EXPECT_EQ(prefs.get_int("InGame"), 1);
  // The temporary preferences folder is new for this test, so a mark left by the play-again test
  // cannot show up here.
  EXPECT_EQ(prefs.get_int("PlayAgain"), 0);
  EXPECT_EQ(h.engine().active_scene_name(), "Lobby");
}

TEST_F(RewardTest, GuestIsSentToOnboardingByATapOrAfterFiveSeconds) {
  UniversalConstants::SetUserIdentifier(Identity(true));
  screen->Init(SocketEvents::ELIMINATED, Result(4, 0), 0);
  // Nobody taps. At 4.9 s the guest is still on the screen, and at 5.1 s the timer has handed over
  // to onboarding.
  h.advance(4.9);
  EXPECT_FALSE(host->Unloaded());
  h.advance(0.2);
  EXPECT_TRUE(host->Unloaded());
  EXPECT_EQ(host->LastScreen(), "ONBOARDING");
  EXPECT_TRUE(screen->HandedOver());
}

TEST_F(RewardTest, GuestTappingPlayAgainLeavesAtOnceAndOnlyOnce) {
  UniversalConstants::SetUserIdentifier(Identity(true));
  screen->Init(SocketEvents::GAME_END, Result(1, 50), 0);
  h.advance(0.5);
  screen->_playAgainButton->press();
  EXPECT_TRUE(host->Unloaded());
  EXPECT_EQ(host->LastScreen(), "ONBOARDING");
  // The guest does not go back to the lobby, so no play-again mark may be left for it to find.
  EXPECT_EQ(Varnelo::Utils::Preferences::Get().get_int("PlayAgain"), 0);
  EXPECT_FALSE(screen->_nativeSideRoutine.running()) << "the timer does not hand over a second time";
}

}  // namespace
}  // namespace resultstest
