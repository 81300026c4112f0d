// The whole client, headless, with its real REST and socket stacks against the reference server:
// into a lobby, through the start countdown and every round by injected swipes and keys, to
// ELIMINATED or GAME_END, with the HUD checked against what the server sent.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/engine.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/battle_royal_ui.hpp"
#include "gameplay/card.hpp"
#include "localization/localization_system.hpp"
#include "results/game_end_reward_screen.hpp"
#include "gameplay/game_stage.hpp"
#include "gameplay/game_start_timer.hpp"
#include "network/api/api_handler.hpp"
#include "scenes/network_services.hpp"
#include "scenes/scenes.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/scene_handler.hpp"
#include "session/session_keys.hpp"
#include "session/universal_constants.hpp"
#include "scenes/shell_fixture.hpp"

namespace {

using namespace Varnelo;
using BattleRoyal::BattleRoyalUI;
using Network::SocketEvents;
using nlohmann::json;
using Utils::UniversalConstants;
using gameplay_test::Part;

// Runs the client against a server process and keeps a log of the socket messages it receives.
// Frame moves the engine on by the real time that has passed, RunUntil repeats it until a
// condition holds or time runs out, and Last searches the log. A test acts, then waits for the
// matching message, and compares the screen with that message's content.
class GameServerTest : public test_support::ShellTest {
 protected:
  void SetUp() override {
    // The skip leaves SetUp at once and the test body does not run, so server_ stays null and no
    // scenes are registered. TearDown still runs.
    if (!test_support::ServerProcess::available()) GTEST_SKIP() << "no reference server in this build";
    server_ = std::make_unique<test_support::ServerProcess>();
    Scenes::RegisterScenes(h_.engine(), {Scenes::NetworkServices()});
  }
  // The listener holds this and appends to _messages, so it is dropped before the fixture's
  // members go.
  void TearDown() override { _hub.Reset(); }

  // One frame of the manual clock per slice of real time, since the server keeps real time.
  void Frame() {
    // Gives the server and the network threads time to work between frames, instead of spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    const auto now = std::chrono::steady_clock::now();
    // A slow frame, such as one that loads a scene, counts for at most 50 ms, so timers and
    // animations never jump far. The engine's clock then falls behind real time: a 200 ms stall
    // moves it on by 50 ms.
    const double dt = std::min(0.05, std::chrono::duration<double>(now - _last).count());
    _last = now;
    h_.step(dt);
    // The hub may not exist until a scene has come up, so each frame tries again until the
    // subscription is made. Messages raised before that are not in the log.
    if (!_hub.Active())
      if (auto* hub = Utils::GameEvents::Current())
        _hub = hub->OnSocketEventReceived.Add([this](SocketEvents kind, const std::string& data) {
          // With exceptions turned off, text that is not valid JSON is logged as a discarded value
          // instead of throwing out of the listener.
          _messages.emplace_back(kind, json::parse(data, nullptr, false));
        });
  }
  // The limit is in real seconds, not engine time. The condition is tested before each frame, so
  // one that already holds runs no frame, and once more after the limit, so a change made by the
  // last frame still counts.
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  void Run(double seconds) { RunUntil([] { return false; }, seconds); }
  // Searches from the newest message back to index from, so passing an earlier log size finds only
  // what came later. Counting i one above the index keeps the unsigned value from wrapping at 0,
  // and an empty range gives no value.
  std::optional<json> Last(SocketEvents kind, std::size_t from = 0) const {
    for (std::size_t i = _messages.size(); i > from; --i)
      if (_messages[i - 1].first == kind) return _messages[i - 1].second;
    return std::nullopt;
  }

