#pragma once
// The controller of the game scene: turns the server's socket events into rounds shown to
// every player at the same server time, hands each card to the deck, turns gestures into
// ANSWER and TOOL messages, applies validation replies (judging answers itself while FREEZE
// runs), keeps the question pictures coming, and hands over at elimination or game end.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "engine/singleton.hpp"
#include "engine/task.hpp"
#include "engine/ui/texture.hpp"
#include "gameplay/card.hpp"
#include "gameplay/game_mode_handlers.hpp"
#include "gameplay/watch_records.hpp"
#include "lobby/category_so.hpp"
#include "core/json/my_serializer.hpp"
#include "core/records/socket_events.hpp"
#include "core/records/socket_records.hpp"
#include "core/event.hpp"

namespace Varnelo::BattleRoyal {
class BattleRoyalUI;
}

namespace Varnelo {

class BRScoreHandler;
class GameStartTimer;

class BattleRoyalHandler : public engine::SceneSingleton<BattleRoyalHandler>, public IGameModeHandlers {
 public:
  using UtcTime = std::chrono::system_clock::time_point;
  using SocketEvents = Network::SocketEvents;

  // Static, so the counts outlive the scene: values from the last match remain until a new round
  // or a matching reply overwrites them.
  static inline std::int32_t PassCount = 0;
  static inline std::int32_t FreezeCount = 0;
  static inline std::int32_t ShowCount = 0;
  static inline std::int32_t LifeCount = 0;

  // Scene references.
  engine::Node* _cardParent = nullptr;
  CardPool _cardPool;
  // These raw pointers are not owned here and may be null, so the handler tests each one before
  // calling through it.
  GameStartTimer* _gameStartTimer = nullptr;
  BattleRoyal::BattleRoyalUI* _battleRoyalUI = nullptr;
  BRScoreHandler* scoreHandler = nullptr;
  BattleRoyal::CategorySO* _categorySO = &BattleRoyal::CategorySO::Shared();

  // Set once HandleQuestion has scheduled a round; from then on GetFirstQuestion returns without
  // sending.
  bool isAnyQuestionReceived = false;
  int count = 0;
  int prevRandomIndexForFallbackImages = -1;
  int _threshold = 3;

  // ---- IGameModeHandlers
  CardPool* GetCardPool() override { return &_cardPool; }
  SwipeActions CurrentToolEnum() const override { return _currentToolEnum; }
  // Changes the enum alone. The flags _isFrozen, _isPass and _isShowInUse are set by SendTool, and
  // the answer logic reads those.
  void SetCurrentToolEnum(SwipeActions tool) override { _currentToolEnum = tool; }
  // Throws std::logic_error, because rounds here are started by question events and not by a
  // caller.
  void NextQuestion() override;
  void QuestionFailed() override;

  void HandleReceivedSocketEvent(SocketEvents socketEvent, const std::string& eventData);
  void Current_OnQuestionSwiped(SwipeActions action);
  void HandleCardMovedOut();
  void HandleLobbyExpiry() { GetActiveLobbies(); }
  void GetFirstQuestion();
  void HandleStartGame();
  void HandleQuestion(Network::QuestionEvent questionEventData);
  void StartRound(Network::QuestionEvent questionEventData);
  void SendAnswer(SwipeActions action);
  // The last argument says whether the tool message also asks for the next question. FREEZE and
  // PASS do; SHOW does not, so the answer given after it makes the request.
  void FreezeTime() { SendTool(SwipeActions::FREEZE, "FREEZE", true); }
  void QuestionPassed() { SendTool(SwipeActions::PASS, "PASS", true); }
  void ShowOnQuestion() { SendTool(SwipeActions::SHOW, "SHOW", false); }
  void HandleValidateAnswer(const Network::ValidateAnswerEvent& reply);
  void HandleValidateTool(const Network::ValidateAnswerEvent& reply) { HandleValidateAnswer(reply); }
  void HandleEliminateEvent(const Network::EliminatedEvent& eliminatedEvent);
  void HandleGameEndEvent(const Network::EliminatedEvent& eliminatedEvent);
  void GetActiveLobbies();
  static float GetScoreThisQues();
  static UtcTime UnixTimeStampToDateTime(std::int64_t unixTimeStamp);
  static std::int64_t DateTimeToUnix(UtcTime date);
  void ReleaseCard();
  void GoToLobby();

