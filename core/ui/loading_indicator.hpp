#pragma once
// The full-screen loading indicator that stays up while any operation that asked for it is
// still running. Each caller holds it up under its own index (see kLoadingReasons) and releases
// that index however it ends; index 0 shows it without being stored. LoadingIndicator is the
// plain panel without reasons.
#include <string>
#include <vector>

#include "engine/singleton.hpp"

namespace engine {
class Text;
}

namespace Varnelo::Utils {

// The indexes callers pass, by who shows them.
namespace LoadingReason {
inline constexpr int Reconnecting = 0;
inline constexpr int LobbyWatch = 1;
inline constexpr int JoiningLobby = 2;
inline constexpr int LeavingLobby = 3;
inline constexpr int LobbyExpiry = 4;
inline constexpr int CategorySelection = 5;
inline constexpr int LeaderboardFilter = 6;
inline constexpr int OfficialRules = 7;
inline constexpr int LanguageChange = 8;
inline constexpr int UpdatingUserName = 10;
inline constexpr int UserNameTaken = 11;
inline constexpr int SocketConnection = 12;
inline constexpr int ToolRefresh = 21;
inline constexpr int HostHandOver = 50;
}  // namespace LoadingReason

class LoadingIndicatorLogo : public engine::SceneSingleton<LoadingIndicatorLogo> {
 public:
  engine::Node* _panel = nullptr;
  engine::Text* _txt_message = nullptr;
  bool isActive = false;
  std::vector<int> indexes;

  // Class-level entry points; they do nothing (but log) while no indicator exists.
  static void Show(const std::string& message, int index);
  static void Show(int index);
  static void Hide(int index);
  static void Hide(float delay, int index);
  static bool IsShowing();

 private:
  void ShowPanel(const std::string* message, int index);
  void HideIndex(int index);
  void AddIndex(int index);
};

class LoadingIndicator : public engine::Component {
 public:
  static void Show();
  static void Hide();
  static engine::Node* Panel() { return panel; }

 protected:
  void awake() override;
  void on_destroy() override;

 private:
  static inline engine::Node* panel = nullptr;
  static inline LoadingIndicator* owner_ = nullptr;
};

}  // namespace Varnelo::Utils
