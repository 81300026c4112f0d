/*
 * Takes the player's chosen name and moves on to the lobby. Without an identity it goes there at
 * once; otherwise it sends the name off, and an accepted answer writes it to the preferences, sets
 * the updated flag and loads the lobby scene. A refusal shows a message for a short time and loads
 * nothing.
 */
#include "session/dev_tools.hpp"

#include <memory>

#include "engine/engine.hpp"
#include "engine/widgets/text_input.hpp"
#include "session/preferences.hpp"
#include "session/session_keys.hpp"
#include "session/startup_services.hpp"
#include "session/universal_constants.hpp"
#include "core/ui/loading_indicator.hpp"

namespace Varnelo::Utils {

namespace {

void SetUservaluesUpdated() {
  // With no live constants object the flag is skipped, and the callers still go on to load the
  // lobby.
  if (auto* constants = UniversalConstants::Instance()) constants->IsUservaluesUpdated = true;
}

}  // namespace

void DevTools::OnClickConfirm() {
  if (!UniversalConstants::UserIdentifier()) {
    SetUservaluesUpdated();
    engine().load_scene(std::string(UniversalConstants::LobbySceneName));
    return;
  }
  const std::string userName = _if_UserName ? _if_UserName->text() : std::string();
  UniversalConstants::SetUserName(userName);
  LoadingIndicatorLogo::Show(kUpdatingMessage, LoadingReason::UpdatingUserName);
  // The answer may come after the panel's scene is gone; the name still counts then.
  std::weak_ptr<engine::Component> self = weak();
  StartupServices::RequestUsernameUpdate(userName, [self, userName](bool ok) {
    if (!ok) {
      LoadingIndicatorLogo::Show(kTakenMessage, LoadingReason::UserNameTaken);
      LoadingIndicatorLogo::Hide(kTakenMessageSeconds, LoadingReason::UserNameTaken);
      return;
    }
    Preferences::Get().set_string(SessionKeys::LocalUserName(UniversalConstants::PlayerId()), userName);
    SetUservaluesUpdated();
    if (auto panel = self.lock()) panel->engine().load_scene(std::string(UniversalConstants::LobbySceneName));
  });
  LoadingIndicatorLogo::Hide(LoadingReason::UpdatingUserName);
}

}  // namespace Varnelo::Utils
