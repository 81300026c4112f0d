/*
 * Runs the lobby home screen's clicks and body switch, and keeps the lobby card's text, rows and
 * join button in step with the game events. The card subscribes when enabled and unsubscribes when
 * disabled, so on enabling it also pulls the current count, prizes and time left instead of
 * waiting for the next event. Count and prizes are read from static fields of LobbyHandler.
 * Countdown ticks refresh the clock, can hide the join button, and retry the prizes until there
 * are some to show.
 */
#include "lobby/lobby_screen.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/node.hpp"
#include "engine/platform/url_opener.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/text_metrics.hpp"
#include "lobby/lobby_countdown.hpp"
#include "lobby/lobby_handler.hpp"
#include "localization/localization_system.hpp"
#include "results/number_format.hpp"
#include "session/universal_constants.hpp"
#include "ui/touch_gesture.hpp"

namespace Varnelo::BattleRoyal {

using Utils::GameEvents;
using Utils::Screens;
using Utils::UniversalConstants;

void LobbyScreen::OnClickJoinLobby() {
  // An open results body closes before the join action runs.
  if (auto* gestures = Utils::TouchGesture::Instance())
    gestures->TouchGestureDetect(Utils::TouchGesture::TouchGestureEnum::SWIPE_DOWN);
  if (_actionOnJoin) _actionOnJoin();
  if (auto* hub = GameEvents::Current()) hub->ButtonSound(1);
}

// Fades one body out over 0.25 s, swaps the active nodes, then fades the other in over 0.25 s.
// With either body missing nothing changes.
void LobbyScreen::UpdateState(bool isResultActive) {
  engine::Node* out = isResultActive ? _body : _bodyAlt;
  engine::Node* in = isResultActive ? _bodyAlt : _body;
  if (!out || !in) return;
  // A switch still running is dropped first, so two sequences never drive the same bodies at once.
  _sequence.kill();
  _sequence = engine::tween::sequence();
  _sequence.append(engine::tween::fade(out, 0, 0.25f))
      .append_callback([out, in] {
        // Opacity goes to 0 before the node is activated; otherwise the new body would flash at
        // its old opacity.
        in->set_group_opacity(0);
        out->set_active(false);
        in->set_active(true);
      })
      .append(engine::tween::fade(in, 1, 0.25f))
      .set_update(engine::UpdateType::Late);
}

void LobbyScreen::OnClickOfficialRules() {
  if (officialRulesUrl.empty()) return;
  // A set OpenUrl replaces the engine's opener; its result is ignored.
  if (OpenUrl) OpenUrl(officialRulesUrl);
  else engine::UrlOpener().open(officialRulesUrl);
}

// ---- the lobby card

std::string LobbyItem::FormatCountdown(GameEvents::TimeSpan t) {
  // Milliseconds are cut to whole seconds, and minutes don't roll into hours: 245999 ms gives 245
  // s, "04:05", while 3725000 ms gives "62:05".
  const long long total = t.count() / 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", total / 60, total % 60);
  return buf;
}

void IconBesideText::late_update() {
  if (!icon || !text) return;
  engine::Node& label = text->node();
  // Never wider than the text's own box, where it wraps.
  const float width = std::min(engine::TextMetrics::line_width(*text), label.size().x);
  const float iconWidth = icon->size().x;
  // With a 40 wide icon, a gap of 16 and 100 wide text, the total is 156: the icon's x becomes -58
  // and the label's 28.
  const float total = iconWidth + gap + width;
  icon->set_anchored_position({-total * 0.5f + iconWidth * 0.5f, icon->anchored_position().y});
  label.set_anchored_position({total * 0.5f - width * 0.5f, label.anchored_position().y});
}

void LobbyItem::HideJoinOutsideCategories() {
  if (_btnJoinLobby && UniversalConstants::CurrentScreen != Screens::CategorySelectionScreen)
    _btnJoinLobby->set_active(false);
}

void LobbyItem::on_enable() {
  HideJoinOutsideCategories();
  // Cleared on each enable so that ticks retry the prizes if the table is still empty.
  _isPrizesUpdated = false;
  if (auto* hub = GameEvents::Current()) {
    _onCountdown = hub->OnLobbyCountdown.Add([this](GameEvents::TimeSpan t) { HandleLobbyCountdown(t); });
    if (txt_PlayerCount)
      _onCount = hub->OnLobbyPlayerCountUpdate.Add([this](std::int32_t n) { HandleLobbyPlayerCountUpdate(n); });
    if (_btnJoinLobby) _onEnabled = hub->OnLobbyEnabled.Add([this] { HandleLobbyEnabled(); });
  }
  // The count's sentence and the prizes come from the table: a new language rewrites them at once.
  if (txt_PlayerCount)
    _onLanguage = Localization::LocalizationSystem::OnLanguageDataUpdated.Add(
        [this] {
          HandleLobbyPlayerCountUpdate(LobbyHandler::CurrentPlayerCount);
          UpdatePrizes();
        });
  HandleLobbyPlayerCountUpdate(LobbyHandler::CurrentPlayerCount);
  UpdatePrizes();
  // The card's clock was emptied when it was hidden; it shows the time left at once rather than
  // at the next tick, which may be most of a second away.
  if (txt_Countdown) {
    auto* countdown = engine().find_object_of_type<LobbyCountdown>();
    if (const auto left = countdown ? countdown->TimeLeft() : std::nullopt) txt_Countdown->text = FormatCountdown(*left);
  }
}

void LobbyItem::on_disable() {
  HideJoinOutsideCategories();
  // The handlers capture this card, so their subscriptions end with its active time; on_enable
  // makes them anew.
  _onCountdown.Reset();
  _onCount.Reset();
  _onEnabled.Reset();
  _onLanguage.Reset();
  if (txt_Countdown) txt_Countdown->text.clear();
}

void LobbyItem::HandleLobbyPlayerCountUpdate(std::int32_t playerCount) {
  if (!txt_PlayerCount) return;
  txt_PlayerCount->text = ReplacePlaceholder(Localization::LocalizationSystem::GetLocalizedValue("joinfansText"),
                                             "playerCount", std::to_string(playerCount));
  // A count of 0 or 1 hides the sentence and its row; they show from 2 up.
  txt_PlayerCount->node().set_active(playerCount > 1);
  if (_playerCountRow) _playerCountRow->set_active(playerCount > 1);
}

// A tick only ever hides the button: outside category selection, or below 5 s (4999 ms hides it,
// 5000 ms doesn't). HandleLobbyEnabled brings it back.
void LobbyItem::HandleLobbyCountdown(GameEvents::TimeSpan timeToStart) {
  if (_btnJoinLobby && (UniversalConstants::CurrentScreen != Screens::CategorySelectionScreen ||
                        timeToStart < std::chrono::milliseconds(5000)))
    _btnJoinLobby->set_active(false);
  if (txt_Countdown) txt_Countdown->text = FormatCountdown(timeToStart);
  if (!_isPrizesUpdated) UpdatePrizes();
}

void LobbyItem::HandleLobbyEnabled() {
  if (_btnJoinLobby) _btnJoinLobby->set_active(true);
}

void LobbyItem::UpdatePrizes() {
  if (_prizeItem.empty()) {
    // With no slots there is nothing to fill, so ticks stop asking.
    _isPrizesUpdated = true;
    return;
  }
  const auto& prizes = LobbyHandler::Prizes;
  // No prizes (yet): the row goes, title and all, rather than a title over an empty space.
  if (_prizesRow) _prizesRow->set_active(!prizes.empty());
  if (prizes.empty()) {
    // Left false so the next countdown tick tries again.
    _isPrizesUpdated = false;
    return;
  }
  std::size_t i = 0;
  for (const auto& entry : prizes) {
    if (i >= _prizeItem.size()) break;  // more prizes than slots: the rest is not shown
    engine::Node* slot = _prizeItem[i++];
    // The index has already moved on, so an empty slot uses up its prize.
    if (!slot) continue;
    if (auto* text = slot->get_component_in_children<engine::Text>(true)) text->text = ReplacePlaceholder(
        Localization::LocalizationSystem::GetLocalizedValue("prizeValue"), "prizeAmount", ShortestDecimal(entry.second));
    slot->set_active(true);
  }
  // Continues from the first unused slot: 2 prizes in 3 slots hide the third.
  for (; i < _prizeItem.size(); ++i)
    if (_prizeItem[i]) _prizeItem[i]->set_active(false);  // fewer prizes than last time
  _isPrizesUpdated = true;
}

}  // namespace Varnelo::BattleRoyal
