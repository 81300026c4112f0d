/*
 * Fills a list container with past games, each as a header, ranked rows and a time footer, and
 * handles the drags and slides of the panel around it. UpdateData clears the container, builds the
 * pieces through factory functions and hands each row its values through Init, which fetches the
 * avatar later by callback. The last event is kept so that a language change can draw the same
 * games again. Drag handlers fix one direction per gesture, and an upward one calls
 * OpenResultsPanel on release. Expand and Shrink share one tween handle, so a new slide replaces
 * the one under way.
 */
#include "results/previous_leaderboards.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/node.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "localization/localization_system.hpp"
#include "network/api/api_handler.hpp"
#include "results/number_format.hpp"
#include "results/picture_shapes.hpp"
#include "session/server_time_keeper.hpp"

namespace Varnelo::BattleRoyal {

using Localization::LocalizationSystem;

namespace {

// Text of nothing but whitespace returns early, because substr with npos as its start would throw.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

void SetActive(engine::Node* n, bool on) {
  if (n) n->set_active(on);
}

// The first code point of UTF-8 text, and where the next one starts.
std::size_t NextCodePoint(const std::string& s, std::size_t i) {
  if (i >= s.size()) return s.size();
  // Steps over the lead byte, then over continuation bytes (10xxxxxx), so a two-byte letter at 0
  // gives 2 and is never cut in half.
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}


}  // namespace

// ---- rows

std::string LeaderboardItem::Initials(const std::string& uName) {
  // Takes the first two code points, not one letter per word: "Ann Lee" gives "AN". Only ASCII
  // bytes are upper-cased, since toupper on single bytes could corrupt multi-byte letters. A name
  // of one character or none comes back whole.
  std::string upper = uName;
  for (auto& c : upper)
    if (static_cast<unsigned char>(c) < 0x80) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::size_t second = NextCodePoint(upper, 0);
  if (second >= upper.size()) return upper;
  return upper.substr(0, NextCodePoint(upper, second));
}

void LeaderboardItem::SetAvatarDefault(const std::string& uName) {
  if (_avatarDafaultText) _avatarDafaultText->text = Initials(uName);
  if (!_avatarDefaultImage || _avatarDefaultcolors.empty()) return;
  // The last colour is never drawn; with one colour, that one.
  const std::size_t n = _avatarDefaultcolors.size();
  const std::size_t choices = n > 1 ? n - 1 : 1;
  // With five colours, choices is 4 and the pick lies in 0 to 3. The modulo also keeps a replaced
  // random function inside that range.
  const std::size_t pick = random ? random(choices) % choices : static_cast<std::size_t>(std::rand()) % choices;
  _avatarDefaultImage->color = _avatarDefaultcolors[pick];
}

void LeaderboardItem::Init(std::int32_t rank, std::int32_t score, std::int32_t roundsCompleted,
                           const std::string& uName, float prize, engine::Color color,
                           std::optional<engine::Color> trophy, const std::string& profileImage) {
  if (txt_rank) txt_rank->text = std::to_string(rank);
  if (txt_Name) txt_Name->text = uName;
  if (txt_Score) txt_Score->text = ThousandsSeparated(score);
  if (_txt_roundsCompleted) _txt_roundsCompleted->text = std::to_string(roundsCompleted);
  // The picture stays hidden until its download arrives, so the initials set below stand in for
  // it, and they remain when the address is blank or the picture comes back null.
  if (_rawProfileImage) _rawProfileImage->node().set_active(false);
  SetActive(_trophyDefault, false);
  SetActive(_textNameDefault, false);
  SetActive(_scoreTextDefault, false);
  SetActive(_roundTextDefault, false);
  SetAvatarDefault(uName);
  if (!Trim(profileImage).empty()) {
    if (auto* api = Network::APIHandler::Instance()) {
      // Rows of a list rebuilt meanwhile are gone: their pictures are simply not shown.
      api->GetAvatarFromUrl(this, Trim(profileImage), [this](engine::TexturePtr picture) {
        if (!picture) return;
        _tempTexture = RoundedCopy(picture, 0.5f);
        if (_rawProfileImage) {
          _rawProfileImage->texture = _tempTexture;
          _rawProfileImage->node().set_active(true);
        }
      });
    }
  }
  if (roundsCompleted == 0) {
    SetActive(_roundTextDefault, true);
    SetActive(_textNameDefault, true);
    SetActive(_scoreTextDefault, true);
  }
  if (_img_prizeBadge) {
    // A prize of 12.5 reads "$12.5"; zero or less hides the badge and leaves its text and colour
    // untouched.
    if (prize > 0) {
      _img_prizeBadge->color = color;
      if (_txt_prize) _txt_prize->text = "$" + ShortestDecimal(prize);
      _img_prizeBadge->node().set_active(true);
    } else {
      _img_prizeBadge->node().set_active(false);
    }
  }
  if (_img_trophy) {
    _img_trophy->node().set_active(trophy.has_value());
    if (trophy) _img_trophy->color = *trophy;
  }
  // The rank number and the trophy exclude each other: a row with a trophy tint shows the icon in
  // place of the number.
  if (txt_rank) txt_rank->node().set_active(!trophy.has_value());
}

// ---- the list

void PreviousLeaderboards::on_enable() {
  // The callback captures this, so the subscription is held only while the component is enabled.
  _onLanguage = Localization::LocalizationSystem::OnLanguageDataUpdated.Add([this] {
    if (_shown) UpdateData(Network::LeaderboardHistoryEvent(*_shown));  // a copy: UpdateData replaces _shown
  });
}

void PreviousLeaderboards::on_disable() { _onLanguage.Reset(); }

void PreviousLeaderboards::UpdateData(const Network::LeaderboardHistoryEvent& event) {
  // Stored before the container check, so the event is remembered even when there is nowhere to
  // draw it yet.
  _shown = event;
  _gamesShown = 0;
  if (!parent) return;
  for (std::size_t i = 0; i < parent->child_count(); ++i) parent->child(i)->destroy();
  // Destroyed children go at the end of the frame; new ones must not be laid out among them.
  while (parent->child_count() > 0) parent->child(parent->child_count() - 1)->set_parent(nullptr);
  if (event.history.empty()) return;
  // Read once, so that the ages of all games are measured from the same moment.
  const auto now = Utils::ServerTimeKeeper::Instance() ? Utils::ServerTimeKeeper::Instance()->GetUtc()
                                                       : std::chrono::system_clock::now();
  for (const auto& game : event.history) {
    // Starts true for each game and falls to false once a row carries the player's own id; empty
    // ids never count as a match.
    showSelf = true;
    if (_gameIdPrefab)
      if (auto* header = _gameIdPrefab(parent))
        header->text = LocalizationSystem::GetLocalizedValue("game") + " #" + ThousandsSeparated(game.gameNo);
    const auto& self = game.selfData;
    for (const auto& entry : game.leaderboard) {
      if (!entry.playerId.empty() && !self.playerId.empty() && entry.playerId == self.playerId) showSelf = false;
      const bool ranked = entry.rank >= 1;
      // Rank 1 maps to index 0. Rank 0 would wrap to a huge index, which is why ranked is tested
      // before idx is used.
      const auto idx = static_cast<std::size_t>(entry.rank - 1);
      const engine::Color color = ranked && idx < _badgeColors.size() ? _badgeColors[idx] : engine::Color::white();
      std::optional<engine::Color> trophy;
      if (ranked && idx < _trophies.size()) trophy = _trophies[idx];
      if (leaderboardItemPrefab)
        if (auto* row = leaderboardItemPrefab(parent))
          row->Init(entry.rank, entry.score, entry.roundsCompleted, entry.uName, entry.prize, color, trophy, entry.image);
    }
    // The player's own row is added last, and only with a known id and at least one completed
    // round. It gets no trophy and no picture address, so it shows the rank number and initials.
    if (showSelf && !self.playerId.empty() && self.roundsCompleted > 0 && leaderboardItemPrefab)
      if (auto* row = leaderboardItemPrefab(parent))
        row->Init(self.rank, self.score, self.roundsCompleted, self.uName, self.prize, engine::Color::white(),
                  std::nullopt, "");
    if (_timePassedPrefab) {
      engine::Node* footer = _timePassedPrefab(parent);
      engine::Node* minutes = footer ? footer->find_child("MinutesAgo") : nullptr;
      engine::Node* unknown = footer ? footer->find_child("Unknown") : nullptr;
      // A time of 0 means unknown. Otherwise it is milliseconds since the clock's epoch, and the
      // age is cut to whole minutes: 119 seconds gives 1.
      if (game.time != 0) {
        const auto played = std::chrono::system_clock::time_point{} + std::chrono::milliseconds(game.time);
        const auto mins = std::chrono::duration_cast<std::chrono::minutes>(now - played).count();
        if (auto* text = minutes ? minutes->get_component_in_children<engine::Text>(true) : nullptr)
          text->text = ReplacePlaceholder(LocalizationSystem::GetLocalizedValue("minAgo"), "minuteCount",
                                  ThousandsSeparated(mins));
      } else {
        SetActive(minutes, false);
        SetActive(unknown, true);
      }
    }
    ++_gamesShown;
  }
}

DraggedDirection PreviousLeaderboards::GetDragDirection(engine::Vec2 v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  // Vectors too short to normalise become zero. Ties go to the vertical branch, where only a
  // positive y is UP, so (3, 4) gives UP and a zero vector gives DOWN.
  const engine::Vec2 d = len > 0.00001f ? engine::Vec2{v.x / len, v.y / len} : engine::Vec2{0, 0};
  if (std::fabs(d.x) > std::fabs(d.y)) return d.x > 0 ? DraggedDirection::RIGHT : DraggedDirection::LEFT;
  return d.y > 0 ? DraggedDirection::UP : DraggedDirection::DOWN;
}

void PreviousLeaderboards::on_begin_drag(const engine::PointerEvent& e) {
  _startPosition = e.press_position;
  _isDragActive = true;
  _isDragDirectionSet = false;
  _currentDragDirection = DraggedDirection::NONE;
  on_drag(e);
}

void PreviousLeaderboards::on_drag(const engine::PointerEvent& e) {
  if (!_isDragActive) return;
  // The direction is settled by the first movement and kept until release, so a drag that began
  // upward still counts as UP if the finger later turns back.
  if (!_isDragDirectionSet) {
    _currentDragDirection = GetDragDirection({e.position.x - _startPosition.x, e.position.y - _startPosition.y});
    _isDragDirectionSet = true;
  }
  if (_currentDragDirection == DraggedDirection::UP && _resultsPanel)
    engine::tween::anchor_pos_y(_resultsPanel, _resultsPanel->anchored_position().y + e.delta.y, 0.05f);
}

void PreviousLeaderboards::on_end_drag(const engine::PointerEvent&) {
  // Runs before the reset below, which would erase the direction it tests. The distance dragged
  // plays no part.
  if (_isDragActive && _currentDragDirection == DraggedDirection::UP && OpenResultsPanel) OpenResultsPanel();
  _isDragActive = false;
  _isDragDirectionSet = false;
  _currentDragDirection = DraggedDirection::NONE;
}

// ---- panel size

float LeaderboardScreen::OpenPosition() const {
  if (_openTopGap <= 0 || !_resultsPanel) return _expandedSize;
  const engine::Node& panel = *_resultsPanel;
  const engine::Rect area = panel.parent_rect();
  const float top = panel.local_position().y + (1 - panel.pivot().y) * panel.size().y;
  // Adds the distance from the panel's present top to the wanted one. With a parent top at 960, a
  // gap of 120 and the panel's top at -500, the shift is 1340, so an anchored y of -1450 becomes
  // -110.
  return panel.anchored_position().y + (area.min.y + area.size.y - _openTopGap - top);
}

void LeaderboardScreen::Expand() {
  if (!_resultsPanel) return;
  _move.kill();
  // Set as the slide starts, so IsExpanded tells where the panel is heading; the button and
  // scrolling change only on arrival.
  _expanded = true;
  _move = engine::tween::anchor_pos_y(_resultsPanel, OpenPosition(), 0.5f).on_complete([this] {
    if (_panelBtn) _panelBtn->set_interactable(false);
    if (_scrollRect) _scrollRect->vertical = true;
  });
}

void LeaderboardScreen::Shrink() {
  if (!_resultsPanel) return;
  _move.kill();
  _expanded = false;
  _move = engine::tween::anchor_pos_y(_resultsPanel, _smallSize, 0.5f).on_complete([this] {
    if (_panelBtn) _panelBtn->set_interactable(true);
    if (_scrollRect) {
      _scrollRect->vertical = false;
      // Puts the content back at its origin, since with scrolling off the player could not undo a
      // leftover offset.
      if (_scrollRect->content) _scrollRect->content->set_anchored_position({0, 0});
    }
  });
}

}  // namespace Varnelo::BattleRoyal