  std::unique_ptr<test_support::ServerProcess> server_;
  // In order of arrival and never trimmed, so a size taken earlier stays usable as a starting
  // point for Last.
  std::vector<std::pair<SocketEvents, json>> _messages;
  Utils::Subscription _hub;
  std::chrono::steady_clock::time_point _last = std::chrono::steady_clock::now();
};

TEST_F(GameServerTest, AWholeGamePlayedBySwipesAndKeysAgreesWithTheServer) {
  prefs().set_string(Utils::SessionKeys::UserData, server_->session("Player"));
  h_.engine().load_scene("SplashLite");
  ASSERT_TRUE(RunUntil([&] { return scene() == "Lobby" && Last(SocketEvents::LOBBY_DATA).has_value(); }, 30));

  // Into the lobby that is open now, as the lobby scene does it.
  auto* api = Network::APIHandler::Instance();
  ASSERT_NE(api, nullptr);
  bool joined = false;
  for (int attempt = 0; attempt < 6 && !joined; ++attempt) {
    const std::string lobbyId = (*Last(SocketEvents::LOBBY_DATA))["lobbyData"][0]["lobbyId"];
    std::optional<bool> answer;
    api->JoinLobby(101, 11, UniversalConstants::PlayerId(), "Player", lobbyId, "en",
                   [&](bool ok, std::optional<Utils::LobbyDataPOJO>, bool) { answer = ok; });
    ASSERT_TRUE(RunUntil([&] { return answer.has_value(); }, 10));
    joined = *answer;
    if (joined) Utils::GameStatusSO::Shared().LobbyId = lobbyId;
    if (!joined) Run(1.0);
  }
  ASSERT_TRUE(joined);
  auto& status = Utils::GameStatusSO::Shared();
  bool pictures = false, countdown = false;
  api->GetGameplayImages([&](bool ok, std::optional<Utils::GameplayImagesBufferPOJO> batch) {
    if (ok && batch)
      for (const auto& [id, text] : batch->images) UniversalConstants::Instance()->GameplayImagesDict64[id] = text;
    pictures = true;
  });
  api->LoadCountdownImage(101, 11, [&](bool ok, std::optional<Utils::CountdownImages> images) {
    if (ok && images && !images->images.empty()) status.CountdownImageAsBase64 = images->images[0];
    countdown = true;
  });
  ASSERT_TRUE(RunUntil([&] { return Last(SocketEvents::START_GAME).has_value() && pictures && countdown; }, 30));
  ASSERT_FALSE(UniversalConstants::Instance()->GameplayImagesDict64.empty()) << "the lobby's first batch";
  const json start = *Last(SocketEvents::START_GAME);
  status.NextQuestionTime = start["nextQuesTime"];
  status.AnswerTime = start["answerTime"];
  status.PlayerCount = start["playerCount"];
  Utils::SceneHandler::Instance()->GoToBattleRoyalScene();
  ASSERT_TRUE(RunUntil([&] { return BattleRoyalHandler::Instance() != nullptr; }, 10));

  // The countdown with the lobby's picture. It outlasts the fade into the scene, so the first
  // question may come as the server pushes it, without being asked for.
  auto* timer = h_.engine().find_object_of_type<GameStartTimer>(true);
  ASSERT_NE(timer, nullptr);
  ASSERT_TRUE(RunUntil([&] { return timer->IsDone(); }, 10));
  EXPECT_NE(timer->_image->texture, nullptr) << "the lobby's countdown picture";

  auto* ui = h_.engine().find_object_of_type<BattleRoyalUI>(true);
  auto* handler = BattleRoyalHandler::Instance();
  const engine::Vec2 onCard{0, -250};
  std::map<int, int> acted;  // question id -> how it was answered
  int rounds = 0, checks = 0, pictureCards = 0;
  auto ended = [&] { return Last(SocketEvents::ELIMINATED) || Last(SocketEvents::GAME_END); };
  while (!ended()) {
    // The next card in front, at rest.
    const bool shown = RunUntil(
        [&] {
          Card* c = handler->CurrentCard();
          return ended() || (c && !acted.count(handler->CurrentQuestionId()) && c->node().active_in_hierarchy() &&
                             Part<SwipeEffect>(c).IsAlive() && c->node().effective_opacity() > 0.99f);
        },
        20);
    ASSERT_TRUE(shown) << "no card after round " << rounds;
    if (ended()) break;
    Card* card = handler->CurrentCard();
    const int id = handler->CurrentQuestionId();
    EXPECT_FALSE(card->questionText->text.empty());
    // Tools, lives and players as the question carried them.
    std::optional<json> question;
    for (auto kind : {SocketEvents::QUESTION, SocketEvents::NEW_QUESTION})
      if (auto q = Last(kind); q && (*q)["question1"]["id"] == id) question = q;
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(card->questionText->text, (*question)["question1"]["question"]);
    EXPECT_EQ(ui->txt_Pass->text, std::to_string((*question)["tools"]["pass"].get<int>()));
    EXPECT_EQ(ui->txt_Freeze->text, std::to_string((*question)["tools"]["freeze"].get<int>()));
    EXPECT_EQ(ui->txt_Show->text, std::to_string((*question)["tools"]["show"].get<int>()));
    EXPECT_EQ(ui->txt_playerCount->text, std::to_string((*question)["playerCount"].get<int>()));
    if (card->rawImage->texture && card->rawImage->texture->width > 1) ++pictureCards;
    Run(0.15);
    const std::size_t mark = _messages.size();
    int answer = 1;
    bool frozeWith = false;  // the FREEZE reply told the right answer
    switch (rounds % 4) {
      case 0: {  // FREEZE by key, then the right answer by key
        h_.key(engine::Key::Down);
        // The card is frozen, so a slow reply on a loaded machine costs no time: wait for it.
        if (RunUntil([&] { return Last(SocketEvents::VERIFY_TOOL, mark).has_value(); }, 6)) {
          const json tool = *Last(SocketEvents::VERIFY_TOOL, mark);
          Run(0.4);
          EXPECT_EQ(ui->txt_Freeze->text, std::to_string(tool["tools"]["freeze"].get<int>()));
          answer = tool["isCorrect"];
          frozeWith = tool["tools"]["freeze"] < (*question)["tools"]["freeze"];
        }
        h_.key(answer == 1 ? engine::Key::Right : engine::Key::A);
        break;
      }
      case 1:  // a swipe right
        h_.drag(onCard, {onCard.x + 450, onCard.y}, 6);
        break;
      case 2:  // SHOW by double tap, then a swipe left
        h_.tap(onCard);
        Run(0.2);
        h_.tap(onCard);
        Run(0.3);
        EXPECT_TRUE(ui->_isShowInUse);
        answer = 0;
        h_.drag(onCard, {onCard.x - 450, onCard.y}, 6);
        break;
      default:  // a key
        answer = 0;
        h_.key(engine::Key::Left);
        break;
    }
    acted[id] = answer;
    ++rounds;
    // The server's verdict of this answer, then the HUD shows it.
    if (!RunUntil([&] { return ended() || Last(SocketEvents::VALIDATE_ANSWER, mark).has_value(); }, 5)) continue;
    if (ended()) break;
    const json verdict = *Last(SocketEvents::VALIDATE_ANSWER, mark);
    EXPECT_EQ(verdict["qusId"], id);
    Run(0.8);
    const int life = verdict["tools"]["life"];
    EXPECT_EQ(ui->txt_Life->text, std::to_string(std::max(0, life))) << "round " << rounds;
    ++checks;
    // The right answer given while frozen reached the server inside its window: counted, not
    // taken for a time-out.
    if (rounds % 4 == 1 && frozeWith) {
      EXPECT_EQ(verdict["isCorrect"], 1) << "frozen question " << id;
    }
    // A frozen round is judged on the device; any other correct answer sets the server's total.
    if (verdict["isCorrect"] == 1 && rounds % 4 != 1) {
      EXPECT_EQ(ui->txt_Score->text, BattleRoyalUI::FormatThousands(verdict["score"].get<double>()));
      ++checks;
    }
  }
  auto* end = h_.engine().find_object_of_type<BattleRoyal::GameEndRewardScreen>(true);
  ASSERT_NE(end, nullptr);
  ASSERT_TRUE(RunUntil([&] { return end->IsShown(); }, 5));
  const bool out = Last(SocketEvents::ELIMINATED).has_value();
  const json result = out ? *Last(SocketEvents::ELIMINATED) : *Last(SocketEvents::GAME_END);
  const char* title = result["prize"].get<double>() > 0 ? "rewardWinner" : out ? "rewardEliminated" : "rewardGameOver";
  EXPECT_EQ(end->_txt_Title->text, Localization::LocalizationSystem::GetLocalizedValue(title));
  EXPECT_EQ(end->_txt_rank->text, "#" + std::to_string(result["rank"].get<int>()));
  EXPECT_EQ(end->_txt_score->text, BattleRoyalUI::FormatThousands(result["score"].get<double>()));
  // And back to the lobby with a tap, once the buttons are in.
  ASSERT_TRUE(RunUntil([&] { return end->_navigation->active_in_hierarchy(); }, 5));
  h_.tap(end->_backButton->node().world_position());
  EXPECT_TRUE(RunUntil([&] { return scene() == "Lobby"; }, 10));
  EXPECT_GE(rounds, 2);
  EXPECT_EQ(pictureCards, rounds) << "every card with its own picture from the server";
  EXPECT_GE(checks, 2);
}

}  // namespace
