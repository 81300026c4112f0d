/*
 * Runs the client's side of a battle royale game from the server's socket messages.
 * StartSequence() subscribes to the event hub, and HandleReceivedSocketEvent() passes each message
 * to its handler. A question starts a task that waits for its display time, puts the old card away
 * and begins the round. A swipe only prepares an answer, which is sent once the card has moved
 * out. The current question id, round and tool flags tie these steps together, and _watching
 * diverts most of them once an eliminated player follows the rest of the game.
 */
#include "gameplay/battle_royal_handler.hpp"

#include <cstdio>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/engine.hpp"
#include "engine/tween/tweens.hpp"
#include "gameplay/battle_royal_ui.hpp"
#include "gameplay/br_score_handler.hpp"
#include "gameplay/game_start_timer.hpp"
#include "results/game_end_reward_screen.hpp"
#include "network/api/api_handler.hpp"
#include "core/logger/my_logger.hpp"
#include "network/socket/socket_wrapper.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/preferences.hpp"
#include "session/scene_handler.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "core/ui/loading_indicator.hpp"

namespace Varnelo {

using Network::MyLogger;
using Utils::GameStatusSO;
using Utils::UniversalConstants;

namespace {
constexpr int kGameLoadingReason = Utils::LoadingReason::JoiningLobby;

std::string SessionPlayerId() { return std::to_string(UniversalConstants::PlayerId()); }

// The whole text must be a number: empty, "12a" and out-of-range values all give 0, which start()
// treats as no time given.
std::int64_t ParseInt64(const std::string& text) {
  if (text.empty()) return 0;
  try {
    std::size_t used = 0;
    const long long v = std::stoll(text, &used);
    return used == text.size() ? v : 0;
  } catch (const std::exception&) {
    return 0;
  }
}
}  // namespace

void BattleRoyalHandler::singleton_awake() {
  // With the member empty, LobbyId() answers from the stored preference until SetLobbyId() is
  // called.
  _lobbyId.clear();
  prevRandomIndexForFallbackImages = -1;
  _monitoringDataDict = Network::JsonValue::object();
}

void BattleRoyalHandler::start() {
  // A duplicate instance stops here, before it could subscribe and handle each message a second
  // time.
  if (is_duplicate()) return;
  _lastSignOfGame = ServerNow();
  const std::int64_t firstMs = ParseInt64(GameStatusSO::Shared().NextQuestionTime);
  if (firstMs > 0)
    if (auto first = Utils::ServerTimeKeeper::FromServerMs(firstMs, "The first question's time"))
      _lastSignOfGame = std::max(_lastSignOfGame, *first);
  start_task("StartSequence", StartSequence());
}

// A game whose server went away (killed, restarted without it) sends nothing more: past a
// round's longest quiet spell the player goes back to the lobby instead of waiting for ever.
void BattleRoyalHandler::update() {
  // Silence is expected once this player's game is over, unless they are watching. The second flag
  // makes the exit happen only once, even if updates go on before the scene changes.
  if ((_gameOver && !_watching) || _leftQuietGame) return;
  // Quiet time is counted from a scheduled question's display time if that is later: with one due
  // in 20 s, quiet is -20 s and the limit cannot be reached yet.
  const UtcTime last = std::max(_lastSignOfGame, _questionScheduledAt);
  const auto answer = std::chrono::milliseconds(static_cast<std::int64_t>(std::max(0.0f, GameStatusSO::Shared().AnswerTime)));
  const auto quiet = ServerNow() - last;
  if (quiet < answer + kQuietGameLimit) {
    // Woken at the limit, an idle window gives up on a silent game on time.
    const double left = std::chrono::duration<double>(answer + kQuietGameLimit - quiet).count();
    // Rounded up to a whole second so that the wake does not fall just short of the limit.
    engine().wake_at_realtime(std::ceil(engine().time().realtime_since_startup + left));
    return;
  }
  _leftQuietGame = true;
  MyLogger::LogWarning("The game sent nothing for " +
                       std::to_string(std::chrono::duration_cast<std::chrono::seconds>(ServerNow() - last).count()) +
                       " s; back to the lobby");
  GameStatusSO::Shared().CurrentGameState = Utils::GameState::NONE;
  if (_watching) return LeaveWatch();
  GoToLobby();
}

void BattleRoyalHandler::singleton_destroy() {
  // The subscribed lambdas capture this, so they have to go before the handler does.
  _subscriptions.Clear();
  _onLobbyExpired.Reset();
  _cardPool.Pool.reset();
}

template <class T>
void BattleRoyalHandler::Send(SocketEvents kind, const T& data) {
  Network::SocketMessageEvent message(kind, data);
  MyLogger::Log("SocketWrapper.SendEvent" + Network::MySerializer::Serialize(message), Network::ErrorTypes::SOCKET_EVENT);
  Network::SocketWrapper::SendEvent(message);
}

// Without a time keeper the device's own clock stands in, uncorrected for any difference from the
// server.
BattleRoyalHandler::UtcTime BattleRoyalHandler::ServerNow() const {
  auto* keeper = Utils::ServerTimeKeeper::Instance();
  return keeper ? keeper->GetUtc() : std::chrono::system_clock::now();
}

// Subscribes before the first suspension, so messages that arrive while it waits for the next
// frame are already handled.
engine::Task BattleRoyalHandler::StartSequence() {
  auto* hub = Utils::GameEvents::Current();
  if (hub) {
    hub->StopAllAudio();
    _subscriptions += hub->OnQuestionSwiped.Add([this](SwipeActions a) { Current_OnQuestionSwiped(a); });
    _subscriptions += hub->OnSocketEventReceived.Add(
        [this](SocketEvents kind, const std::string& data) { HandleReceivedSocketEvent(kind, data); });
    _subscriptions += hub->OnCardMovedOut.Add([this] { HandleCardMovedOut(); });
  }
  co_await engine::next_frame();
  Utils::LoadingIndicatorLogo::Hide(kGameLoadingReason);
  const UtcTime first = UnixTimeStampToDateTime(ParseInt64(GameStatusSO::Shared().NextQuestionTime));
  ParseAndStoreImages();
  if (_gameStartTimer) {
    // The lobby id is stored only when the timer calls back.
    _gameStartTimer->StartTimer(first, [this] {
      MyLogger::Log("Starting Game-------------");
      SetLobbyId(GameStatusSO::Shared().LobbyId.Get());
    });
  }
}

// An id set in this session wins, then the signed-in user's, then the one stored in the
// preferences.
std::string BattleRoyalHandler::PlayerId() {
  if (!_playerId.empty()) return _playerId;
  if (UniversalConstants::UserIdentifier()) return SessionPlayerId();
  return Utils::Preferences::Get().get_string("_playerId");
}
void BattleRoyalHandler::SetPlayerId(const std::string& id) {
  _playerId = id;
  Utils::Preferences::Get().set_string("_playerId", id);
}
std::string BattleRoyalHandler::LobbyId() {
  if (!_lobbyId.empty()) return _lobbyId;
  return Utils::Preferences::Get().get_string("_lobbyId");
}
void BattleRoyalHandler::SetLobbyId(const std::string& id) {
  _lobbyId = id;
  Utils::Preferences::Get().set_string("_lobbyId", id);
}

// Rounds here begin at the display time the server gives, so there is no stepping to the next
// question on request.
void BattleRoyalHandler::NextQuestion() { throw std::logic_error("NextQuestion is not supported in battle royale"); }

BattleRoyalHandler::UtcTime BattleRoyalHandler::UnixTimeStampToDateTime(std::int64_t unixTimeStamp) {
  // Held inside the clock's window, so no server value overflows the conversion.
  using Keeper = Utils::ServerTimeKeeper;
  const std::int64_t ms = std::clamp(unixTimeStamp, Keeper::kEarliestServerMs, Keeper::kLatestServerMs);
  return UniversalConstants::EpochTime + std::chrono::milliseconds(ms);
}

// Anything below a whole millisecond is dropped, so a round trip through UnixTimeStampToDateTime()
// can lose a fraction.
std::int64_t BattleRoyalHandler::DateTimeToUnix(UtcTime date) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(date - UniversalConstants::EpochTime).count();
}

