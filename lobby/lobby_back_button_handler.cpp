#include "lobby/lobby_back_button_handler.hpp"

#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "lobby/category_selection_screen.hpp"
#include "lobby/lobby_handler.hpp"
#include "lobby/lobby_screen.hpp"
#include "lobby/lobby_wait_screen.hpp"
#include "core/logger/my_logger.hpp"
#include "session/game_events.hpp"
#include "session/native_call_handler.hpp"
#include "session/universal_constants.hpp"
#include "ui/back_key.hpp"

namespace Varnelo::BattleRoyal {

using Utils::UniversalConstants;

void LobbyBackButtonHandler::update() {
  if (engine().input().key_down(engine::Key::Escape)) BackButtonHandler();
}

void LobbyBackButtonHandler::BackButtonHandler() {
  // A panel or dialog over the lobby (the language chooser, the profile settings, a question)
  // closes first, and the press ends there.
  if (Utils::BackKeyStack::CloseTopmost(engine().time().frame_count)) return;
  if (UniversalConstants::IsBurgerActive || !lobbyHandler) return;
  if (lobbyHandler->IsRulesOpen) return lobbyHandler->OnClickCloseOfficialRules();
  if (lobbyHandler->IsWalletInFront()) return lobbyHandler->HideWalletScreen();
  engine::Component* front = lobbyHandler->CurrentScreen();
  if (dynamic_cast<LobbyScreen*>(front)) {
    if (!lobbyHandler->IsResultOpen) return OnClickExit();
    if (!IsLeaderboardFilterOpen) lobbyHandler->CloseResultsPanel();
    return;
  }
  if (dynamic_cast<CategorySelectionScreen*>(front)) return lobbyHandler->ShowLobbyScreen();
  // On the wait screen the back key does nothing: leaving needs the leave button.
}

void LobbyBackButtonHandler::OnClickExit() {
  if (auto* hub = Utils::GameEvents::Current()) hub->Disconnect();
  Utils::NativeCallHandler::SetNativeAndroidScreen(UniversalConstants::IsGuest() ? Utils::NativeScreen::ONBOARDING
                                                                                 : Utils::NativeScreen::BACKOFFICE);
  Network::MyLogger::Log("Application unload with back office");
  // Unload comes last, so that the disconnect and the choice of host screen are made while the
  // client still runs.
  Utils::NativeCallHandler::Unload();
}

}  // namespace Varnelo::BattleRoyal
