#pragma once
// The reward screen at the end of a player's game: rank, prize, score, rounds, time played,
// players, best streak, avatar, flag and most played club, and the next lobby's countdown and
// prize table. Play again goes straight to category selection, back to the lobby screen; a
// guest is handed to the host's onboarding instead, by itself after a few seconds.
#include <tuple>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/clip_slot.hpp"
#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/math.hpp"
#include "engine/task.hpp"
#include "engine/ui/texture.hpp"
#include "core/json/ordered_map.hpp"
#include "core/records/socket_events.hpp"
#include "core/records/socket_records.hpp"

namespace engine {
class Image;
class Text;
class Button;
}  // namespace engine

namespace Varnelo::Utils {
class ScreenTransistions;
class Fader;
}  // namespace Varnelo::Utils

namespace Varnelo::BattleRoyal {

class GameEndRewardScreen : public engine::Component {
 public:
  using UtcTime = std::chrono::system_clock::time_point;

  // Where the stats come to rest, from their anchor in the layout.
  static constexpr float kStatsPanelY = 0;
  static constexpr double kMusicAfter = 3.4;

  Network::SocketEvents _eventName = Network::SocketEvents::UNDEFINED;
  UtcTime TimeForGameStart{};
  UtcTime _currentTime{};
  std::vector<engine::Color> rankColors;
  std::int32_t _guestUserEndScreenTime = 5;
  engine::TaskHandle _nativeSideRoutine;

  // Filled by the scene: the category store's club names and the burger menu's screen.
  std::function<std::string(std::int32_t)> _clubNameOf;
  std::function<void(int)> _setBurgerMenuScreen;
  // Filled by the game scene: starts watching the game (the screen has hidden itself).
  std::function<void()> _onWatch;

  Utils::ScreenTransistions* _mainPanel = nullptr;
  engine::Node* _statsPanel = nullptr;
  engine::Text* _txt_Title = nullptr;
  engine::Text* _txt_Prize = nullptr;
  engine::Text* _txt_rank = nullptr;
  engine::Text* _txt_score = nullptr;
  engine::Text* _txt_roundsCompleted = nullptr;
  engine::Text* _txt_playerCount = nullptr;
  engine::Text* _txt_streak = nullptr;
  engine::Text* _txt_duration = nullptr;
  engine::Text* _txt_userName = nullptr;
  engine::Text* _txt_clubName = nullptr;
  engine::Text* _txt_Countdown = nullptr;
  engine::Image* _imgUserAvatar = nullptr;
  engine::Image* _imgCountryFlag = nullptr;
  engine::Image* _imgClubFlag = nullptr;
  engine::Text* _imgTrophy = nullptr;  // an icon glyph: it takes the rank's colour like a picture
  // Behind the trophy; an elimination without a prize shows its own badge in their place.
  engine::Node* _trophyGlow = nullptr;
  engine::Node* _eliminatedBadge = nullptr;
  std::vector<engine::Node*> _prizeItems;
  // The next lobby's countdown and prizes once its start is known, a waiting line until then.
  engine::Node* _nextLobbyLive = nullptr;
  engine::Node* _nextLobbyWaiting = nullptr;
  engine::Node* _navigation = nullptr;
  engine::Button* _playAgainButton = nullptr;
  engine::Button* _backButton = nullptr;
  // Shown to a player put out while the game goes on: the rest of it can be watched.
  engine::Button* _watchButton = nullptr;
  Utils::Fader* _fader = nullptr;
  static constexpr auto layout_fields() {
    using S = GameEndRewardScreen;
    return std::tuple{engine::layout::field("rankColors", &S::rankColors),
                      engine::layout::field("_prizeItems", &S::_prizeItems),
                      engine::layout::field("_nextLobbyLive", &S::_nextLobbyLive),
                      engine::layout::field("_nextLobbyWaiting", &S::_nextLobbyWaiting),
                      engine::layout::field("_guestUserEndScreenTime", &S::_guestUserEndScreenTime),
                      engine::layout::field("_mainPanel", &S::_mainPanel),
                      engine::layout::field("_statsPanel", &S::_statsPanel),
                      engine::layout::field("_txt_Title", &S::_txt_Title),
                      engine::layout::field("_txt_Prize", &S::_txt_Prize),
                      engine::layout::field("_txt_rank", &S::_txt_rank),
                      engine::layout::field("_txt_score", &S::_txt_score),
                      engine::layout::field("_txt_roundsCompleted", &S::_txt_roundsCompleted),
                      engine::layout::field("_txt_playerCount", &S::_txt_playerCount),
                      engine::layout::field("_txt_streak", &S::_txt_streak),
                      engine::layout::field("_txt_duration", &S::_txt_duration),
                      engine::layout::field("_txt_userName", &S::_txt_userName),
                      engine::layout::field("_txt_clubName", &S::_txt_clubName),
                      engine::layout::field("_txt_Countdown", &S::_txt_Countdown),
                      engine::layout::field("_imgUserAvatar", &S::_imgUserAvatar),
                      engine::layout::field("_imgCountryFlag", &S::_imgCountryFlag),
                      engine::layout::field("_imgClubFlag", &S::_imgClubFlag),
                      engine::layout::field("_imgTrophy", &S::_imgTrophy),
                      engine::layout::field("_trophyGlow", &S::_trophyGlow),
                      engine::layout::field("_eliminatedBadge", &S::_eliminatedBadge),
                      engine::layout::field("_navigation", &S::_navigation),
                      engine::layout::field("_playAgainButton", &S::_playAgainButton),
                      engine::layout::field("_backButton", &S::_backButton),
                      engine::layout::field("_watchButton", &S::_watchButton),
                      engine::layout::field("_fader", &S::_fader)};
  }
  engine::ClipSlot _gameWinSound{this, "_gameWinSound"};
  engine::ClipSlot _gameLoseSound{this, "_gameLoseSound"};