void BattleRoyalHandler::HandleReceivedSocketEvent(SocketEvents socketEvent, const std::string& eventData) {
  using Network::MySerializer;
  // While watching, the watch handler sees each message first; only those it declines go on to the
  // switches below.
  if (_watching && HandleWatchEvent(socketEvent, eventData)) return;
  // This bookkeeping comes before the payload is read, so a message that fails to parse still
  // counts as a sign of life, or still marks the game as over.
  switch (socketEvent) {
    case SocketEvents::START_GAME:
    case SocketEvents::QUESTION:
    case SocketEvents::NEW_QUESTION:
    case SocketEvents::VALIDATE_ANSWER:
    case SocketEvents::VERIFY_TOOL:
    case SocketEvents::ANSWER:
      _lastSignOfGame = ServerNow();
      break;
    case SocketEvents::ELIMINATED:
    case SocketEvents::GAME_END:
      _gameOver = true;
      break;
    default:
      break;
  }
  switch (socketEvent) {
    case SocketEvents::START_GAME:
      HandleStartGame();
      break;
    case SocketEvents::QUESTION:
    case SocketEvents::NEW_QUESTION:
      if (auto q = MySerializer::Deserialize<Network::QuestionEvent>(eventData)) HandleQuestion(*q);
      break;
    case SocketEvents::VALIDATE_ANSWER:
      if (auto v = MySerializer::Deserialize<Network::ValidateAnswerEvent>(eventData)) HandleValidateAnswer(*v);
      break;
    case SocketEvents::VERIFY_TOOL:
    case SocketEvents::ANSWER:
    case SocketEvents::DISCONNECT:
      if (auto v = MySerializer::Deserialize<Network::ValidateAnswerEvent>(eventData)) HandleValidateTool(*v);
      break;
    case SocketEvents::ELIMINATED:
      if (auto e = MySerializer::Deserialize<Network::EliminatedEvent>(eventData)) {
        HandleEliminateEvent(*e);
        if (_battleRoyalUI) _battleRoyalUI->SetGameComplete();
      }
      break;
    case SocketEvents::GAME_END:
      if (auto e = MySerializer::Deserialize<Network::EliminatedEvent>(eventData)) {
        HandleGameEndEvent(*e);
        if (_battleRoyalUI) _battleRoyalUI->SetGameComplete();
      }
      break;
    case SocketEvents::LOBBY_DATA:
      if (auto d = MySerializer::Deserialize<Network::LobbyDataEvent>(eventData)) {
        Utils::LoadingIndicatorLogo::Hide(kGameLoadingReason);
        // The clock is corrected even when the message lists no lobby.
        if (auto* keeper = Utils::ServerTimeKeeper::Instance()) keeper->UpdateServerTime(d->currentServertime);
        if (_battleRoyalUI && !d->lobbyData.empty()) _battleRoyalUI->UpdateLobby(d->lobbyData[0]);
      }
      break;
    case SocketEvents::LEARDERBOARD:
      if (auto l = MySerializer::Deserialize<Network::LeaderBoardEndEvent>(eventData))
        if (auto* api = Network::APIHandler::Instance()) api->LeaderBoardEndEventData = *l;
      break;
    default:
      break;
  }
}

