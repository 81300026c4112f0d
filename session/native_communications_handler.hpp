#pragma once
// The splash scenes' component: takes the session record from the host, opens the user-name
// panel when the host gave no usable name, and goes to the lobby once the translations are
// settled. Its public entry points are the ones the host may call by name.
#include <string>

#include "engine/component.hpp"
#include "engine/task.hpp"

namespace engine {
class Node;
}

namespace Varnelo::Utils {

class NativeCommucationsHandler : public engine::Component {
 public:
  static constexpr double kUserNamePanelDelay = 1.0;
  static constexpr double kSplashLiteDelay = 0.4;
  static constexpr double kLobbyDelay = 0.5;

  engine::Node* UsernamePanel = nullptr;
  engine::Node* _splashBanner = nullptr;
  engine::TaskHandle GoToLobbyTaskHandle;

  // ---- entry points of the host
  // Takes the host's "userValues" value.
  void SetUserValues();
  // Accepts a session record (the splash scene's own path, with the stored "_USER_DATA_").
  void SetUserValues(const std::string& value);
  // Takes the host's "userValues" value through UpdateUserValues(value).
  void UpdateUserValues();
  // Keeps the pushed value under "_NATIVE_DATA_" and reloads "Splash", which reads "_USER_DATA_".
  void UpdateUserValues(const std::string& value);
  void UpdateUserValuesFromPrefs();

  void EnableUserNamePanel();
  // Stops a running go-to-lobby task and starts a new one.
  void GotToLobbyWithDelay();

  // True once the splash scene has read the stored record (or, in "SplashLite", never).
  bool SessionRecordRead() const { return _recordRead; }

 protected:
  void start() override;

 private:
  engine::Task SplashStart();
  engine::Task GoToLobby();
  engine::Task UserNamePanelAfterDelay();
  void ScheduleUserNamePanel();
  static bool NeedsUserName();
  static void SetUservaluesUpdated(bool value);

  bool _recordRead = false;
};

}  // namespace Varnelo::Utils
