#pragma once
// The lobby scene's home screen: the current lobby as a lobby item (countdown, players who
// joined, prize table) and the join button leading to category selection; a main body and a
// results body switched by swipes or by dragging the previous games up.
#include <functional>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/tween/handle.hpp"
#include "core/event.hpp"
#include "session/game_events.hpp"

namespace engine {
class Node;
class Text;
}  // namespace engine

namespace Varnelo::BattleRoyal {

class LobbyScreen : public engine::Component {
 public:
  engine::Node* _body = nullptr;
  engine::Node* _bodyAlt = nullptr;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("_body", &LobbyScreen::_body),
                      engine::layout::field("_bodyAlt", &LobbyScreen::_bodyAlt)};
  }
  std::function<void()> _actionOnJoin;
  // The official rules web page (configuration); opened in the browser.
  std::string officialRulesUrl;
  std::function<bool(const std::string&)> OpenUrl;

  void Init(std::function<void()> actionOnJoin) { _actionOnJoin = std::move(actionOnJoin); }
  void OnClickJoinLobby();
  void UpdateState(bool isResultActive);
  void OnClickOfficialRules();
  void OnClickHTP() {}
  bool IsSwitching() const { return _sequence.is_active(); }

 protected:
  void on_destroy() override { _sequence.kill(); }

 private:
  engine::SequenceHandle _sequence;
};

// An icon kept beside its text, the pair centred on the node: the text's drawn width places both
// each frame, so a longer count or another language never leaves the icon stranded.
class IconBesideText : public engine::Component {
 public:
  engine::Node* icon = nullptr;
  engine::Text* text = nullptr;
  float gap = 16;

  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("icon", &IconBesideText::icon), engine::layout::field("text", &IconBesideText::text),
                      engine::layout::field("gap", &IconBesideText::gap)};
  }

 protected:
  void late_update() override;
};

class LobbyItem : public engine::Component {
 public:
  engine::Text* txt_Countdown = nullptr;
  engine::Text* txt_PlayerCount = nullptr;  // may be absent
  std::vector<engine::Node*> _prizeItem;    // slots, each with a text among its children
  engine::Node* _btnJoinLobby = nullptr;    // may be absent
  // May be absent: the row that holds the count with its icon, shown and hidden with the count;
  // the row that holds the prize slots with their title, hidden while the lobby has no prizes.
  engine::Node* _playerCountRow = nullptr;
  engine::Node* _prizesRow = nullptr;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("txt_Countdown", &LobbyItem::txt_Countdown),
                      engine::layout::field("txt_PlayerCount", &LobbyItem::txt_PlayerCount),
                      engine::layout::field("_playerCountRow", &LobbyItem::_playerCountRow),
                      engine::layout::field("_prizesRow", &LobbyItem::_prizesRow),
                      engine::layout::field("_prizeItem", &LobbyItem::_prizeItem),
                      engine::layout::field("_btnJoinLobby", &LobbyItem::_btnJoinLobby)};
  }

  void HandleLobbyCountdown(Utils::GameEvents::TimeSpan timeToStart);
  void HandleLobbyPlayerCountUpdate(std::int32_t playerCount);
  void HandleLobbyEnabled();
  void UpdatePrizes();
  bool IsPrizesUpdated() const { return _isPrizesUpdated; }

  // "04:05" for 4 min 5 s.
  static std::string FormatCountdown(Utils::GameEvents::TimeSpan timeToStart);

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  void HideJoinOutsideCategories();

  bool _isPrizesUpdated = false;
  Utils::Subscription _onCountdown, _onCount, _onEnabled, _onLanguage;
};

}  // namespace Varnelo::BattleRoyal