// Filling _currentQuestionSet also marks the setup as done: HandleQuestion() runs this method
// itself when the set is still empty.
void BattleRoyalHandler::HandleStartGame() {
  const auto& status = GameStatusSO::Shared();
  MyLogger::Log("StARtiNG GAME----------|||--" + std::to_string(status.PlayerCount));
  _cardPool.Init(_cardParent);
  if (scoreHandler) scoreHandler->Init(this, status.AnswerTime, 5, 10000, 1, status.PlayerCount);
  _currentQuestionSet.emplace();
}

void BattleRoyalHandler::GetFirstQuestion() {
  // Once HandleQuestion() has accepted a question there is nothing left to ask for.
  if (isAnyQuestionReceived) return;
  Network::OrderedMap<std::string, std::string> data;
  data["playerId"] = SessionPlayerId();
  data["lobbyId"] = GameStatusSO::Shared().LobbyId.Get();
  data["token"] = UniversalConstants::CurrentToken();
  Send(SocketEvents::FIRST_QUESTION, data);
}

void BattleRoyalHandler::HandleQuestion(Network::QuestionEvent questionEventData) {
  Utils::LoadingIndicatorLogo::Hide(kGameLoadingReason);
  // A question can come without START_GAME before it, for instance when that message was missed;
  // the setup is then done here.
  if (!_currentQuestionSet) {
    HandleStartGame();
    MyLogger::Log("SAFEKEEPING------");
  }
  if (!Utils::ServerTimeKeeper::FromServerMs(questionEventData.nextQuesTime, "A question's display time")) return;
  const UtcTime displayTime = UnixTimeStampToDateTime(questionEventData.nextQuesTime);
  // The display time identifies a question here. The same one may come both as its own message and
  // inside an answer's reply, and the second copy must not restart the wait.
  if (displayTime == _questionScheduledAt) return;
  MyLogger::Log("Setting up question: " + std::to_string(questionEventData.question1.id));
  _questionScheduledAt = displayTime;
  if (_battleRoyalUI) _battleRoyalUI->SetNextQuestionTime(displayTime);
  // Only one round may be pending. If the earlier wait went on, both tasks would put cards away
  // and start rounds.
  WaitForTimeAndStartRoundHandle.stop();
  WaitForTimeAndStartRoundHandle = start_task("WaitForTimeAndStartRound",
                                              WaitForTimeAndStartRound(displayTime, questionEventData));
  isAnyQuestionReceived = true;
  if (_battleRoyalUI) {
    const auto& t = questionEventData.tools;
    _battleRoyalUI->InitializeLifeAndTools(t.life, t.pass, t.freeze, t.show);
  }
}

