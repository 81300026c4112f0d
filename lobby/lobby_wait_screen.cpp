/*
 * Fills the wait screen each time it is enabled and keeps it current through hub subscriptions
 * that last until it is disabled. Countdown and player count arrive as events, while the club icon
 * is polled for by a task that runs across frames. Leaving goes through the API handler, and only
 * a successful answer clears the shared lobby status and switches screens. Both button handlers
 * first pass through a short click guard timed from the moment of enabling.
 */
#include "lobby/lobby_wait_screen.hpp"

#include "engine/node.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/layout.hpp"
#include "lobby/lobby_countdown.hpp"
#include "lobby/lobby_handler.hpp"
#include "localization/localization_system.hpp"
#include "network/api/api_handler.hpp"
#include "results/number_format.hpp"
#include "results/picture_shapes.hpp"
#include "session/game_status_so.hpp"
#include "session/universal_constants.hpp"
#include "core/ui/loading_indicator.hpp"
#include "ui/picture_placeholder.hpp"

namespace Varnelo::BattleRoyal {

using Localization::LocalizationSystem;
using Utils::GameEvents;
using Utils::GameStatusSO;
using Utils::LoadingIndicatorLogo;
using Utils::LoadingReason::LeavingLobby;

// The count is in milliseconds and the part second is dropped: 245999 gives 245 s, shown as "4:5".
std::string LobbyWaitScreen::FormatCountdown(GameEvents::TimeSpan t) {
  const long long total = t.count() / 1000;
  return std::to_string(total / 60) + ":" + std::to_string(total % 60);
}

void LobbyWaitScreen::on_enable() {
  // Starts the click guard; TakesClicks measures from this moment.
  _shownAt = engine().time().unscaled_time;
  if (auto* hub = GameEvents::Current()) {
    _onCountdown = hub->OnLobbyCountdown.Add([this](GameEvents::TimeSpan t) { HandleLobbyCountdown(t); });
    _onCount = hub->OnLobbyPlayerCountUpdate.Add([this](std::int32_t n) { HandlePlayerCountUpdate(n); });
    _onLeave = hub->OnLeaveGame.Add([this] { LeaveGameBeforeUnload(); });
  }
  // The subscription only brings later changes, so the count already known is shown now.
  HandlePlayerCountUpdate(LobbyHandler::CurrentPlayerCount);
  // The time left shows at once: the next tick may be most of a second away, and a time left
  // from an earlier lobby is not this one's.
  if (txt_Countdown) {
    auto* countdown = engine().find_object_of_type<LobbyCountdown>();
    const auto left = countdown ? countdown->TimeLeft() : std::nullopt;
    txt_Countdown->text = left ? FormatCountdown(*left) : std::string();
  }
  const auto& topic = categorySO->currentCategoryAndParentTagItem;
  if (txt_Category) txt_Category->text = topic.parentTagItemName;
  if (clubImage) {
    // A topic whose picture did not come shows the drawn placeholder in its circle.
    if (topic.ClubImage) {
      Utils::HidePicturePlaceholder(*clubImage);
      clubImage->texture = topic.ClubImage;
      clubImage->node().set_active(true);
    } else {
      Utils::ShowPicturePlaceholder(*clubImage, true);
    }
  }
  // Must be cleared before the task starts: LoadClubIcon loops only while this is empty, so a
  // picture left from the previous topic would be shown for the new one.
  clubIconTex.reset();
  if (clubIcon) clubIcon->node().set_active(false);
  LoadClubIconCoroutine.stop();
  LoadClubIconCoroutine = start_task("LoadClubIcon", LoadClubIcon(topic.parentTagItemId));
}

// The handlers capture this screen, so they are dropped here; on_enable adds them again.
void LobbyWaitScreen::on_disable() {
  _onCountdown.Reset();
  _onCount.Reset();
  _onLeave.Reset();
}

// Asks again each frame until the API handler has filled clubIconTex, then shows a rounded copy.
// Without an API handler it simply keeps waiting.
engine::Task LobbyWaitScreen::LoadClubIcon(std::int32_t parentTagId) {
  while (!clubIconTex) {
    if (auto* api = Network::APIHandler::Instance()) api->TryGetClubIcons(parentTagId, &clubIconTex);
    if (clubIconTex) break;
    co_await engine::next_frame();
  }
  if (clubIcon) {
    clubIcon->texture = RoundedCopy(clubIconTex, 0.5f);
    clubIcon->node().set_active(true);
    // Starts fully transparent so that the fade to 1 is seen from its beginning.
    clubIcon->color.a = 0;
    engine::tween::fade(clubIcon, 1, 0.5f);
  }
  // The name re-centres beside the icon.
  if (CategoryTxtIconContent) CategoryTxtIconContent->rebuild_now();
}

// The label is hidden for a count of 1 or less and first appears at 2.
void LobbyWaitScreen::HandlePlayerCountUpdate(std::int32_t playerCount) {
  if (!txt_PlayerCount) return;
  if (playerCount <= 1) {
    txt_PlayerCount->node().set_active(false);
    return;
  }
  // An earlier low count may have switched the label off.
  txt_PlayerCount->node().set_active(true);
  txt_PlayerCount->text = ReplacePlaceholder(LocalizationSystem::GetLocalizedValue("xfanscompetingInlobby"), "playerCount",
                                     std::to_string(playerCount));
}

void LobbyWaitScreen::HandleLobbyCountdown(GameEvents::TimeSpan timeToStart) {
  if (txt_Countdown) txt_Countdown->text = FormatCountdown(timeToStart);
}

// With the screen shown at 10.0 s, a click at 10.3 is refused and one at 10.5 is taken. Unscaled
// time keeps the guard independent of the game's time scale.
bool LobbyWaitScreen::TakesClicks() const { return engine().time().unscaled_time - _shownAt >= kClickGuardSeconds; }

// Without a hub there is no dialog to ask with, so the player leaves directly.
void LobbyWaitScreen::OnClickLeave() {
  if (!TakesClicks()) return;
  auto* hub = GameEvents::Current();
  if (!hub) return OnClickLeaveGame();
  // The dialog can outlive this screen; the weak pointer is checked before the captured this is
  // used.
  std::weak_ptr<engine::Component> alive = weak();
  hub->ShowMessageDialogWithAction(LocalizationSystem::GetLocalizedValue("leaveGameMessage"),
                                   LocalizationSystem::GetLocalizedValue("leaveLobbyTitle"), [this, alive] {
                                     if (!alive.expired()) OnClickLeaveGame();
                                   });
}

void LobbyWaitScreen::OnClickLeaveGame() {
  LoadingIndicatorLogo::Show(LocalizationSystem::GetLocalizedValue("leavingGame"), LeavingLobby);
  auto* api = Network::APIHandler::Instance();
  // With no request there is no answer to end the wait, so the indicator is taken down at once.
  if (!api) return LoadingIndicatorLogo::Hide(LeavingLobby);
  api->ExitLobby(
      this, GameStatusSO::Shared().LobbyId.Get(), Utils::UniversalConstants::PlayerId(),
      [this](bool ok) {
        if (!ok) return;  // the REST layer released the indicator and said why
        auto& status = GameStatusSO::Shared();
        // The old lobby is forgotten before the lobby list is requested and its screen is shown.
        status.CurrentGameState = Utils::GameState::NONE;
        status.LobbyId = "";
        LobbyHandler::GetActiveLobbies();
        if (lobbyHandler) lobbyHandler->ShowLobbyScreen();
      },
      LobbyCountdown::AbsoluteTimeRemainingSeconds - 3);
}

// Leaves on the hub's OnLeaveGame without asking. The callback is empty, so neither the shared
// status nor the screen changes here.
void LobbyWaitScreen::LeaveGameBeforeUnload() {
  LoadingIndicatorLogo::Show(LeavingLobby);
  if (auto* api = Network::APIHandler::Instance())
    api->ExitLobby(GameStatusSO::Shared().LobbyId.Get(), Utils::UniversalConstants::PlayerId(), {},
                   LobbyCountdown::AbsoluteTimeRemainingSeconds - 3);
}

void LobbyWaitScreen::OnClickChangeCategory() {
  if (!TakesClicks()) return;
  if (lobbyHandler) lobbyHandler->ShowCategorySelectionScreen();
}

}  // namespace Varnelo::BattleRoyal