  void Init(Network::SocketEvents eventName, const Network::EliminatedEvent& eliminatedEvent, int clubId);
  void UpdatePrizes(const Network::OrderedMap<std::string, float>& prizes);
  void StartCount(std::int64_t timeForGameStart);
  // Whether the next lobby's start is known: its countdown runs and has not reached zero.
  bool NextLobbyKnown() const { return _nextLobbyKnown; }
  void OnClickPlayAgain();
  void OnClickBack();
  void OnClickWatch();
  // Whether Init offers the Watch control: set for an elimination while the game goes on,
  // cleared when the game's end brings the screen back.
  void SetWatchable(bool watchable);
  bool IsWatchable() const { return _watchable; }

  bool IsShown() const { return _shown; }
  Network::SocketEvents EventName() const { return _eventName; }
  const Network::EliminatedEvent& Result() const { return _result; }
  bool HandedOver() const { return _handedOver; }
  // The club the game scene passed; the screen shows the record's own.
  int ClubId() const { return _clubId; }

  // 65 000 ms -> "1:5": minutes and seconds, no leading zeros.
  static std::string FormatDuration(std::int64_t milliseconds);
  // 245 s -> "04:05".
  static std::string FormatCountdown(std::chrono::milliseconds remaining);

 protected:
  void start() override;

 private:
  engine::Task Reveal();
  engine::Task CountdownTicks();
  engine::Task GuestHandOver();
  engine::Task LoadAvatar(std::string address);
  void ShowAvatar(const engine::TexturePtr& picture);
  void SendToOnboarding();
  void ShowNextLobby(bool known);

  bool _shown = false;
  bool _watchable = false;
  bool _handedOver = false;
  bool _nextLobbyKnown = false;
  int _clubId = 0;
  Network::EliminatedEvent _result;
  engine::TaskHandle _countdown, _reveal, _avatar;
};

}  // namespace Varnelo::BattleRoyal