// The arguments are taken by value because the coroutine outlives the call that started it, and
// references would dangle after the first suspension.
engine::Task BattleRoyalHandler::WaitForTimeAndStartRound(UtcTime displayTime, Network::QuestionEvent questionEventData) {
  co_await engine::next_frame();
  MyLogger::Log("CALLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLED " + Utils::ServerTimeKeeper::FormatUtc(displayTime) + "    |   " +
                Utils::ServerTimeKeeper::FormatUtc(ServerNow()));
  // The loop runs a frame at the display time itself rather than at the next tick after it (a
  // little after, so that the comparison below has passed by then).
  if (auto* engine = engine::Engine::current()) {
    const double ahead = std::chrono::duration<double>(displayTime - ServerNow()).count();
    if (ahead > 0) engine->wake_at(engine->clock().now() + ahead + 0.0002);
  }
  // Compared at full precision: whole milliseconds would hold a card back a frame.
  while (displayTime - ServerNow() >= std::chrono::system_clock::duration::zero()) co_await engine::next_frame();
  // A watcher has no verdict animation to wait for.
  while (!_watching && !BRScoreHandler::IsAnimationDone()) {
    MyLogger::Log("BRScoreHandler.IsAnimationDone: false");
    co_await engine::next_frame();
  }
  // The old card goes first: releasing it may send its held answer and step _currentRound, and
  // StartRound() then sets the id and round for the new question.
  ReleaseCard();
  StartRound(std::move(questionEventData));
}

// If the card had already finished its exit, HandleCardMovedOut() finds no held answer, so nothing
// is sent twice.
void BattleRoyalHandler::ReleaseCard() {
  if (!_currentCard) return;
  engine::tween::kill(&_currentCard->node(), true);
  // Its exit was cut short: the answer it was carrying still goes, for its own question.
  HandleCardMovedOut();
  _cardPool.Release(_currentCard);
  _currentCard = nullptr;
}

void BattleRoyalHandler::StartRound(Network::QuestionEvent questionEventData) {
  if (_watching) return StartWatchRound(questionEventData);
  // While the player's elimination is still possible no new card is shown; the previous one has
  // already been released by the caller.
  if (BRScoreHandler::GetCanBeEliminated()) {
    MyLogger::Log("Potentially Gonna Be Eliminated");
    return;
  }
  if (_gameStartTimer) _gameStartTimer->Close();
  if (_battleRoyalUI) _battleRoyalUI->HideIndicator();
  if (!_currentQuestionSet) _currentQuestionSet.emplace();
  (*_currentQuestionSet)[0] = questionEventData.question1;
  _currentQuestionId = questionEventData.question1.id;
  MyLogger::Log("ROUND  111: " + std::to_string(_currentRound));
  _currentRound = questionEventData.currentRound;

  if (!_cardPool.IsReady()) _cardPool.Init(_cardParent);
  _currentCard = _cardPool.Take();
  engine::TexturePtr picture = GetNextImage();
  if (_currentCard) {
    _currentCard->Init(questionEventData.question1, picture, _battleRoyalUI);
    if (auto* second = _currentCard->get_component<SecondCard>()) {
      second->set_enabled(true);
      second->MakeFirst();
    }
    for (auto* swipe : _currentCard->node().get_components<SwipeEffect>()) {
      swipe->thisCard = _currentCard;
      swipe->gameModeHandler = this;
    }
    for (auto* tap : _currentCard->node().get_components<DoubleTap>()) {
      tap->thisCard = _currentCard;
      tap->gameModeHandler = this;
    }
    _currentCard->node().set_as_last_sibling();
    // Activated only after its content and handlers are set, so a reused card does not appear with
    // its previous question.
    _currentCard->node().set_active(true);
    LogCardShown(questionEventData);
  }

  _currentTool.clear();
  _currentToolEnum = SwipeActions::NONE;
  // The tool flags last for one question. If _isFrozen stayed on, the next answer could be judged
  // here against a cached reply and would go out with getQuestion off.
  _isFrozen = _isPass = _isShowInUse = false;

  PassCount = questionEventData.tools.pass;
  FreezeCount = questionEventData.tools.freeze;
  ShowCount = questionEventData.tools.show;
  int life;
  // The server's life count is taken only in round 0. Later rounds keep the count from the answer
  // replies and write it into this copy of the event for the display: with LifeCount 2 and a
  // question saying 3, the player sees 2.
  if (_currentRound == 0) {
    life = questionEventData.tools.life;
  } else {
    life = LifeCount;
    questionEventData.tools.life = LifeCount;
  }
  if (_currentRound == 0) LifeCount = life;
  if (scoreHandler)
    scoreHandler->StartRound(questionEventData.playerCount, life,
                             UnixTimeStampToDateTime(questionEventData.nextQuesTime), _currentQuestionId);
  if (auto* hub = Utils::GameEvents::Current()) hub->StartGameAudio();
  if (_battleRoyalUI) {
    _battleRoyalUI->SetShowPercentages(questionEventData.questionStats.leftCount,
                                       questionEventData.questionStats.rightCount);
    _battleRoyalUI->initToolsAndLife(questionEventData.tools);
  }
}

