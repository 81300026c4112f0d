#pragma once
// The lobby wait screen: the chosen topic with its club picture and icon, the players
// competing, the time left before the start, the row of joining players, and the leave and
// change-topic buttons.
#include <cstdint>
#include <string>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/task.hpp"
#include "engine/ui/texture.hpp"
#include "lobby/category_so.hpp"
#include "core/event.hpp"
#include "session/game_events.hpp"

namespace engine {
class Image;
class LayoutGroup;
class Text;
}  // namespace engine

namespace Varnelo::BattleRoyal {

class LobbyHandler;

class LobbyWaitScreen : public engine::Component {
 public:
  engine::Text* txt_PlayerCount = nullptr;
  engine::Text* txt_Countdown = nullptr;
  engine::Text* txt_Category = nullptr;
  engine::Image* clubImage = nullptr;
  engine::Image* clubIcon = nullptr;
  engine::LayoutGroup* CategoryTxtIconContent = nullptr;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("txt_PlayerCount", &LobbyWaitScreen::txt_PlayerCount),
                      engine::layout::field("txt_Countdown", &LobbyWaitScreen::txt_Countdown),
                      engine::layout::field("txt_Category", &LobbyWaitScreen::txt_Category),
                      engine::layout::field("clubImage", &LobbyWaitScreen::clubImage),
                      engine::layout::field("clubIcon", &LobbyWaitScreen::clubIcon),
                      engine::layout::field("CategoryTxtIconContent", &LobbyWaitScreen::CategoryTxtIconContent)};
  }
  CategorySO* categorySO = &CategorySO::Shared();
  LobbyHandler* lobbyHandler = nullptr;
  engine::TexturePtr clubIconTex;

  void HandlePlayerCountUpdate(std::int32_t playerCount);
  void HandleLobbyCountdown(Utils::GameEvents::TimeSpan timeToStart);
  void LeaveGameBeforeUnload();
  // The leave button: asks first, then leaves.
  void OnClickLeave();
  void OnClickLeaveGame();
  void OnClickChangeCategory();

  // The screen comes in where CONFIRM was: the second click of a double click on CONFIRM lands
  // on these buttons. Clicks within this time of the screen appearing are not taken.
  static constexpr double kClickGuardSeconds = 0.5;
  bool TakesClicks() const;

  // "4:5" for 4 min 5 s: no leading zeros here.
  static std::string FormatCountdown(Utils::GameEvents::TimeSpan timeToStart);

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  engine::Task LoadClubIcon(std::int32_t parentTagId);

  engine::TaskHandle LoadClubIconCoroutine;
  double _shownAt = 0;
  Utils::Subscription _onCountdown, _onCount, _onLeave;
};

}  // namespace Varnelo::BattleRoyal
