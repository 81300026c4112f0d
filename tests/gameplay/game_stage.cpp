/*
 * Puts the game scene under a test's control: global session state is seeded first, then the scene
 * is loaded, then the handler's picture requests and decoding are redirected to the stage. From
 * there a test feeds server messages in through Raise, moves time by stepping frames, and reads
 * what the client sent from the `sent` list. Much of the seeded state is static and outlives a
 * stage, so the constructor sets it afresh and the destructor takes the hooks, the identity and
 * the preferences folder away again.
 */
#include "gameplay/game_stage.hpp"

#include <fstream>

#include "localization/localization_system.hpp"

#include "engine/dispatcher.hpp"
#include "engine/engine.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/battle_royal_ui.hpp"
#include "gameplay/br_score_handler.hpp"
#include "results/game_end_reward_screen.hpp"
#include "gameplay/game_start_timer.hpp"
#include "core/json/my_serializer.hpp"
#include "network/monitoring/monitoring.hpp"
#include "network/socket/socket_wrapper.hpp"
#include "scenes/scenes.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/preferences.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "ui/ui_style.hpp"

namespace gameplay_test {

using namespace Varnelo;
using Network::MySerializer;

GameStage::GameStage(Options o) {
  // Comes before `stored` runs, so that whatever it writes lands in this stage's temporary folder.
  Utils::Preferences::UseFolder(_prefs.path());
  if (o.stored) {
    o.stored();
    // The settings a stage stores are the stage's own.
    _cleanup.push_back([] { Utils::UiStyle::SetAccess({}); });
  }
  Utils::UserIdentifier identity;
  identity.token = "stage-token";
  identity.currentLanguage = "en";
  identity.playerId = 7;
  identity.userName = "Stage";
  Utils::UniversalConstants::SetUserIdentifier(identity);
  auto& status = Utils::GameStatusSO::Shared();
  // Absolute server time as text: with the default 8,000 ms it is "1500000008000".
  status.NextQuestionTime = std::to_string(kServerT0 + o.firstQuestionInMs);
  status.AnswerTime = o.answerTimeMs;
  status.PlayerCount = o.playerCount;
  status.CountdownImageAsBase64 = o.countdownBase64;
  status.LobbyId = "lobby-1";
  // As the scene handler does on the way into the game.
  Utils::UniversalConstants::IsGameStart = true;
  // These counters are static, so without the reset the values of an earlier stage in the same
  // process would carry over.
  BattleRoyalHandler::PassCount = BattleRoyalHandler::FreezeCount = BattleRoyalHandler::ShowCount = 0;
  BattleRoyalHandler::LifeCount = 0;
  // Subscribed before the scene loads, so messages sent while it comes up are kept too. The
  // handler captures `this`; the cleanup entry owns the subscription and ends it before `sent` is
  // destroyed.
  auto sub = std::make_shared<Utils::Subscription>(Network::SocketWrapper::SendEvent.Add(
      [this](const Network::SocketMessageEvent& m) { sent.push_back({m.eventName.value_or(""), m.data.text}); }));
  _cleanup.push_back([sub] { sub->Reset(); });

  if (o.canvas) h.engine().set_canvas_size(*o.canvas);
  Scenes::RegisterScenes(h.engine(), {});
  h.engine().load_scene("BattleRoyalGamePlay");
  h.step();
  h.engine().create_node("Monitoring")->add_component<Network::Monitoring>();
  // The built-in English table; nothing is fetched.
  auto* texts = h.engine().create_node("Localization")->add_component<Localization::LocalizationSystem>();
  // Both requests report failure at once, which leaves the table read below as the source of
  // texts.
  Localization::LanguageSource none;
  none.GetLanguageList = [](Localization::LanguageSource::ListDone done) { done(false, {}); };
  none.GetLanguageData = [](const std::string&, Localization::LanguageSource::TableDone done) { done(false, {}); };
  texts->SetLanguageSource(none);
  std::ifstream table(std::string(VARNELO_STAGE_SOURCE_DIR) + "/assets/localization/fallback_en.json",
                      std::ios::binary | std::ios::ate);
  // The file was opened at its end, so the position is its size. It is -1 if the file did not
  // open, and the check below then leaves the asset as it was.
  const auto size = table.tellg();
  if (size > 0) {
    texts->_localizedTextAsset.resize(static_cast<std::size_t>(size));
    table.seekg(0);
    table.read(texts->_localizedTextAsset.data(), size);
  }
  if (auto* keeper = Utils::ServerTimeKeeper::Instance()) keeper->UpdateServerTime(kServerT0);
  status.LobbyId = "lobby-1";
  if (auto* constants = Utils::UniversalConstants::Instance()) constants->GameplayImagesDict64 = o.images;
  // Copied out because the handler calls the lambda after the constructor's options are gone.
  auto batch = o.batch;
  if (auto* hd = handler())
    hd->RequestImages = [this, batch](auto done) {
      // Counted before the check, so a request that gets no answer still shows in batchRequests.
      ++batchRequests;
      if (!batch) return;
      auto images = batch();
      // An unset optional reports failure, an empty map success. A moved-from optional still holds
      // a value, so the flag is right in whichever order the arguments are evaluated.
      done(images.has_value(), std::move(images));
    };
  // Pictures decode where the test says: at once by default, so that frames stay repeatable.
  holdDecodes = o.holdDecodes;
  if (auto* hd = handler())
    hd->RunDecode = [this](std::function<void()> work) {
      // The flag is read at each call, so a test may change it while the stage runs.
      if (holdDecodes) decodeJobs.push_back(std::move(work));
      else work();
    };
  // The start sequence waits a frame, then puts the countdown up.
  h.step();
  h.step();
}

GameStage::~GameStage() {
  // Runs in the destructor's body, while the engine and the other members still exist.
  for (auto& c : _cleanup) c();
  Utils::UniversalConstants::SetUserIdentifier(std::nullopt);
  Utils::UniversalConstants::IsGameStart = false;
  Utils::Preferences::Reset();
}

BattleRoyalHandler* GameStage::handler() const { return BattleRoyalHandler::Instance(); }
BRScoreHandler* GameStage::score() const { return h.engine().find_object_of_type<BRScoreHandler>(true); }
BattleRoyal::BattleRoyalUI* GameStage::ui() const {
  return h.engine().find_object_of_type<BattleRoyal::BattleRoyalUI>(true);
}
GameStartTimer* GameStage::timer() const { return h.engine().find_object_of_type<GameStartTimer>(true); }
BattleRoyal::GameEndRewardScreen* GameStage::endScreen() const {
  return h.engine().find_object_of_type<BattleRoyal::GameEndRewardScreen>(true);
}
Card* GameStage::card() const { return handler() ? handler()->CurrentCard() : nullptr; }

// Needs a living ServerTimeKeeper, so it can be called only while the scene has one.
std::int64_t GameStage::ServerNowMs() const {
  return BattleRoyalHandler::DateTimeToUnix(Utils::ServerTimeKeeper::Instance()->GetUtc());
}

void GameStage::Raise(SocketEvents kind, const std::string& json) {
  // Captures by value, since the late path runs it after Raise has returned. The hub is looked up
  // on delivery, and without one the message is dropped.
  auto raise = [kind, json] {
    if (auto* hub = Utils::GameEvents::Current()) hub->SocketEventReceived(kind, json);
  };
  // These two kinds take effect only once a frame has been stepped, so tests call Frames or
  // advance before checking the outcome.
  if (kind == SocketEvents::VALIDATE_ANSWER || kind == SocketEvents::VERIFY_TOOL)
    engine::Dispatcher::RunOnLateUpdate(raise);
  else
    raise();
}

Network::QuestionEvent GameStage::Question(int id, std::int64_t at, int round, Network::Tools tools,
                                           const std::string& text) {
  Network::QuestionEvent q;
  q.question1.id = id;
  q.question1.question = text;
  q.nextQuesTime = at;
  q.currentRound = round;
  q.tools = tools;
  q.playerCount = 12;
  q.count = 5;
  // The two shares that SHOW reveals: the round tests read them as "3%" and "9%".
  q.questionStats = {3, 9};
  return q;
}

void GameStage::RaiseQuestion(const Network::QuestionEvent& q, SocketEvents kind) {
  Raise(kind, MySerializer::Serialize(q));
}

// In answer verdicts isCorrect is 0 for wrong, 1 for right and 2 for a pass. In the reply to
// FREEZE it carries the right answer instead, 1 for TRUE and 0 for FALSE. The player id matches
// the identity set in the constructor.
Network::ValidateAnswerEvent GameStage::Reply(int qusId, int isCorrect, Network::Tools tools, float score,
                                              float scoreThisQuestion) {
  Network::ValidateAnswerEvent v;
  v.qusId = qusId;
  v.isCorrect = isCorrect;
  v.tools = tools;
  v.score = score;
  v.scoreThisQuestion = scoreThisQuestion;
  v.playerId = "7";
  return v;
}

void GameStage::RunToServerMs(std::int64_t ms) {
  // Stops on the first frame at or past `ms`, so it may overshoot by part of a frame, and does
  // nothing if that time has passed. The guard ends the loop if the clock stands still.
  for (int guard = 0; guard < 100000 && ServerNowMs() < ms; ++guard) h.step();
}

void GameStage::Frames(int n) {
  for (int i = 0; i < n; ++i) h.step();
}

std::vector<Sent> GameStage::SentOf(const std::string& event) const {
  std::vector<Sent> out;
  for (const auto& s : sent)
    if (s.event == event) out.push_back(s);
  return out;
}

void GameStage::Drag(engine::Vec2 from, engine::Vec2 offset, int frames) {
  // The engine takes an end point, not an offset: from (0, -250) by (420, 0) the drag ends at
  // (420, -250).
  h.drag(from, {from.x + offset.x, from.y + offset.y}, frames);
}

}  // namespace gameplay_test