// One line a card, so that how late cards appear can be measured from outside the client.
void BattleRoyalHandler::LogCardShown(const Network::QuestionEvent& question) const {
  // Times are logged in milliseconds as doubles to keep fractions. A card due at 5000 and shown at
  // 5016.7 has late_ms 16.7; a negative value would mean it came early.
  const auto ms = [](UtcTime t) { return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count(); };
  const double display = ms(UnixTimeStampToDateTime(question.nextQuesTime));
  const double shown = ms(ServerNow());
  // The device's own clock too: clients on one machine compare when their frames showed a card.
  const double machine = ms(std::chrono::system_clock::now());
  char line[200];
  std::snprintf(line, sizeof line, "card: question=%d display=%.3f shown=%.3f late_ms=%.3f machine=%.3f",
                question.question1.id, display, shown, shown - display, machine);
  MyLogger::Log(line);
  if (auto* keeper = Utils::ServerTimeKeeper::Instance()) keeper->NoteCardLateness(shown - display);
}

void BattleRoyalHandler::Current_OnQuestionSwiped(SwipeActions action) {
  if (_watching) return;  // a watcher's card takes no answer and no tool
  switch (action) {
    case SwipeActions::TRUE:
    case SwipeActions::FALSE:
    case SwipeActions::FAIL:
      SendAnswer(action);
      break;
    case SwipeActions::FREEZE:
      FreezeTime();
      break;
    case SwipeActions::PASS:
      QuestionPassed();
      break;
    case SwipeActions::SHOW:
      ShowOnQuestion();
      break;
    default:
      break;
  }
}

// The score is the answer time left, from 0 up to the full time. With an AnswerTime of 10000 and
// 2500.4 taken, the time rounds to 2500 and the score is 7500; an answer past the limit scores 0.
float BattleRoyalHandler::GetScoreThisQues() {
  const float answerTime = GameStatusSO::Shared().AnswerTime;
  const double rounded = std::nearbyint(static_cast<double>(BRScoreHandler::TimeTaken()));  // ties to even
  return static_cast<float>(std::clamp(static_cast<double>(answerTime) - rounded, 0.0, static_cast<double>(answerTime)));
}

// Despite its name this only prepares the answer. HandleCardMovedOut() sends it when the card has
// left, and a second call before then replaces the held one.
void BattleRoyalHandler::SendAnswer(SwipeActions action) {
  const int answerValue = action == SwipeActions::TRUE ? 1 : action == SwipeActions::FALSE ? 0 : -1;
  // Frozen: the tool's reply carries the right answer, so the card is judged here. Without
  // that reply yet, the server's own verdict decides.
  if (action != SwipeActions::FAIL && _isFrozen && _cachedValidateAnswerEvent) {
    auto& cached = *_cachedValidateAnswerEvent;
    // At this point isCorrect holds the right answer, not a verdict. With 0 cached, a FALSE swipe
    // gives 0 == 0 and is correct; the field is then overwritten with the verdict, 1 or 0.
    const bool correct = answerValue != -1 && answerValue == cached.isCorrect;
    MyLogger::Log("SendAnswer -- 3 : " + std::to_string(cached.isCorrect) + "  |  " +
                  std::to_string(static_cast<int>(action)) + "  |  " + (correct ? "True" : "False") + "  |  " +
                  std::to_string(answerValue));
    cached.isCorrect = correct ? 1 : 0;
    if (correct) {
      cached.scoreThisQuestion = GetScoreThisQues();
      cached.score = cached.scoreThisQuestion + (scoreHandler ? scoreHandler->CurrentScore() : 0.0f);
    } else {
      cached.tools.life -= 1;
    }
    const std::string json = Network::MySerializer::Serialize(cached);
    // The score handler gets the local verdict in the same form as a server reply, so both cases
    // take one path there.
    if (scoreHandler) scoreHandler->HandleSocketEventReceived(SocketEvents::VALIDATE_ANSWER, json);
    // A copy is passed because HandleValidateAnswer() assigns to _cachedValidateAnswerEvent while
    // frozen, and a reference to the cached event would alias the object being written.
    auto copy = cached;
    HandleValidateAnswer(copy);
    MyLogger::Log("Cached Validate Answer: " + json);
  }
  Network::AnswerEvent answer;
  answer.qusId = _currentQuestionId;
  answer.answer = action == SwipeActions::TRUE ? 1 : action == SwipeActions::FAIL ? -1 : 0;
  answer.tool = _currentTool;
  float time = BRScoreHandler::TimeTaken();
  // With the show tool in use the reported time is capped: 8000 is sent as 5250.
  if (_isShowInUse) time = std::clamp(time, 0.0f, 5250.0f);
  answer.time = time;
  answer.lobbyId = LobbyId();
  answer.playerId = UniversalConstants::PlayerId();
  answer.getQuestion = !_isFrozen;
  answer.currentRound = _currentRound;
  _currentAnswerToSend = answer;
}

