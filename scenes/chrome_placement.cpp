#include "scenes/chrome_placement.hpp"

#include <algorithm>

#include "engine/layout/layout.hpp"
#include "engine/node.hpp"
#include "engine/widgets/button.hpp"
#include "ui/burger_menu.hpp"
#include "session/universal_constants.hpp"

namespace Varnelo::Scenes {

using engine::Node;

void PlaceAbove(Node* n, Node* below) {
  if (!n || !below || n == below || n->parent() != below->parent()) return;
  const int at = below->sibling_index() + (n->sibling_index() < below->sibling_index() ? 0 : 1);
  if (n->sibling_index() != at) n->set_sibling_index(at);
}

void BurgerMenuLayer::late_update() {
  if (!menu || !menu->_toogleButton) return;
  const bool open = menu->_openBurgerMenu || menu->IsAnimating();
  PlaceAbove(&menu->node(), open ? openAbove : closedAbove);
  const Spot where = spot ? spot() : Spot::None;
  if (where != Spot::None) _last = where;
  Node* toggle = &menu->_toogleButton->node();
  toggle->set_active(open || where != Spot::None);
  if (_last != Spot::None) {
    const bool corner = _last == Spot::Corner;
    const engine::Vec2 anchor = corner ? cornerAnchor : navTabAnchor;
    toggle->set_anchors(anchor, anchor);
    // Open, the toggle is the sheet's close cross: it keeps to the sheet's corner, which on a
    // tablet lies past the content column.
    const float past = corner && menu->_openBurgerMenu ? menu->EdgeInset() : 0.0f;
    toggle->set_anchored_position((corner ? cornerPosition : navTabPosition) + engine::Vec2{past, 0});
    if (Node* lines = toggle->find_child("Lines")) lines->set_scale(corner ? cornerLineScale : navTabLineScale);
  }
  toggle->set_group_opacity(open || !fadeWith ? 1.0f : fadeWith->effective_opacity());
}

void BurgerMenuScreenSync::update() {
  if (menu && menu->CurrentScreen != Utils::UniversalConstants::CurrentScreen) {
    menu->CurrentScreen = Utils::UniversalConstants::CurrentScreen;
    menu->UpdateBurgerMenuNav();
  }
}

void ToolsButtonPlacement::late_update() {
  if (!button) return;
  if (lobbyScreen && lobbyScreen->active_in_hierarchy()) {
    if (button->parent() != lobbyParent) {
      button->set_parent(lobbyParent);
      button->set_anchors(lobbyAnchorMin, lobbyAnchorMax);
      button->set_anchored_position(lobbyPosition);
      button->set_scale(lobbyScale);
    }
    return;
  }
  Node* screen = categoryScreen && categoryScreen->active_in_hierarchy() ? categoryScreen
                 : waitScreen && waitScreen->active_in_hierarchy()       ? waitScreen
                                                                         : nullptr;
  if (!screen) return;
  Node* dock = DockOf(screen);
  if (!dock) return;
  if (button->parent() != dock) {
    button->set_parent(dock);
    button->set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
    button->set_anchored_position({0, 0});
    button->set_scale(compactScale);
  }
  dock->set_active(button->active_self());
  const bool confirmShown = screen == categoryScreen && confirmBar && confirmBar->active_self();
  Node* confirm = confirmShown ? confirmBar->find_child("ConfirmBTN") : nullptr;
  if (confirm) {
    // The band's foot just over the button, wherever the bar puts it (a home indicator's inset
    // included). Off the bottom edge the band's parent rectangle is the inset one: place it there.
    const engine::Rect r = confirm->rect();
    const float top = screen->world_to_local(confirm->local_to_world().apply({0, r.min.y + r.size.y})).y;
    dock->set_anchored_position({0, 1});
    dock->set_anchored_position({0, std::max(1.0f, top + confirmGap - dock->parent_rect().min.y)});
  } else {
    dock->set_anchored_position({0, 0});
  }
  if (Node* fade = screen == categoryScreen && confirmBar ? confirmBar->find_child("Fade") : nullptr)
    fade->set_active(!dock->active_self());
}

Node* ToolsButtonPlacement::DockOf(Node* screen) {
  auto& dock = _docks[screen];
  if (dock) return dock;
  dock = engine::layout::Spawn(screen, "chrome", "ToolsDock").root();
  // As tall as the smaller button with its gaps.
  if (dock) dock->set_size_delta({dock->size_delta().x, button->size().y * compactScale + 2 * bottomGap});
  // The topic list scrolls under the band: its top fades there; the wait screen has nothing under it.
  if (Node* fade = dock ? dock->find_child("Fade") : nullptr) fade->set_active(screen == categoryScreen);
  return dock;
}

void TopBarFlag::Attach(Node* flag, Node* bar) const {
  if (!flag || !bar) return;
  flag->set_parent(bar);
  flag->set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
  flag->set_anchored_position(position);
}

}  // namespace Varnelo::Scenes