  // ---- watching the rest of the game after elimination: cards at their time, no input, the
  // answer once each round closes, the reward screen again at the end.
  void StartWatching();
  // Leaves as the reward screen's back does.
  void LeaveWatch();
  bool IsWatching() const { return _watching; }
  bool WatchEnded() const { return _watchEnded; }
  int WatchedCards() const { return _watchedCards; }
  // The last closed round's right answer (1 TRUE, 0 FALSE), -1 while a card is open.
  int WatchAnswer() const { return _watchAnswer; }
  const std::string& WatchWinner() const { return _watchWinner; }

  // ---- question pictures
  engine::TexturePtr GetNextImage();
  void ParseAndStoreImages();
  void CheckAndFetchMoreImages(bool force);
  engine::TexturePtr GetFallBackImage();
  engine::TexturePtr LoadWebp(std::int32_t key, const std::string& imageAsBase64String);
  // What stands in for a picture that did not decode, reported to monitoring.
  engine::TexturePtr UndecodedPicture(std::int32_t key, const std::string& imageAsBase64String, bool notBase64,
                                      const std::string& error);
  void RecordMonitoringData(const std::string& type);
  // Runs a batch's decoding off the main thread: a worker thread of its own when empty; tests
  // run it where they choose.
  std::function<void(std::function<void()>)> RunDecode;
  // Replaces the batch request (tests); the REST handler's by default.
  std::function<void(std::function<void(bool, std::optional<std::map<std::int32_t, std::string>>)>)> RequestImages;

  // ---- read access
  std::string PlayerId();
  void SetPlayerId(const std::string& id);
  std::string LobbyId();
  void SetLobbyId(const std::string& id);
  Card* CurrentCard() const { return _currentCard; }
  int CurrentQuestionId() const { return _currentQuestionId; }
  int CurrentRound() const { return _currentRound; }
  // True once HandleStartGame or StartRound has filled the question set.
  bool IsGameInitialised() const { return _currentQuestionSet.has_value(); }
  bool HasPendingAnswer() const { return _currentAnswerToSend.has_value(); }
  bool IsRoundPending() const { return WaitForTimeAndStartRoundHandle.running(); }
  bool IsDecoding() const { return _decodingHandle.running(); }
  bool IsFrozen() const { return _isFrozen; }
  bool IsShowInUse() const { return _isShowInUse; }
  bool IsPass() const { return _isPass; }
  UtcTime QuestionScheduledAt() const { return _questionScheduledAt; }
  const Network::JsonValue& MonitoringDataDict() const { return _monitoringDataDict; }
  engine::TexturePtr CachedCurrentImage() const { return _cachedCurrentImage; }

 protected:
  void singleton_awake() override;
  void start() override;
  void singleton_destroy() override;
  void update() override;

 private:
  engine::Task StartSequence();
  engine::Task WaitForTimeAndStartRound(UtcTime displayTime, Network::QuestionEvent questionEventData);
  engine::Task DecodingPass();
  void SendTool(SwipeActions tool, const char* name, bool getQuestion);
  bool HandleWatchEvent(SocketEvents kind, const std::string& data);
  void SendWatchGame();
  void StartWatchRound(const Network::QuestionEvent& question);
  void EndWatch(const Network::EliminatedEvent& result, const Network::WatchEndEvent& end);
  void LogCardShown(const Network::QuestionEvent& question) const;
  UtcTime ServerNow() const;
  template <class T>
  void Send(SocketEvents kind, const T& data);

  SwipeActions _currentToolEnum = SwipeActions::NONE;
  std::optional<std::array<Network::QuestionData, 2>> _currentQuestionSet;
  int _currentQuestionId = 0;
  int _currentRound = 0;
  std::string _currentTool;
  bool _isFrozen = false, _isPass = false, _isShowInUse = false;
  std::string _playerId, _lobbyId;
  std::optional<Network::AnswerEvent> _currentAnswerToSend;
  Card* _currentCard = nullptr;
  UtcTime _questionScheduledAt{};
  engine::TaskHandle WaitForTimeAndStartRoundHandle;
  std::optional<Network::ValidateAnswerEvent> _cachedValidateAnswerEvent;
  engine::TaskHandle _decodingHandle;
  engine::TexturePtr _cachedCurrentImage;
  Network::JsonValue _monitoringDataDict = Network::JsonValue::object();
  std::mt19937 _random{std::random_device{}()};
  // Past the answer time plus this with no word of the game, the game is taken as gone.
  static constexpr std::chrono::seconds kQuietGameLimit{20};
  UtcTime _lastSignOfGame{};
  bool _gameOver = false, _leftQuietGame = false;
  bool _watching = false, _watchEnded = false;
  int _watchedCards = 0, _watchAnswer = -1;
  std::string _watchWinner;
  Utils::SubscriptionSet _subscriptions;
  Utils::Subscription _onLobbyExpired;
};

}  // namespace Varnelo
