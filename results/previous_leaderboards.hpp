#pragma once
// The lobby screen's results panel: the leaderboards of the most recent games, each with its
// header, ranked rows, the player's own row when not among them and how long ago it was played.
// An upward drag on the list opens the lobby screen's results body; the panel slides between a
// small and an expanded place.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/input.hpp"
#include "engine/layout/field.hpp"
#include "engine/math.hpp"
#include "engine/tween/handle.hpp"
#include "engine/ui/texture.hpp"
#include "core/event.hpp"
#include "core/records/socket_records.hpp"

namespace engine {
class Button;
class Image;
class Node;
class RawImage;
class ScrollView;
class Text;
}  // namespace engine

namespace Varnelo::BattleRoyal {

enum class DraggedDirection { NONE = 0, UP = 1, DOWN = 2, LEFT = 3, RIGHT = 4 };

class LeaderboardItem : public engine::Component {
 public:
  engine::Text* txt_rank = nullptr;
  engine::Text* txt_Name = nullptr;
  engine::Text* txt_Score = nullptr;
  engine::Text* _txt_roundsCompleted = nullptr;
  engine::Text* _txt_prize = nullptr;
  engine::Text* _avatarDafaultText = nullptr;
  engine::Text* _img_trophy = nullptr;  // the trophy icon, tinted per rank
  engine::Image* _img_prizeBadge = nullptr;
  engine::Image* _rawProfileImage = nullptr;
  engine::Image* _avatarDefaultImage = nullptr;
  engine::Image* img_BG = nullptr;
  engine::Node* _trophyDefault = nullptr;
  engine::Node* _textNameDefault = nullptr;
  engine::Node* _scoreTextDefault = nullptr;
  engine::Node* _roundTextDefault = nullptr;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("txt_rank", &LeaderboardItem::txt_rank),
                      engine::layout::field("txt_Name", &LeaderboardItem::txt_Name),
                      engine::layout::field("txt_Score", &LeaderboardItem::txt_Score),
                      engine::layout::field("_txt_roundsCompleted", &LeaderboardItem::_txt_roundsCompleted),
                      engine::layout::field("_txt_prize", &LeaderboardItem::_txt_prize),
                      engine::layout::field("_avatarDafaultText", &LeaderboardItem::_avatarDafaultText),
                      engine::layout::field("_img_trophy", &LeaderboardItem::_img_trophy),
                      engine::layout::field("_img_prizeBadge", &LeaderboardItem::_img_prizeBadge),
                      engine::layout::field("_rawProfileImage", &LeaderboardItem::_rawProfileImage),
                      engine::layout::field("_avatarDefaultImage", &LeaderboardItem::_avatarDefaultImage),
                      engine::layout::field("img_BG", &LeaderboardItem::img_BG),
                      engine::layout::field("_trophyDefault", &LeaderboardItem::_trophyDefault),
                      engine::layout::field("_textNameDefault", &LeaderboardItem::_textNameDefault),
                      engine::layout::field("_scoreTextDefault", &LeaderboardItem::_scoreTextDefault),
                      engine::layout::field("_roundTextDefault", &LeaderboardItem::_roundTextDefault),
                      engine::layout::field("_avatarDefaultcolors", &LeaderboardItem::_avatarDefaultcolors)};
  }
  std::vector<engine::Color> _avatarDefaultcolors;
  engine::TexturePtr _tempTexture;
  // Random index in [0, n) for the initials colour; std::rand unless replaced.
  std::function<std::size_t(std::size_t n)> random;

  void Init(std::int32_t rank, std::int32_t score, std::int32_t roundsCompleted, const std::string& uName, float prize,
            engine::Color color, std::optional<engine::Color> trophy, const std::string& profileImage);
  void SetAvatarDefault(const std::string& uName);

  // The initials shown for a name: upper case, at most two characters.
  static std::string Initials(const std::string& uName);
};

class PreviousLeaderboards : public engine::Component,
                             public engine::IBeginDragHandler,
                             public engine::IDragHandler,
                             public engine::IEndDragHandler {
 public:
  engine::Node* parent = nullptr;
  // Templates: each makes its piece under the list container.
  std::function<engine::Text*(engine::Node* parent)> _gameIdPrefab;
  std::function<LeaderboardItem*(engine::Node* parent)> leaderboardItemPrefab;
  // A footer: its MinutesAgo holds the minutes-ago text, its Unknown is shown when the time is unknown.
  std::function<engine::Node*(engine::Node* parent)> _timePassedPrefab;
  std::vector<engine::Color> _trophies;  // trophy tints for ranks 1, 2, 3, ...
  std::vector<engine::Color> _badgeColors;
  engine::Node* _resultsPanel = nullptr;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("parent", &PreviousLeaderboards::parent),
                      engine::layout::field("_resultsPanel", &PreviousLeaderboards::_resultsPanel),
                      engine::layout::field("_trophies", &PreviousLeaderboards::_trophies),
                      engine::layout::field("_badgeColors", &PreviousLeaderboards::_badgeColors)};
  }
  // Opens the lobby screen's results body (the lobby controller's, set by the scene).
  std::function<void()> OpenResultsPanel;
  bool showSelf = true;

  void UpdateData(const Network::LeaderboardHistoryEvent& leaderBoardEndEvent);
  void Init(std::function<void()> openResultsPanel) { OpenResultsPanel = std::move(openResultsPanel); }
  static DraggedDirection GetDragDirection(engine::Vec2 dragVector);

  void on_begin_drag(const engine::PointerEvent& e) override;
  void on_drag(const engine::PointerEvent& e) override;
  void on_end_drag(const engine::PointerEvent& e) override;

  int GamesShown() const { return _gamesShown; }

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  // The last games shown, drawn again when a new language arrives.
  std::optional<Network::LeaderboardHistoryEvent> _shown;
  Utils::Subscription _onLanguage;
  bool _isDragActive = false;
  engine::Vec2 _startPosition;
  bool _isDragDirectionSet = false;
  DraggedDirection _currentDragDirection = DraggedDirection::NONE;
  int _gamesShown = 0;
};

class LeaderboardScreen : public engine::Component {
 public:
  engine::Node* _resultsPanel = nullptr;
  engine::ScrollView* _scrollRect = nullptr;
  engine::Button* _panelBtn = nullptr;
  float _expandedSize = -500;
  float _smallSize = -1450;
  // When set, the open panel's top stands this far below its parent's top edge on any screen
  // height (a tall phone's included), in place of _expandedSize.
  float _openTopGap = 0;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("_resultsPanel", &LeaderboardScreen::_resultsPanel),
                      engine::layout::field("_scrollRect", &LeaderboardScreen::_scrollRect),
                      engine::layout::field("_panelBtn", &LeaderboardScreen::_panelBtn),
                      engine::layout::field("_expandedSize", &LeaderboardScreen::_expandedSize),
                      engine::layout::field("_smallSize", &LeaderboardScreen::_smallSize),
                      engine::layout::field("_openTopGap", &LeaderboardScreen::_openTopGap)};
  }

  void Expand();
  void Shrink();
  bool IsExpanded() const { return _expanded; }
  // The panel's anchored y when open.
  float OpenPosition() const;

 protected:
  void on_destroy() override { _move.kill(); }

 private:
  engine::TweenHandle _move;
  bool _expanded = false;
};

}  // namespace Varnelo::BattleRoyal