// Reached both from the hub's event and from ReleaseCard(). Clearing the held answer makes the
// later call do nothing, so the answer goes out once and the round advances once.
void BattleRoyalHandler::HandleCardMovedOut() {
  if (!_currentAnswerToSend || _watching) return;
  Send(SocketEvents::ANSWER, *_currentAnswerToSend);
  _currentAnswerToSend.reset();
  ++_currentRound;
}

// Unlike an answer, a tool is sent at once. Its flag stays set until the next round starts, while
// the tool's name is cleared again as soon as the message is out.
void BattleRoyalHandler::SendTool(SwipeActions tool, const char* name, bool getQuestion) {
  if (_watching) return;
  _currentToolEnum = tool;
  _currentTool = name;
  if (tool == SwipeActions::FREEZE) _isFrozen = true;
  if (tool == SwipeActions::PASS) _isPass = true;
  if (tool == SwipeActions::SHOW) _isShowInUse = true;
  Network::ToolEvent event;
  event.qusId = _currentQuestionId;
  event.tool = name;
  event.time = BRScoreHandler::TimeTaken();
  event.lobbyId = LobbyId();
  event.playerId = UniversalConstants::PlayerId();
  event.getQuestion = getQuestion ? 1 : 0;
  event.currentRound = _currentRound;
  Send(SocketEvents::TOOL, event);
  _currentTool.clear();
}

void BattleRoyalHandler::HandleValidateAnswer(const Network::ValidateAnswerEvent& reply) {
  // A late reply to an earlier question must not overwrite the current counts, but the next
  // question it may carry is still taken below.
  if (reply.qusId == _currentQuestionId) {
    PassCount = reply.tools.pass;
    FreezeCount = reply.tools.freeze;
    ShowCount = reply.tools.show;
    LifeCount = reply.tools.life;
  }
  if (reply.questionData) HandleQuestion(*reply.questionData);
  if (_isFrozen) {
    // Kept for SendAnswer(), which judges a frozen card by this reply's isCorrect.
    _cachedValidateAnswerEvent = reply;
    if (_battleRoyalUI) _battleRoyalUI->UpdateFreezeIndicator(reply.tools.freeze);
  }
  if (_isShowInUse) {
    _cachedValidateAnswerEvent = reply;
    if (_battleRoyalUI) _battleRoyalUI->UpdateShowIndicator(reply.tools.show);
  }
}

void BattleRoyalHandler::QuestionFailed() {
  if (scoreHandler) scoreHandler->PrepareForNextRound(true);
  // The failed answer must be held before the card starts to leave, since the exit is what sends
  // it.
  SendAnswer(SwipeActions::FAIL);
  if (_battleRoyalUI) _battleRoyalUI->TimeUp();
  if (_currentCard)
    if (auto* swipe = _currentCard->get_component<SwipeEffect>()) swipe->MoveOutCard();
  MyLogger::Log("Question failed");
}

void BattleRoyalHandler::GetActiveLobbies() {
  Network::OrderedMap<std::string, std::uint64_t> data;
  // The id goes as a number here, while FIRST_QUESTION and WATCH_GAME send it as text.
  data["playerId"] = UniversalConstants::PlayerId();
  Send(SocketEvents::GET_ACTIVE_LOBBIES, data);
}

namespace {
int ParseClub(const std::string& text) {
  if (text.empty()) return 0;
  try {
    std::size_t used = 0;
    const long v = std::stol(text, &used);
    // Where long has 64 bits, stol accepts values an int cannot hold; "3000000000" gives 0 here
    // instead of a changed number from the cast.
    if (used != text.size() || v < INT32_MIN || v > INT32_MAX) return 0;
    return static_cast<int>(v);
  } catch (const std::exception&) {
    return 0;
  }
}
}  // namespace

