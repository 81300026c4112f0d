#pragma once
// The pieces of the lobby's and the game's chrome that follow the screen in front: the burger
// menu's layer and toggle, the tools button that moves to the joining screens, and the language
// flag on the lobby screen's top bar. Where they sit is set in the chrome layout file.
#include <functional>
#include <map>
#include <tuple>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/math.hpp"

namespace Varnelo::Utils {
class BurgerMenu;
}

namespace Varnelo::Scenes {

// Moves `n` to draw right above its sibling `below`.
void PlaceAbove(engine::Node* n, engine::Node* below);

// The menu's layer and the toggle's place follow the screen in front. Closed, the menu (only its
// toggle shows) sits right above the screens, so the panels and the expanded leaderboard cover
// it and take the taps there; open, or while it slides, it rises above them, its cross with it.
class BurgerMenuLayer : public engine::Component {
 public:
  enum class Spot { None, Corner, NavTab };

  // The top-right corner, level with the screens' top bars; and the lobby screen's navigation
  // bar, where the toggle is its menu tab. Each: the anchor, the place from it, the lines' scale.
  engine::Vec2 cornerAnchor{1, 1};
  engine::Vec2 cornerPosition;
  float cornerLineScale = 1;
  engine::Vec2 navTabAnchor{0.5f, 0};
  engine::Vec2 navTabPosition;
  float navTabLineScale = 1;

  Utils::BurgerMenu* menu = nullptr;
  engine::Node* closedAbove = nullptr;
  engine::Node* openAbove = nullptr;
  engine::Node* fadeWith = nullptr;  // the closed toggle fades in and out with this group
  std::function<Spot()> spot;        // None: the screen in front has no toggle

  static constexpr auto layout_fields() {
    using engine::layout::field;
    return std::tuple{field("cornerAnchor", &BurgerMenuLayer::cornerAnchor),
                      field("cornerPosition", &BurgerMenuLayer::cornerPosition),
                      field("cornerLineScale", &BurgerMenuLayer::cornerLineScale),
                      field("navTabAnchor", &BurgerMenuLayer::navTabAnchor),
                      field("navTabPosition", &BurgerMenuLayer::navTabPosition),
                      field("navTabLineScale", &BurgerMenuLayer::navTabLineScale)};
  }

 protected:
  void late_update() override;

 private:
  Spot _last = Spot::None;
};

// The lobby controller tells the global state which screen is current; the menu follows it.
class BurgerMenuScreenSync : public engine::Component {
 public:
  Utils::BurgerMenu* menu = nullptr;

 protected:
  void update() override;
};

// One tools button for the lobby's screens: it moves to the screen in front, so its cooldowns
// show before the game and its hiding rule in the last seconds has a button to act on. On the
// joining screens it stands, smaller, on a band of its own at the foot (the file's "ToolsDock").
class ToolsButtonPlacement : public engine::Component {
 public:
  float compactScale = 1;
  float bottomGap = 0;  // above and below the smaller button, on its band

  engine::Node* button = nullptr;
  engine::Node* lobbyScreen = nullptr;
  engine::Node* lobbyParent = nullptr;  // its place on the lobby screen, as the screen built it
  engine::Vec2 lobbyAnchorMin{0.5f, 0.5f}, lobbyAnchorMax{0.5f, 0.5f};
  engine::Vec2 lobbyPosition;
  float lobbyScale = 1;
  engine::Node* categoryScreen = nullptr;
  // The category screen's; while it shows, the band stands this far over its CONFIRM button, so
  // the two read as one bar, and the bar's own fade gives way to the band's.
  engine::Node* confirmBar = nullptr;
  float confirmGap = 0;
  engine::Node* waitScreen = nullptr;

  static constexpr auto layout_fields() {
    using engine::layout::field;
    return std::tuple{field("compactScale", &ToolsButtonPlacement::compactScale),
                      field("bottomGap", &ToolsButtonPlacement::bottomGap),
                      field("confirmGap", &ToolsButtonPlacement::confirmGap)};
  }

 protected:
  void late_update() override;

 private:
  engine::Node* DockOf(engine::Node* screen);
  std::map<engine::Node*, engine::Node*> _docks;
};

// The language button moves onto the lobby screen's top bar, at this place from its centre.
class TopBarFlag : public engine::Component {
 public:
  engine::Vec2 position;

  void Attach(engine::Node* flag, engine::Node* bar) const;

  static constexpr auto layout_fields() { return std::tuple{engine::layout::field("position", &TopBarFlag::position)}; }
};

}  // namespace Varnelo::Scenes
