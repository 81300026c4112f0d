#pragma once
// The lobby scene's controller: its start sequence, the active lobbies the server pushes, the
// watched lobby, joining through the REST layer, the lobby's socket events, the countdown's
// end, the category tree and its pictures, the rules and balances, and the switches between
// the lobby's screens and panels, up to the switch to the game scene.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/task.hpp"
#include "engine/tween/handle.hpp"
#include "core/json/ordered_map.hpp"
#include "core/records/rest_records.hpp"
#include "core/records/socket_events.hpp"
#include "core/records/socket_records.hpp"
#include "core/event.hpp"
#include "ui/touch_gesture.hpp"

namespace engine {
class Node;
}

namespace Varnelo::Utils {
class ScreensManager;
class ScreenTransistions;
}  // namespace Varnelo::Utils

namespace Varnelo::BattleRoyal {

class CategorySO;
class CategorySelectionScreen;
class FallbackImageDownloader;
class LeaderboardScreen;
class LobbyCountdown;
class LobbyJoinedPlayerHandler;
class LobbyScreen;
class LobbyWaitScreen;
class OfficialRulesScreen;
class PreviousLeaderboards;

class LobbyHandler : public engine::Component {
 public:
  using Gesture = Utils::TouchGesture::TouchGestureEnum;

  // ---- class-wide state
  static inline std::int32_t CurrentPlayerCount = 0;
  static inline Network::OrderedMap<std::string, float> Prizes;
  static inline std::optional<Utils::OfficialRulesPOJO> OfficialRulesData;

  // ---- scene references
  Utils::ScreensManager* screensManager = nullptr;
  LobbyScreen* _lobbyScreen = nullptr;
  CategorySelectionScreen* _categorySelectionScreen = nullptr;
  LobbyWaitScreen* _lobbyWaitingScreen = nullptr;
  Utils::ScreenTransistions* _walletScreen = nullptr;
  Utils::ScreenTransistions* _officialRuleScreen = nullptr;
  CategorySO* _categorySO = nullptr;
  LobbyCountdown* lobbyCountdown = nullptr;
  LobbyJoinedPlayerHandler* joinedPlayers = nullptr;
  engine::Node* _leaderboardScreen = nullptr;  // shown beside the lobby screen
  PreviousLeaderboards* _leaderboard = nullptr;
  LeaderboardScreen* _leaderboardPanel = nullptr;
  FallbackImageDownloader* _fallbackImageDownloader = nullptr;
  engine::Node* navContainer = nullptr;

  bool IsResultOpen = false;
  bool IsRulesOpen = false;

  // ---- operations
  static void GetActiveLobbies();
  void WatchCurrentLobby();
  void GetLeaderboard();
  void HandleSocketEvents(Network::SocketEvents eventName, const std::string& eventData);
  void HandleLobbyExpiry();
  void HandleOnLocalizationDataUpdate();
  void JoinLobby();

  void ShowLobbyScreen();
  void ShowCategorySelectionScreen();
  void ShowLobbyWaitScreen();
  void OpenResultsPanel();
  void CloseResultsPanel();
  void switchResultScreen(Gesture gesture);
  void ScrollValueForLeaderboard(engine::Vec2 value);
  void ShowWalletScreen();
  void HideWalletScreen();
  void OnClickOfficialRules(bool sound);
  void OnClickCloseOfficialRules();
  void FetchCategories(bool fromButton);
  void UpdateRules(std::function<void(bool)> action, bool isOnclickGameruleBTN);

  // ---- what tests and the other screens read
  const std::vector<Network::LobbyDatum>& ActiveLobbies() const { return _activeLobbies; }
  const Network::LobbyDatum* CurrentLobby() const { return _activeLobbies.empty() ? nullptr : &_activeLobbies[0]; }
  engine::Component* CurrentScreen() const { return _currentScreen; }
  bool IsWalletInFront() const { return _walletInFront; }
  bool IsGettingCategories() const { return _isGettingCategories; }
  bool IsRulesUpdated() const { return _isRulesUpdated; }
  const std::string& CategoryLanguage() const { return _categoryLanguage; }
  bool IsStartSequenceDone() const { return _startDone; }

 protected:
  void start() override;
  void update() override;
  void on_destroy() override;

 private:
  engine::Task StartSequence();
  engine::Task CategoryTextureCoroutine();
  void LobbyDataUpdate(const std::vector<Network::LobbyDatum>& lobbies, bool fromRecentJoin);
  void LobbyJoined(const Network::RecentlyJoinedEvent& event);
  void StartOfGame(const Network::StartGameEventData& event);
  void ShowScreens(const std::vector<engine::Node*>& screens, std::function<void()> done = {});
  // Puts one screen in front without a transition (under the scene's fade-in).
  void ShowAtOnce(engine::Node* screen);
  static std::string CurrentLanguage();

  std::vector<Network::LobbyDatum> _activeLobbies;
  engine::Component* _currentScreen = nullptr;
  bool _walletInFront = false;
  bool _isRulesUpdated = false;
  bool _isGettingCategories = false;
  bool _startDone = false;
  // PLAY NOW was tapped before the lobby was known: categories open once it is watched.
  bool _categoriesAskedBeforeWatch = false;
  bool _joinInFlight = false;  // from the join request until LOBBY_JOINED or its refusal
  std::string _categoryLanguage;
  std::string _historyLobbyId;
  engine::TaskHandle CategoryTextureCoroutineHandle;
  engine::SequenceHandle _categoryRetry;
  Utils::Subscription _onGesture, _onSocket, _onExpired, _onLanguage;
};

}  // namespace Varnelo::BattleRoyal
