/*
 * Runs the lobby scene: it turns socket events and REST answers into screen changes, lobby data
 * and the start of a game. Lobby data starts the countdown and the watch on the first lobby; a
 * chosen topic leads to a join request, the server's LOBBY_JOINED event to the wait screen, and
 * START_GAME to the game scene. When a lobby expires without a game, the next one is requested.
 * Loading indicators are counted by reason, so whatever shows one must see it hidden under the
 * same reason. _currentScreen and UniversalConstants::CurrentScreen are kept in step by the main
 * screen changes, while the wallet alters just the first.
 */
#include "lobby/lobby_handler.hpp"

#include <algorithm>

#include "engine/node.hpp"
#include "engine/platform/device.hpp"
#include "engine/tween/tweens.hpp"
#include "lobby/category_selection_screen.hpp"
#include "lobby/category_so.hpp"
#include "lobby/fallback_image_downloader.hpp"
#include "lobby/joined_players.hpp"
#include "lobby/lobby_countdown.hpp"
#include "lobby/lobby_screen.hpp"
#include "lobby/lobby_wait_screen.hpp"
#include "lobby/rules_wallet_screens.hpp"
#include "localization/localization_system.hpp"
#include "network/api/api_handler.hpp"
#include "core/json/my_serializer.hpp"
#include "core/logger/my_logger.hpp"
#include "network/monitoring/monitoring.hpp"
#include "core/records/socket_events.hpp"
#include "network/socket/socket_wrapper.hpp"
#include "results/previous_leaderboards.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/preferences.hpp"
#include "session/scene_handler.hpp"
#include "session/server_time_keeper.hpp"
#include "session/session_keys.hpp"
#include "session/universal_constants.hpp"
#include "core/ui/loading_indicator.hpp"
#include "core/ui/screen_transitions.hpp"

