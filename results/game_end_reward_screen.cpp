#include "results/game_end_reward_screen.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>

#include "engine/node.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/layout.hpp"
#include "localization/text_binding.hpp"
#include "localization/localization_system.hpp"
#include "network/api/api_handler.hpp"
#include "core/logger/my_logger.hpp"
#include "network/socket/socket_wrapper.hpp"
#include "results/number_format.hpp"
#include "results/picture_shapes.hpp"
#include "session/game_events.hpp"
#include "session/native_call_handler.hpp"
#include "session/preferences.hpp"
#include "session/scene_handler.hpp"
#include "session/server_time_keeper.hpp"
#include "session/session_keys.hpp"
#include "session/universal_constants.hpp"
#include "core/ui/loading_indicator.hpp"
#include "core/ui/screen_transitions.hpp"
#include "ui/picture_placeholder.hpp"

namespace Varnelo::BattleRoyal {

namespace tw = engine::tween;
using Localization::LocalizationSystem;
using Network::MyLogger;
using Network::SocketEvents;
using Utils::GameEvents;
using Utils::UniversalConstants;

namespace {

constexpr float kPictureFade = 0.25f;

// Skips fn when there is no hub, which spares callers the null check.
void Raise(const std::function<void(GameEvents&)>& fn) {
  if (auto* hub = GameEvents::Current()) fn(*hub);
}

void ShowPicture(engine::Image* image, const engine::TexturePtr& picture) {
  if (!image) return;
  image->texture = picture;
  // Alpha goes to zero before the node is activated, so the picture does not flash at full
  // strength ahead of the fade.
  image->color.a = 0;
  image->node().set_active(true);
  tw::fade(image, 1, kPictureFade);
}

}  // namespace

// Negative input counts as zero and the parts are not padded: 65,000 ms gives "1:5". Whole hours
// drop out: 3,725,000 ms is 62 minutes and 5 seconds, and 62 % 60 = 2 gives "2:5".
std::string GameEndRewardScreen::FormatDuration(std::int64_t milliseconds) {
  const std::int64_t seconds = std::max<std::int64_t>(0, milliseconds) / 1000;
  // The time span's minutes and seconds components.
  return std::to_string((seconds / 60) % 60) + ":" + std::to_string(seconds % 60);
}

// Rounds down to whole seconds and pads both parts to two digits: 65,999 ms gives "01:05" and
// 3,725,000 ms gives "62:05". Time already past shows as "00:00".
std::string GameEndRewardScreen::FormatCountdown(std::chrono::milliseconds remaining) {
  const std::int64_t seconds = std::max<std::int64_t>(0, remaining.count()) / 1000;
  auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  // Whole minutes, so an hour or more does not wrap round to a short wait.
  return two(seconds / 60) + ":" + two(seconds % 60);
}

void GameEndRewardScreen::start() {
  if (_playAgainButton) _playAgainButton->on_click.add_listener([this] { OnClickPlayAgain(); });
  if (_backButton) _backButton->on_click.add_listener([this] { OnClickBack(); });
  if (_watchButton) _watchButton->on_click.add_listener([this] { OnClickWatch(); });
  ShowNextLobby(_nextLobbyKnown);
}

// ---- opening

void GameEndRewardScreen::Init(SocketEvents eventName, const Network::EliminatedEvent& e, int clubId) {
  _result = e;
  _clubId = clubId;
  if (_txt_rank) _txt_rank->text = "#" + std::to_string(e.rank);

  if (_txt_Prize) {
    if (e.prize != 0) {
      _txt_Prize->text =
          ReplacePlaceholder(LocalizationSystem::GetLocalizedValue("prizeValue"), "prizeAmount", ShortestDecimal(e.prize));
      if (_txt_Prize->node().parent()) _txt_Prize->node().parent()->set_active(true);
      if (e.rank >= 1 && e.rank <= static_cast<int>(rankColors.size())) {
        const engine::Color c = rankColors[static_cast<std::size_t>(e.rank - 1)];
        _txt_Prize->color = c;
        if (_imgTrophy) _imgTrophy->color = c;
      }
    } else if (_txt_Prize->node().parent()) {
      _txt_Prize->node().parent()->set_active(false);
    }
  }
  // Out without a prize: no trophy to hold up.
  const bool out = eventName == SocketEvents::ELIMINATED && e.prize <= 0;
  if (_imgTrophy) _imgTrophy->node().set_active(!out);
  if (_trophyGlow) _trophyGlow->set_active(!out);
  if (_eliminatedBadge) _eliminatedBadge->set_active(out);
  if (_txt_Title) {
    const char* key = e.prize > 0 ? "rewardWinner" : eventName == SocketEvents::GAME_END ? "rewardGameOver" : "rewardEliminated";
    // Bound to its key, so a language switch while the screen shows changes it with the rest.
    Localization::BindToKeys()(_txt_Title, key);
  }

  if (_txt_score) _txt_score->text = ThousandsSeparated(std::llround(static_cast<double>(e.score)));
  if (_txt_roundsCompleted) _txt_roundsCompleted->text = std::to_string(e.roundsCompleted);
  MyLogger::Log("DURATION 1 : " + std::to_string(e.duration));
  MyLogger::Log("DURATION 2 : " + FormatDuration(e.duration));
  if (_txt_duration) _txt_duration->text = FormatDuration(e.duration);
  if (_txt_playerCount) _txt_playerCount->text = std::to_string(e.playerCount);
  if (_txt_streak) _txt_streak->text = std::to_string(e.streak);
  if (_txt_userName) _txt_userName->text = UniversalConstants::PlayerName();

  // Country flag.
  if (_imgCountryFlag) {
    std::string code = e.flagCode;
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // No code gives the default flag, as the leaderboard rows show it.
    engine::TexturePtr flag;
    if (auto* loc = LocalizationSystem::Instance()) flag = loc->GetFlag(code);
    _imgCountryFlag->texture = flag;
    if (auto* holder = _imgCountryFlag->node().parent()) holder->set_active(flag != nullptr);
  }

  // Avatar: the session's picture, else the record's address.
  _avatar.stop();
  if (UniversalConstants::userAvatarTexture) {
    ShowAvatar(UniversalConstants::userAvatarTexture);
  } else {
    // The initials until the picture comes, and for good when it does not.
    if (_imgUserAvatar) Utils::ShowAvatarPlaceholder(*_imgUserAvatar, UniversalConstants::PlayerName());
    if (!e.avatarImage.empty()) _avatar = start_task("LoadAvatar", LoadAvatar(e.avatarImage));
  }

  // Most played club.
  if (_txt_clubName) _txt_clubName->text.clear();
  if (_imgClubFlag) {
    _imgClubFlag->texture = nullptr;
    if (auto* holder = _imgClubFlag->node().parent()) holder->set_active(false);
  }
  if (!e.mostPlayedClub.empty()) {
    std::int32_t id = 0;
    const char* first = e.mostPlayedClub.data();
    const char* last = first + e.mostPlayedClub.size();
    if (auto [end, ec] = std::from_chars(first, last, id); ec != std::errc() || end != last) id = 0;
    engine::TexturePtr icon;
    if (auto* api = Network::APIHandler::Instance(); api && api->TryGetClubIcons(id, &icon) && _imgClubFlag) {
      _imgClubFlag->texture = icon ? RoundedCopy(icon, 0.2f) : nullptr;
      if (auto* holder = _imgClubFlag->node().parent()) holder->set_active(true);
    }
    if (_txt_clubName) _txt_clubName->text = _clubNameOf ? _clubNameOf(id) : std::string();
  }

  _eventName = eventName;
  _shown = true;
  SetWatchable(_watchable && eventName == SocketEvents::ELIMINATED);
  UniversalConstants::CurrentScreen = Utils::Screens::GameEndRewardScreen;
  node().set_active(true);
  if (_navigation) _navigation->set_active(false);
  if (_mainPanel) {
    _mainPanel->node().set_active(true);
    _mainPanel->ShowScreen(
        [this] {
          Raise([](GameEvents& h) { h.StopAllAudio(); });
          _reveal.stop();
          _reveal = start_task("Reveal", Reveal());
        },
        0, engine::Ease::Linear);
  } else {
    _reveal = start_task("Reveal", Reveal());
  }
  if (UniversalConstants::IsGuest()) {
    _nativeSideRoutine.stop();
    _nativeSideRoutine = start_task("GuestHandOver", GuestHandOver());
  }
}

engine::Task GameEndRewardScreen::Reveal() {
  co_await engine::next_frame();
  const engine::AudioClipPtr clip = (_eventName == SocketEvents::GAME_END ? _gameWinSound : _gameLoseSound).get();
  if (clip) Raise([&](GameEvents& h) { h.PlaySfxClip(clip); });
  if (_statsPanel) tw::anchor_pos_y(_statsPanel, kStatsPanelY, 1.0f).set_ease(engine::Ease::OutSine);
  if (_setBurgerMenuScreen) _setBurgerMenuScreen(3);
  if (_navigation) _navigation->set_active(true);
  // The row is laid out for the buttons it shows from the first frame they can be tapped.
  if (_watchButton)
    if (auto* parent = _watchButton->node().parent())
      if (auto* row = parent->get_component<engine::HorizontalLayoutGroup>()) row->rebuild_now();
  co_await engine::seconds(kMusicAfter);
  Raise([](GameEvents& h) { h.PlayDefaultMusic(); });
}

engine::Task GameEndRewardScreen::LoadAvatar(std::string address) {
  auto* api = Network::APIHandler::Instance();
  if (!api) co_return;
  // Shared with the reply: a later game end replaces this task, and the reply must not write
  // into the frame of a task that was stopped.
  auto got = std::make_shared<std::optional<engine::TexturePtr>>();
  api->GetAvatarFromUrl(this, std::move(address), [got](engine::TexturePtr t) { *got = std::move(t); });
  // A plain pointer in the awaited lambda: g++ 12 destroys the temporaries of a co_await
  // expression twice, so the awaited expression holds nothing that owns.
  const auto* slot = got.get();
  co_await engine::until([slot] { return slot->has_value(); });
  if (**got) ShowAvatar(**got);
}

void GameEndRewardScreen::ShowAvatar(const engine::TexturePtr& picture) {
  if (_imgUserAvatar) Utils::HidePicturePlaceholder(*_imgUserAvatar);
  ShowPicture(_imgUserAvatar, RoundedCopy(picture, 0.5f));
}

// ---- the next lobby

void GameEndRewardScreen::UpdatePrizes(const Network::OrderedMap<std::string, float>& prizes) {
  std::size_t i = 0;
  for (const auto& [label, amount] : prizes) {
    // More prizes than slots: the rest are not shown.
    if (i >= _prizeItems.size()) break;
    engine::Node* slot = _prizeItems[i++];
    if (!slot) continue;
    if (auto* text = slot->get_component_in_children<engine::Text>(true)) text->text = "$" + ShortestDecimal(amount);
    slot->set_active(true);
  }
  // A lobby with fewer prizes than the one before leaves no old amounts behind.
  for (; i < _prizeItems.size(); ++i)
    if (_prizeItems[i]) _prizeItems[i]->set_active(false);
}

void GameEndRewardScreen::ShowNextLobby(bool known) {
  _nextLobbyKnown = known;
  if (_nextLobbyLive) _nextLobbyLive->set_active(known);
  if (_nextLobbyWaiting) _nextLobbyWaiting->set_active(!known);
}

void GameEndRewardScreen::StartCount(std::int64_t timeForGameStart) {
  auto* keeper = Utils::ServerTimeKeeper::Instance();
  const auto start = Utils::ServerTimeKeeper::FromServerMs(timeForGameStart, "next lobby start");
  if (!keeper || !start) return;
  _currentTime = keeper->GetUtc();
  TimeForGameStart = *start;
  // One countdown at a time: an older lobby's ticks would fight the new one's on the text.
  _countdown.stop();
  ShowNextLobby(true);
  _countdown = start_task("CountdownTicks", CountdownTicks());
}

engine::Task GameEndRewardScreen::CountdownTicks() {
  bool first = true;
  std::chrono::milliseconds remaining{0};
  for (;;) {
    if (!first && remaining.count() <= 0) {
      // That lobby has started: wait for the next one rather than show a zero.
      ShowNextLobby(false);
      Raise([](GameEvents& h) { h.LobbyExpired(); });
      co_return;
    }
    first = false;
    auto* keeper = Utils::ServerTimeKeeper::Instance();
    if (!keeper) co_return;
    _currentTime = keeper->GetUtc();
    remaining = std::max(std::chrono::milliseconds(0),
                         std::chrono::duration_cast<std::chrono::milliseconds>(TimeForGameStart - _currentTime));
    if (_txt_Countdown) _txt_Countdown->text = FormatCountdown(remaining);
    Raise([remaining](GameEvents& h) { h.LobbyCountdown(remaining); });
    co_await engine::real_seconds(1);
  }
}

// ---- leaving

engine::Task GameEndRewardScreen::GuestHandOver() {
  co_await engine::seconds(_guestUserEndScreenTime);
  SendToOnboarding();
}

void GameEndRewardScreen::OnClickPlayAgain() {
  if (UniversalConstants::IsGuest()) return SendToOnboarding();
  auto& prefs = Utils::Preferences::Get();
  prefs.set_int(Utils::SessionKeys::InGame, 1);
  // This key is what sets the button apart from OnClickBack, which stores InGame alone. Both are
  // stored before the scene change is requested.
  prefs.set_int(Utils::SessionKeys::PlayAgain, 1);
  if (auto* scenes = Utils::SceneHandler::Instance()) scenes->GoToLobbyScene();
  Raise([](GameEvents& h) { h.ButtonSound(1); });
}

void GameEndRewardScreen::OnClickBack() {
  if (UniversalConstants::IsGuest()) return SendToOnboarding();
  Utils::Preferences::Get().set_int(Utils::SessionKeys::InGame, 1);
  // Captures nothing, so it does not depend on this component still existing when the fader calls
  // it.
  auto go = [] {
    if (auto* scenes = Utils::SceneHandler::Instance()) scenes->GoToLobbyScene();
  };
  // An assigned fader comes first, then one found by search; with neither, the scene changes at
  // once without a fade.
  Utils::Fader* fader = _fader ? _fader : engine().find_object_of_type<Utils::Fader>(true);
  if (fader) fader->FadeToBlack(go);
  else go();
}

void GameEndRewardScreen::SetWatchable(bool watchable) {
  _watchable = watchable;
  if (!_watchButton) return;
  _watchButton->node().set_active(watchable);
  // Three buttons share the bar while Watch is there; two otherwise.
  if (_backButton) _backButton->node().set_size_delta({watchable ? 250.0f : 360.0f, _backButton->node().size_delta().y});
  if (_playAgainButton)
    _playAgainButton->node().set_size_delta({watchable ? 380.0f : 600.0f, _playAgainButton->node().size_delta().y});
  if (auto* parent = _watchButton->node().parent())
    if (auto* row = parent->get_component<engine::HorizontalLayoutGroup>()) row->rebuild_now();
}

void GameEndRewardScreen::OnClickWatch() {
  if (!_watchable || !_shown || !_onWatch) return;
  _shown = false;
  _nativeSideRoutine.stop();  // a guest watching is handed over when leaving instead
  if (_navigation) _navigation->set_active(false);
  // Only the panel goes: the screen itself stays active, so the next lobby's countdown runs on
  // for when it comes back.
  if (_mainPanel) _mainPanel->node().set_active(false);
  Raise([](GameEvents& h) { h.ButtonSound(1); });
  _onWatch();
}

void GameEndRewardScreen::SendToOnboarding() {
  // A tap and the timer can both ask; the host is handed over once.
  if (_handedOver) return;
  // Set before the work below, so a repeated request returns early. Stopping the guest timer also
  // keeps it from firing after a tap.
  _handedOver = true;
  _nativeSideRoutine.stop();
  Utils::LoadingIndicatorLogo::Show("Redirecting...", Utils::LoadingReason::HostHandOver);
  // The socket is closed and the host's target screen chosen before Unload, since the client is on
  // its way out after that call.
  if (auto* socket = Network::SocketWrapper::Instance()) socket->Disconnect();
  Utils::NativeCallHandler::SetNativeAndroidScreen(Utils::NativeScreen::ONBOARDING);
  Utils::NativeCallHandler::Unload();
  MyLogger::Log("Application unload with onboarding screen");
}

}  // namespace Varnelo::BattleRoyal