void BattleRoyalHandler::HandleEliminateEvent(const Network::EliminatedEvent& eliminatedEvent) {
  GameStatusSO::Shared().CurrentGameState = Utils::GameState::NONE;
  GetActiveLobbies();
  const int clubId = ParseClub(eliminatedEvent.mostPlayedClub);
  if (_battleRoyalUI) {
    // The game goes on without this player, who may watch the rest from the reward screen.
    if (auto* screen = _battleRoyalUI->_gameEndRewardScreen) screen->SetWatchable(true);
    _battleRoyalUI->GameEnd(SocketEvents::ELIMINATED, eliminatedEvent, clubId);
  }
  if (auto* hub = Utils::GameEvents::Current()) _onLobbyExpired = hub->OnLobbyExpired.Add([this] { HandleLobbyExpiry(); });
  MyLogger::Log("ELIMINATED " + Network::MySerializer::Serialize(eliminatedEvent));
  // Cancels a round already waiting for its display time, so its card does not come up after the
  // elimination.
  WaitForTimeAndStartRoundHandle.stop();
}

void BattleRoyalHandler::HandleGameEndEvent(const Network::EliminatedEvent& eliminatedEvent) {
  GameStatusSO::Shared().CurrentGameState = Utils::GameState::NONE;
  GetActiveLobbies();
  // The club comes from the chosen category here, whereas an elimination takes it from the
  // message's mostPlayedClub.
  const int clubId = _categorySO ? _categorySO->CurrentParentTag() : 0;
  if (_battleRoyalUI) _battleRoyalUI->GameEnd(SocketEvents::GAME_END, eliminatedEvent, clubId);
  if (!UniversalConstants::IsGuest()) {
    if (auto* api = Network::APIHandler::Instance()) {
      // The callback captures nothing and writes only to the shared status, so the reply may
      // arrive after this handler is gone. A failed request leaves the old balances in place.
      api->GetAlltypebalance([](bool ok, std::optional<Network::AlltypebalancePOJO> data) {
        if (!ok || !data) return;
        auto& status = GameStatusSO::Shared();
        status.LockedBalance = data->affiliateWallet.lockedBalanceInDollar;
        status.FreeBalance = data->affiliateWallet.freeBalanceInDollar;
        status.WalletBalance = data->gameWallet.balance;
      });
    }
  }
  if (auto* hub = Utils::GameEvents::Current()) _onLobbyExpired = hub->OnLobbyExpired.Add([this] { HandleLobbyExpiry(); });
  MyLogger::Log("GAME_END " + Network::MySerializer::Serialize(eliminatedEvent));
  WaitForTimeAndStartRoundHandle.stop();
}

// ---- watching

void BattleRoyalHandler::StartWatching() {
  // A game can be watched only once: _watchEnded stays set after EndWatch() and bars a second
  // start.
  if (_watching || _watchEnded) return;
  _watching = true;
  _watchedCards = 0;
  _watchAnswer = -1;
  // An answer still held is dropped, so releasing its card later sends nothing for a player who is
  // out.
  _currentAnswerToSend.reset();
  // The silence check was off since the elimination and resumes with _watching. Starting from an
  // old time, it could throw the watcher out at once.
  _lastSignOfGame = ServerNow();
  if (_battleRoyalUI) _battleRoyalUI->SetWatching(true);
  MyLogger::Log("Watching the rest of the game " + LobbyId());
  SendWatchGame();
}

// Sent when watching starts and again on each PLAYER_CONNECTED while it lasts.
void BattleRoyalHandler::SendWatchGame() {
  Network::OrderedMap<std::string, std::string> data;
  data["playerId"] = SessionPlayerId();
  data["lobbyId"] = LobbyId();
  Send(SocketEvents::WATCH_GAME, data);
}

void BattleRoyalHandler::LeaveWatch() {
  if (!_watching) return;
  // The reward screen's own back action is preferred; the direct way to the lobby is for when
  // there is no such screen.
  auto* end = _battleRoyalUI ? _battleRoyalUI->_gameEndRewardScreen : nullptr;
  if (end) return end->OnClickBack();
  GoToLobby();
}