namespace Varnelo::BattleRoyal {

namespace Reason = Utils::LoadingReason;
using Localization::LocalizationSystem;
using Network::APIHandler;
using Network::MyLogger;
using Network::MySerializer;
using Network::SocketEvents;
using Network::SocketMessageEvent;
using Network::SocketWrapper;
using Utils::GameEvents;
using Utils::GameState;
using Utils::GameStatusSO;
using Utils::LoadingIndicatorLogo;
using Utils::Screens;
using Utils::SocketState;
using Utils::UniversalConstants;

namespace {

GameStatusSO& Status() { return GameStatusSO::Shared(); }

// Unreadable text gives none and a logged error, and the callers then drop the event's data.
template <class T>
std::optional<T> Parse(const std::string& text, const char* what) {
  std::string error;
  auto value = MySerializer::Deserialize<T>(text, error);
  if (!value) MyLogger::LogError(std::string("Unreadable ") + what + ": " + error, Network::ErrorTypes::SOCKET_EVENT);
  return value;
}

void Send(SocketEvents kind, const Network::JsonValue& data) { SocketWrapper::SendEvent(SocketMessageEvent(kind, data)); }

void UpdateServerTime(std::int64_t ms) {
  if (auto* keeper = Utils::ServerTimeKeeper::Instance()) keeper->UpdateServerTime(ms);
}

}  // namespace

std::string LobbyHandler::CurrentLanguage() {
  if (auto* loc = LocalizationSystem::Instance()) return loc->CurrentLanguage();
  return LocalizationSystem::kDefaultLanguage;
}

// ---- start and end

void LobbyHandler::start() {
  // A store set beforehand is kept; the shared one is the default.
  if (!_categorySO) _categorySO = &CategorySO::Shared();
  start_task("LobbyStart", StartSequence());
}

engine::Task LobbyHandler::StartSequence() {
  if (auto* gestures = Utils::TouchGesture::Instance())
    _onGesture = gestures->OnTouchGestureDetect.Add([this](Gesture g) { switchResultScreen(g); });
  // A new lobby scene starts as not joined, which also lets update() give the display back after a
  // game.
  Status().CurrentGameState = GameState::NONE;
  auto& prefs = Utils::Preferences::Get();
  // The mark is used up here, so the extra request for lobbies is made once.
  if (prefs.get_int(Utils::SessionKeys::InGame, 0) == 1) {
    prefs.delete_key(Utils::SessionKeys::InGame);
    GetActiveLobbies();
  }
  _categorySO->Categorys.clear();
  FetchCategories(false);
  if (prefs.get_int(Utils::SessionKeys::PlayAgain, 0) != 0) {
    // Straight to the topics: the lobby screen never shows, not even while they load.
    if (Status().CurrentSocketState == SocketState::CONNECTED && _categorySelectionScreen) {
      ShowAtOnce(&_categorySelectionScreen->node());
      _currentScreen = _categorySelectionScreen;
      UniversalConstants::CurrentScreen = Screens::CategorySelectionScreen;
    }
    // The topics were cleared above, so unless their answer is already in, a connected client gets
    // the loading indicator here and a retry every second until they arrive.
    ShowCategorySelectionScreen();
  } else {
    ShowLobbyScreen();
  }
  // Removed so that the next lobby scene opens on the lobby screen again.
  prefs.delete_key(Utils::SessionKeys::PlayAgain);
  if (auto* hub = GameEvents::Current()) {
    // These callbacks hold this, so their handles are kept and reset in on_destroy.
    _onSocket = hub->OnSocketEventReceived.Add(
        [this](SocketEvents kind, const std::string& data) { HandleSocketEvents(kind, data); });
    _onExpired = hub->OnLobbyExpired.Add([this] { HandleLobbyExpiry(); });
    hub->PlayDefaultMusic();
  }
  _onLanguage = LocalizationSystem::OnLanguageDataUpdated.Add([this] { HandleOnLocalizationDataUpdate(); });
  co_await engine::seconds(1);
  if (!UniversalConstants::IsGuest()) {
    if (auto* api = APIHandler::Instance()) {
      // The callback writes to the shared status and captures nothing, so it does not depend on
      // this handler still existing.
      api->GetAlltypebalance([](bool ok, std::optional<Utils::AlltypebalancePOJO> data) {
        if (!ok || !data) return;
        Status().LockedBalance = data->affiliateWallet.lockedBalanceInDollar;
        Status().FreeBalance = data->affiliateWallet.freeBalanceInDollar;
        Status().WalletBalance = data->gameWallet.balance;
      });
    }
  }
  // Loads the rules ahead of a click, without showing the indicator.
  UpdateRules({}, false);
  co_await engine::seconds(1);
  if (auto* monitoring = Network::Monitoring::Instance()) monitoring->PushRecords();
  _startDone = true;
}

void LobbyHandler::on_destroy() {
  // A tap still waiting for the lobby has its indicator up, and after this handler ends its own
  // code could no longer hide it.
  if (_categoriesAskedBeforeWatch) LoadingIndicatorLogo::Hide(Reason::LobbyWatch);
  _onSocket.Reset();
  _onExpired.Reset();
  _onLanguage.Reset();
  _categoryRetry.kill();
}

// ---- socket

void LobbyHandler::GetActiveLobbies() {
  // The answer comes back as a LOBBY_DATA event, which leads to LobbyDataUpdate.
  Send(SocketEvents::GET_ACTIVE_LOBBIES, Network::JsonValue{{"playerId", UniversalConstants::PlayerId()}});
}

void LobbyHandler::WatchCurrentLobby() {
  if (const auto* lobby = CurrentLobby())
    Send(SocketEvents::WATCH_LOBBY,
         Network::JsonValue{{"playerId", UniversalConstants::PlayerId()}, {"lobbyId", lobby->lobbyId}});
  for (int reason : {Reason::LobbyWatch, Reason::LeavingLobby, Reason::LobbyExpiry, Reason::CategorySelection})
    LoadingIndicatorLogo::Hide(reason);
  // Must be set before a waiting tap is replayed below, because ShowCategorySelectionScreen turns
  // back while the state is DISCONNECTED.
  Status().CurrentSocketState = SocketState::CONNECTED;
  if (_categoriesAskedBeforeWatch) {
    // Lowered before the replay so that a later tap can wait again. The tap counts only if the
    // player is still on the lobby screen.
    _categoriesAskedBeforeWatch = false;
    if (_currentScreen == _lobbyScreen && UniversalConstants::CurrentScreen == Screens::LobbyScreen)
      ShowCategorySelectionScreen();
  }
}

void LobbyHandler::GetLeaderboard() {
  // Here the player id goes out as text, unlike the number sent in the other requests.
  Send(SocketEvents::GET_LEADERBOARD_HISTORY, Network::JsonValue{{"playerId", std::to_string(UniversalConstants::PlayerId())},
                                                                 {"userName", UniversalConstants::PlayerName()}});
}

void LobbyHandler::HandleSocketEvents(SocketEvents eventName, const std::string& eventData) {
  const auto name = Network::SocketEventMapping::GetString(eventName);
  MyLogger::Log("Event: " + std::string(name ? *name : "?") + ", Data: " + eventData);
  switch (eventName) {
    case SocketEvents::START_GAME:
      if (auto e = Parse<Network::StartGameEventData>(eventData, "START_GAME")) StartOfGame(*e);
      break;
    case SocketEvents::ELIMINATED:
      (void)Parse<Network::EliminatedEvent>(eventData, "ELIMINATED");
      // The lobbies are requested even when the event's data could not be read; nothing of it is
      // used.
      GetActiveLobbies();
      break;
    case SocketEvents::LOBBY_DATA:
      if (auto e = Parse<Network::LobbyDataEvent>(eventData, "LOBBY_DATA")) {
        // The clock is set first because the countdown started by LobbyDataUpdate measures against
        // it.
        UpdateServerTime(e->currentServertime);
        LobbyDataUpdate(e->lobbyData, false);
      }
      break;
    case SocketEvents::RECENT_JOINED:
      if (auto e = Parse<Network::RecentlyJoinedEvent>(eventData, "RECENT_JOINED")) {
        // Passing true takes over the new counts without sending another watch request for every
        // player who joins.
        LobbyDataUpdate(e->lobbyData, true);
        if (UniversalConstants::CurrentScreen == Screens::LobbyWaitScreen && joinedPlayers)
          joinedPlayers->HandleRecentlyJoined(e->player);
      }
      break;
    case SocketEvents::PLAYER_CONNECTED:
      if (auto e = Parse<Network::PlayerConnectedEvent>(eventData, "PLAYER_CONNECTED")) {
        GetActiveLobbies();
        UpdateServerTime(e->currentServertime);
        if (_fallbackImageDownloader) _fallbackImageDownloader->UpdateFallbackData(false);
      }
      break;
    case SocketEvents::LOBBY_JOINED:
      if (auto e = Parse<Network::RecentlyJoinedEvent>(eventData, "LOBBY_JOINED")) LobbyJoined(*e);
      break;
    case SocketEvents::LEADERBOARD_HISTORY:
      if (auto e = Parse<Network::LeaderboardHistoryEvent>(eventData, "LEADERBOARD_HISTORY"))
        if (_leaderboard) _leaderboard->UpdateData(*e);
      break;
    default:
      break;
  }
}

// Takes the first entry as the current lobby. Data from LOBBY_DATA also enables the lobby and
// watches it, while data from RECENT_JOINED refreshes the list, countdown, count and prizes.
void LobbyHandler::LobbyDataUpdate(const std::vector<Network::LobbyDatum>& lobbies, bool fromRecentJoin) {
  // An empty list keeps what was known: every operation below needs a current lobby.
  if (lobbies.empty()) {
    MyLogger::LogWarning("Lobby data without lobbies");
    return;
  }
  _activeLobbies = lobbies;
  // A reference into the stored list, valid until _activeLobbies is assigned again.
  const auto& current = _activeLobbies[0];
  // Ignored while a countdown runs, so repeated lobby data does not restart it.
  if (lobbyCountdown) lobbyCountdown->StartCount(current.gameStartTime);
  for (int reason : {Reason::Reconnecting, Reason::LobbyExpiry, Reason::CategorySelection, Reason::SocketConnection})
    LoadingIndicatorLogo::Hide(reason);
  CurrentPlayerCount = current.playerCount;
  Prizes = current.prize;
  auto* hub = GameEvents::Current();
  if (hub) hub->LobbyPlayerCountUpdate(CurrentPlayerCount);
  // A joined player's id follows the current lobby, because StartOfGame accepts a start just for
  // this id. A player who has not joined keeps the old value.
  if (Status().CurrentGameState == GameState::INLOBBY) Status().LobbyId = current.lobbyId;
  if (!fromRecentJoin) {
    if (hub) hub->EnableLobby();
    WatchCurrentLobby();
    // A new current lobby means a game has ended: the results panel gets the fresh boards.
    if (current.lobbyId != _historyLobbyId) {
      // Remembered at once, so the boards are requested here once per change of lobby rather than
      // with every LOBBY_DATA.
      _historyLobbyId = current.lobbyId;
      GetLeaderboard();
    }
  }
}

void LobbyHandler::LobbyJoined(const Network::RecentlyJoinedEvent& event) {
  // The server's confirmation ends the join that JoinLobby began; the REST answer alone does not.
  _joinInFlight = false;
  Status().CurrentGameState = GameState::INLOBBY;
  if (!event.lobbyData.empty()) {
    Status().LobbyId = event.lobbyData[0].lobbyId;
    CurrentPlayerCount = event.lobbyData[0].playerCount;
  }
  if (joinedPlayers) joinedPlayers->HandleRecentlyJoined(event.player);
  // The joining indicator is hidden once the switch is done, or immediately if the wait screen is
  // already in front.
  ShowScreens({_lobbyWaitingScreen ? &_lobbyWaitingScreen->node() : nullptr},
              [] { LoadingIndicatorLogo::Hide(Reason::JoiningLobby); });
  _currentScreen = _lobbyWaitingScreen;
  _walletInFront = false;
  if (const auto& chosen = _categorySO->CurrentSelectedRecord()) _categorySO->currentCategoryAndParentTagItem = *chosen;
  if (auto* api = APIHandler::Instance()) {
    const auto& images = api->CategoryImages();
    // If no picture is stored for this tag, CurrentCategoryImage keeps its earlier value.
    if (auto it = images.find(_categorySO->CurrentParentTag()); it != images.end())
      _categorySO->CurrentCategoryImage = it->second;
    api->GetGameplayImages([](bool ok, std::optional<Utils::GameplayImagesBufferPOJO> data) {
      if (!ok || !data) return;
      auto* constants = UniversalConstants::Instance();
      if (!constants) return;
      // Cleared after a good answer has arrived, so a failed request leaves the previous pictures
      // in place.
      constants->GameplayImagesDict64.clear();
      Network::JsonValue keys = Network::JsonValue::array();
      for (const auto& [id, picture] : data->images) {
        constants->GameplayImagesDict64[id] = picture;
        keys.push_back(id);
      }
      MyLogger::Log("IMAGE Keys Updated: " + MySerializer::Serialize(keys));
    });
  }
  if (_lobbyWaitingScreen) _lobbyWaitingScreen->lobbyHandler = this;
  UniversalConstants::CurrentScreen = Screens::LobbyWaitScreen;
  // The display stays on while the player waits here and plays; the game's end gives it back.
  engine::Device::keep_screen_on(true);
}

// Starts the game if the event names the lobby this player joined. An empty id never matches, even
// when the stored id is empty too.
void LobbyHandler::StartOfGame(const Network::StartGameEventData& event) {
  if (event.lobbyId == Status().LobbyId.Get() && !event.lobbyId.empty()) {
    LoadingIndicatorLogo::Hide(Reason::JoiningLobby);
    auto* downloader = _fallbackImageDownloader;
    // Captures the downloader and a copy of the event but not this, because it is handed to the
    // scene change and may run after the lobby scene has gone.
    auto onComplete = [downloader, event] {
      if (downloader) downloader->LoadCurrentFallbackImages();
      Status().CurrentGameState = GameState::INGAME;
      Status().NextQuestionTime = event.nextQuesTime;
      Status().AnswerTime = event.answerTime;
      Status().PlayerCount = event.playerCount;
    };
    if (auto* scenes = Utils::SceneHandler::Instance()) scenes->GoToBattleRoyalScene(onComplete);
    else onComplete();
  } else {
    MyLogger::Log("False Start: " + event.lobbyId + ", Actual: " + Status().LobbyId.Get());
  }
  // The server time is taken from a start meant for another lobby as well.
  UpdateServerTime(event.currentServertime);
}

// Decides what an ended countdown means. With a minimum of 3, a joined player among 5 waits for
// START_GAME, while one among 2 gets the next lobby. That player stays INLOBBY, so LobbyDataUpdate
// moves the stored id on to the new lobby.
void LobbyHandler::HandleLobbyExpiry() {
  const auto* lobby = CurrentLobby();
  const std::int32_t minimum = lobby ? lobby->minimumPlayerCount : 0;
  MyLogger::Log("Current: " + std::to_string(CurrentPlayerCount) + "  Min: " + std::to_string(minimum));
  const auto state = Status().CurrentGameState;
  if (state == GameState::INLOBBY && CurrentPlayerCount >= minimum) return;  // START_GAME is on its way
  if (state == GameState::INGAME) return;
  // LobbyDataUpdate hides this again when a list with a lobby arrives.
  LoadingIndicatorLogo::Show(LocalizationSystem::GetLocalizedValue("loadinglobbyPopup"), Reason::LobbyExpiry);
  GetActiveLobbies();
  _joinInFlight = false;  // a join that never got its LOBBY_JOINED does not block the next lobby's
  // The topic screen stays: the player's choice joins the next lobby, which the request brings.
}

// ---- joining

void LobbyHandler::JoinLobby() {
  const auto* lobby = CurrentLobby();
  const auto& chosen = _categorySO->CurrentSelectedRecord();
  if (!lobby || !chosen) return;
  // One join at a time: a second click on CONFIRM (a double click) would be refused as a
  // second join, and that refusal takes the player out of the lobby.
  if (_joinInFlight || Status().CurrentGameState == GameState::INLOBBY) return;
  auto* api = APIHandler::Instance();
  if (!api) return;
  // Raised after the early returns, so none of them leaves it set. It falls on a failed answer, on
  // LOBBY_JOINED or on expiry.
  _joinInFlight = true;
  LoadingIndicatorLogo::Show(LocalizationSystem::GetLocalizedValue("joiningPopup"), Reason::JoiningLobby);
  // Copied because the current lobby and the chosen topic can change before the answer comes.
  const std::int32_t tag = chosen->parentTagItemId, sub = chosen->subCatId;
  const std::string lobbyId = lobby->lobbyId;
  api->JoinLobby(this, tag, sub, UniversalConstants::PlayerId(), UniversalConstants::PlayerName(), lobbyId, CurrentLanguage(),
                 [this, tag, sub, lobbyId](bool ok, std::optional<Utils::LobbyDataPOJO> data, bool alreadyJoined) {
                   // After a success the flag stays up until LOBBY_JOINED, which keeps a second
                   // click out in between.
                   if (!ok) _joinInFlight = false;
                   auto* rest = APIHandler::Instance();
                   // Depends on the lobby id in the answer and not on ok, so a refused join that
                   // carries one loads the picture too.
                   if (data && !data->lobbyId.empty() && rest)
                     rest->LoadCountdownImage(tag, sub, [](bool loaded, std::optional<Utils::CountdownImages> images) {
                       if (loaded && images && !images->images.empty())
                         Status().CountdownImageAsBase64 = images->images.front();
                     });
                   if (ok) return;  // LOBBY_JOINED follows
                   LoadingIndicatorLogo::Hide(Reason::JoiningLobby);
                   // Other refusals end here with the player still on the topic screen. Being
                   // joined already is resolved by leaving that lobby, after which the player can
                   // choose again.
                   if (!alreadyJoined || !rest) return;
                   LoadingIndicatorLogo::Show("Exiting Lobby! Please rejoin.", Reason::LeavingLobby);
                   rest->ExitLobby(
                       this, lobbyId, UniversalConstants::PlayerId(),
                       [this](bool exited) {
                         if (exited) {
                           // The state is reset before new lobbies are requested; while it is
                           // INLOBBY, LobbyDataUpdate would store the next lobby's id as joined.
                           Status().CurrentGameState = GameState::NONE;
                           Status().LobbyId = "";
                           GetActiveLobbies();
                           ShowLobbyScreen();
                         }
                         LoadingIndicatorLogo::Hide(Reason::LeavingLobby);
                       },
                       LobbyCountdown::AbsoluteTimeRemainingSeconds - 3);
                 });
}

// ---- categories and rules

void LobbyHandler::FetchCategories(bool fromButton) {
  // One request at a time. The retry in ShowCategorySelectionScreen calls this every second, and
  // those calls end here while an answer is pending.
  if (_isGettingCategories) return;
  auto* api = APIHandler::Instance();
  if (!api) return;
  _isGettingCategories = true;
  _categorySO->Categorys.clear();
  // Kept for the callback, so _categoryLanguage records the language that was asked for even if it
  // changes meanwhile.
  const std::string language = CurrentLanguage();
  api->GetCategories(this, language, [this, language, fromButton](bool ok, std::optional<Utils::CategoryPOJO> data,
                                                                     int code) {
    if (ok && data) {
      _categoryLanguage = language;
      for (const auto& c : data->categories) _categorySO->Categorys.push_back(Category::From(c));
      // A topic screen already in front is filled from here. For a fetch from the button, the
      // retry opens and fills the screen instead.
      if (!fromButton && dynamic_cast<CategorySelectionScreen*>(_currentScreen) && _categorySelectionScreen)
        _categorySelectionScreen->Init([this] { JoinLobby(); }, this);
      // Ends a picture pass for the previous topics before a new one clears and refills the same
      // images.
      CategoryTextureCoroutineHandle.stop();
      CategoryTextureCoroutineHandle = start_task("CategoryTextures", CategoryTextureCoroutine());
    } else if (code == 404) {
      // A 404 ends the retries. Other failures leave the timer running, and its next call fetches
      // again.
      _categoryRetry.kill();
      LoadingIndicatorLogo::Hide(Reason::CategorySelection);
    }
    _isGettingCategories = false;
  });
}

engine::Task LobbyHandler::CategoryTextureCoroutine() {
  auto* api = APIHandler::Instance();
  if (!api) co_return;
  api->ClearImages();
  // A copy: the tree may be replaced while the pictures are asked for.
  const auto categories = _categorySO->Categorys;
  for (const auto& category : categories) {
    for (const auto& sub : category.subCats) {
      api->LoadCategoryImages(sub.subCategoryId, sub.subCategoryImgUrl);
      for (const auto& tag : sub.parentTagItems) {
        api->LoadCategoryImages(tag.id, tag.image);
        if (!tag.icon.empty()) api->LoadSubCatIcons(tag.id, tag.icon);
      }
    }
    // One category's pictures are requested per frame, which spreads the requests out.
    co_await engine::next_frame();
  }
}

void LobbyHandler::UpdateRules(std::function<void(bool)> action, bool isOnclickGameruleBTN) {
  if (isOnclickGameruleBTN) LoadingIndicatorLogo::Show(Reason::OfficialRules);
  // Rules that are already loaded return here without calling action.
  if (_isRulesUpdated) {
    LoadingIndicatorLogo::Hide(Reason::OfficialRules);
    return;
  }
  auto* api = APIHandler::Instance();
  if (!api) return LoadingIndicatorLogo::Hide(Reason::OfficialRules);
  api->GetRules(this, CurrentLanguage(), isOnclickGameruleBTN,
                [this, action](bool ok, std::optional<Utils::OfficialRulesPOJO> rules) {
                  LoadingIndicatorLogo::Hide(Reason::OfficialRules);
                  if (!ok || !rules) return;
                  _isRulesUpdated = true;
                  // Stored before action runs: OnClickOfficialRules then finds the data and opens
                  // the screen instead of asking again.
                  OfficialRulesData = *rules;
                  OfficialRulesScreen::set_rules(*rules);
                  if (action) action(false);
                });
}

void LobbyHandler::HandleOnLocalizationDataUpdate() {
  // Topics and rules are both in the old language now. The rules flag below has to be lowered
  // first, or UpdateRules would return without a request.
  _categorySO->ClearMap();
  FetchCategories(false);
  _isRulesUpdated = false;
  UpdateRules({}, false);
}

// ---- screens

void LobbyHandler::ShowScreens(const std::vector<engine::Node*>& screens, std::function<void()> done) {
  // Already in front alone: no fade out and in of the same screen.
  const bool shown =
      screensManager && !screensManager->IsSwitching() &&
      std::all_of(screensManager->_screens.begin(), screensManager->_screens.end(), [&](engine::Node* s) {
        // A screen matches when it is active exactly if it was asked for, so an extra active
        // screen also forces a switch.
        return !s || s->active_self() == (std::find(screens.begin(), screens.end(), s) != screens.end());
      });
  // The manager receives done along with a switch; with no switch or no manager it runs
  // immediately.
  if (screensManager && !shown) screensManager->ShowScreen(screens, std::move(done));
  else if (done) done();
}

// Switches without a transition and leaves _currentScreen to the caller.
void LobbyHandler::ShowAtOnce(engine::Node* screen) {
  if (!screensManager || !screen) return;
  for (engine::Node* s : screensManager->_screens)
    if (s) s->set_active(s == screen);
}

void LobbyHandler::ShowLobbyScreen() {
  std::vector<engine::Node*> screens;
  if (_lobbyScreen) screens.push_back(&_lobbyScreen->node());
  if (_leaderboardScreen) screens.push_back(_leaderboardScreen);
  ShowScreens(screens);
  if (_lobbyScreen) _lobbyScreen->Init([this] { ShowCategorySelectionScreen(); });
  _currentScreen = _lobbyScreen;
  _walletInFront = false;
  // Set to true first because CloseResultsPanel returns early on a closed panel; this way the
  // lobby screen, panel and navigation are put into the closed state every time.
  IsResultOpen = true;
  CloseResultsPanel();
  UniversalConstants::CurrentScreen = Screens::LobbyScreen;
}

void LobbyHandler::ShowCategorySelectionScreen() {
  if (Status().CurrentSocketState == SocketState::DISCONNECTED) {
    MyLogger::LogError("Socket not Connected!");
    // The lobby screen shows before its data comes (and again after every scene change): a tap
    // then waits under the indicator for the lobby instead of being dropped.
    if (_currentScreen == _lobbyScreen && !_categoriesAskedBeforeWatch) {
      // WatchCurrentLobby reads this and calls this method again once the lobby has arrived.
      _categoriesAskedBeforeWatch = true;
      LoadingIndicatorLogo::Show(Reason::LobbyWatch);
    }
    return;
  }
  if (!_categorySO->Categorys.empty()) {
    // This call may itself come from the retry, which has no more work once there are topics.
    _categoryRetry.kill();
    LoadingIndicatorLogo::Hide(Reason::LobbyWatch);
    LoadingIndicatorLogo::Hide(Reason::CategorySelection);
    ShowScreens({_categorySelectionScreen ? &_categorySelectionScreen->node() : nullptr});
    if (_categorySelectionScreen) _categorySelectionScreen->Init([this] { JoinLobby(); }, this);
    _currentScreen = _categorySelectionScreen;
    _walletInFront = false;
    UniversalConstants::CurrentScreen = Screens::CategorySelectionScreen;
    return;
  }
  LoadingIndicatorLogo::Show(LocalizationSystem::GetLocalizedValue("loadingcategoriesPopup"), Reason::CategorySelection);
  FetchCategories(true);
  // Replaces an earlier timer, so repeated taps do not stack up retries.
  _categoryRetry.kill();
  // Calls this same method each second until topics are there, the socket is down or a 404 stops
  // it.
  _categoryRetry = engine::tween::delayed_call(1.0f, [this] { ShowCategorySelectionScreen(); });
  _categoryRetry.set_link(&node());
}

// Shows the wait screen alone; the joined state and the screen lock are set in LobbyJoined.
void LobbyHandler::ShowLobbyWaitScreen() {
  ShowScreens({_lobbyWaitingScreen ? &_lobbyWaitingScreen->node() : nullptr});
  if (_lobbyWaitingScreen) _lobbyWaitingScreen->lobbyHandler = this;
  _currentScreen = _lobbyWaitingScreen;
  _walletInFront = false;
  UniversalConstants::CurrentScreen = Screens::LobbyWaitScreen;
}

void LobbyHandler::OpenResultsPanel() {
  IsResultOpen = true;
  if (_lobbyScreen) _lobbyScreen->UpdateState(true);
  if (_leaderboardPanel) _leaderboardPanel->Expand();
  if (navContainer) navContainer->set_active(false);
  // The previous games are fetched fresh each time the results open.
  GetLeaderboard();
}

void LobbyHandler::CloseResultsPanel() {
  // Repeated calls, as from scrolling, end here without shrinking the panel again.
  if (!IsResultOpen) return;
  IsResultOpen = false;
  if (_lobbyScreen) _lobbyScreen->UpdateState(false);
  if (_leaderboardPanel) _leaderboardPanel->Shrink();
  if (navContainer) navContainer->set_active(true);
}

void LobbyHandler::switchResultScreen(Gesture gesture) {
  // Swipes count just while the lobby screen is both visible and current, so not behind the
  // wallet.
  if (!_lobbyScreen || !_lobbyScreen->node().active_in_hierarchy() || _currentScreen != _lobbyScreen) return;
  if (gesture == Gesture::SWIPE_DOWN) CloseResultsPanel();
  else if (gesture == Gesture::SWIPE_UP) OpenResultsPanel();
}

void LobbyHandler::ScrollValueForLeaderboard(engine::Vec2 value) {
  // A y of 1 or more closes the panel; 0.99 leaves it open.
  if (value.y >= 1) CloseResultsPanel();
}

void LobbyHandler::ShowWalletScreen() {
  _walletInFront = true;
  // In front of the lobby screen, so the lobby's swipes leave the results panel alone.
  _currentScreen = _walletScreen;
  if (_walletScreen) _walletScreen->ShowScreen({}, 0, engine::Ease::Linear);
}

void LobbyHandler::HideWalletScreen() {
  _walletInFront = false;
  // Closing returns to the lobby screen whatever was in front before the wallet opened.
  _currentScreen = _lobbyScreen;
  if (_walletScreen) _walletScreen->HideScreen({}, engine::Ease::Linear);
}

void LobbyHandler::OnClickOfficialRules(bool sound) {
  // Without data this asks for the rules and is called again by the answer. That second call
  // passes false, so the click sounds once.
  if (OfficialRulesData) {
    // Both flags rise and fall together; the back key handler reads IsRulesOpen to close the rules
    // first.
    IsRulesOpen = true;
    UniversalConstants::IsRulesActive = true;
    if (_officialRuleScreen) _officialRuleScreen->ShowScreen({}, 0.5f, engine::Ease::Linear);
  } else {
    UpdateRules([this](bool s) {
      OnClickOfficialRules(s);
    }, true);
  }
  if (sound)
    if (auto* hub = GameEvents::Current()) hub->ButtonSound(1);
}

void LobbyHandler::OnClickCloseOfficialRules() {
  IsRulesOpen = false;
  UniversalConstants::IsRulesActive = false;
  if (_officialRuleScreen) _officialRuleScreen->HideScreen({}, engine::Ease::Linear);
}

// Checked every frame, but the display is released just once, since the first condition then turns
// false.
void LobbyHandler::update() {
  // A player who is no longer joined (left, or moved out by the server) gives the display back.
  if (engine::Device::screen_kept_on() && Status().CurrentGameState == GameState::NONE)
    engine::Device::keep_screen_on(false);
}

}  // namespace Varnelo::BattleRoyal