// What a watcher does with the game's messages; false leaves one to the ordinary handling
// (the next lobby's data, the boards).
bool BattleRoyalHandler::HandleWatchEvent(SocketEvents kind, const std::string& data) {
  using Network::MySerializer;
  // Signs of life are noted here as well, because most of these messages are consumed below and do
  // not reach the bookkeeping in HandleReceivedSocketEvent().
  if (kind == SocketEvents::QUESTION || kind == SocketEvents::NEW_QUESTION || kind == SocketEvents::WATCH_GAME ||
      kind == SocketEvents::ROUND_RESULT)
    _lastSignOfGame = ServerNow();
  switch (kind) {
    case SocketEvents::QUESTION:
    case SocketEvents::NEW_QUESTION:
      // Watched questions use the same scheduling as played ones; StartRound() branches to
      // StartWatchRound() when the time comes.
      if (auto q = MySerializer::Deserialize<Network::QuestionEvent>(data)) HandleQuestion(*q);
      return true;
    case SocketEvents::WATCH_GAME:
      if (auto w = MySerializer::Deserialize<Network::WatchStateEvent>(data))
        if (_battleRoyalUI && _battleRoyalUI->txt_playerCount)
          _battleRoyalUI->txt_playerCount->text = std::to_string(w->playerCount);
      return true;
    case SocketEvents::ROUND_RESULT:
      if (auto r = MySerializer::Deserialize<Network::RoundResultEvent>(data)) {
        // A result for a card not shown (it came before its time) still gives the count.
        const bool ours = r->qusId == _currentQuestionId && _currentCard;
        if (ours) _watchAnswer = r->answer;
        if (_battleRoyalUI) _battleRoyalUI->ShowWatchAnswer(ours ? r->answer : -1, r->playerCount);
      }
      return true;
    case SocketEvents::WATCH_END: {
      // One payload is read as two records, the player's own result and the watch's outcome.
      // Unless both parse, the watch goes on.
      auto result = MySerializer::Deserialize<Network::EliminatedEvent>(data);
      auto end = MySerializer::Deserialize<Network::WatchEndEvent>(data);
      if (result && end) EndWatch(*result, *end);
      return true;
    }
    case SocketEvents::PLAYER_CONNECTED:
      // A new socket after a drop: the server hears again that this player watches.
      SendWatchGame();
      return false;
    case SocketEvents::START_GAME:
    case SocketEvents::VALIDATE_ANSWER:
    case SocketEvents::VERIFY_TOOL:
    case SocketEvents::ANSWER:
    case SocketEvents::ELIMINATED:
    case SocketEvents::GAME_END:
      return true;  // a watcher plays no more: nothing of its own game is redone
    default:
      return false;
  }
}

// The watcher's counterpart of StartRound(): it shows the card and timer but leaves the tools,
// lives and score handler alone.
void BattleRoyalHandler::StartWatchRound(const Network::QuestionEvent& question) {
  if (_gameStartTimer) _gameStartTimer->Close();
  _currentQuestionId = question.question1.id;
  _currentRound = question.currentRound;
  _watchAnswer = -1;
  if (!_cardPool.IsReady()) _cardPool.Init(_cardParent);
  _currentCard = _cardPool.Take();
  if (_currentCard) {
    _currentCard->Init(question.question1, GetNextImage(), _battleRoyalUI);
    if (auto* second = _currentCard->get_component<SecondCard>()) {
      second->set_enabled(true);
      second->MakeFirst();
    }
    // Shown, not played: neither a drag, a double tap nor a key reaches the card.
    for (auto* swipe : _currentCard->node().get_components<SwipeEffect>()) swipe->set_enabled(false);
    for (auto* tap : _currentCard->node().get_components<DoubleTap>()) tap->set_enabled(false);
    _currentCard->node().set_as_last_sibling();
    _currentCard->node().set_active(true);
    LogCardShown(question);
  }
  ++_watchedCards;
  if (_battleRoyalUI) {
    _battleRoyalUI->ShowWatchAnswer(-1, -1);
    _battleRoyalUI->UpdateRound(question.playerCount, 0, UnixTimeStampToDateTime(question.nextQuesTime));
    _battleRoyalUI->SimTimer();
  }
}

void BattleRoyalHandler::EndWatch(const Network::EliminatedEvent& result, const Network::WatchEndEvent& end) {
  _watching = false;
  _watchEnded = true;
  _watchWinner = end.winnerName;
  // The pending round is stopped before the card is released, so it cannot take a new card from
  // the pool after the watch has ended.
  WaitForTimeAndStartRoundHandle.stop();
  ReleaseCard();
  MyLogger::Log("Watched to the end of " + end.lobbyId + ", won by " + end.winnerName);
  if (!_battleRoyalUI) return;
  _battleRoyalUI->SetWatching(false);
  if (auto* screen = _battleRoyalUI->_gameEndRewardScreen) screen->SetWatchable(false);
  // Shown as ELIMINATED although WATCH_END brought it, because the result is still that of a
  // player who went out before the end.
  _battleRoyalUI->GameEnd(SocketEvents::ELIMINATED, result, ParseClub(result.mostPlayedClub));
}

void BattleRoyalHandler::GoToLobby() {
  // Goes through the scene handler when there is one; otherwise the lobby scene is loaded directly
  // by name.
  if (auto* scenes = Utils::SceneHandler::Instance()) return scenes->GoToLobbyScene();
  engine().load_scene(std::string(UniversalConstants::LobbySceneName));
}

}  // namespace Varnelo
