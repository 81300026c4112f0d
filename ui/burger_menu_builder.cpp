// The burger menu's nodes: the toggle, the shade, and the panel with its header, wallet
// section and entries, in the current UiStyle.
#include <string>

#include "engine/engine.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "session/universal_constants.hpp"
#include "ui/burger_menu.hpp"
#include "ui/icons.hpp"
#include "ui/overlay_builders.hpp"
#include "ui/small_widgets.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Utils {

using engine::Node;
using engine::Vec2;

namespace {

// Also the x offset that parks the closed panel, so the width and the hidden position cannot drift
// apart.
constexpr float kPanelWidth = 800;
// Width of the centred content: (800 - 680) / 2 leaves 60 free on each side of the panel.
constexpr float kInner = 680;
// The step from one entry to the next, not the height of the button: an entry is 116 - 14 = 102
// high, which leaves a gap of 14.
constexpr float kRowHeight = 116;

// Top-anchored placement inside the panel: y is the distance of the node's top from the top.
void top(Node* n, float y, Vec2 size, float x = 0) {
  // Both anchors meet at one point, so the size delta is the node's real size. The y axis points
  // up, hence the minus sign below.
  n->set_anchors({0.5f, 1}, {0.5f, 1});
  n->set_pivot({0.5f, 1});
  n->set_anchored_position({x, -y});
  n->set_size_delta(size);
}

// The shown string stays as the caption when there is no binder or the key is empty; otherwise the
// binder gets the label after it has its default.
engine::Text* text(Node* parent, const std::string& name, const std::string& shown, float size, engine::Color color,
                   const TextBinder& bind, std::string_view key) {
  engine::Text* t = BuildLabel(parent, name, shown, size, color);
  if (bind && !key.empty()) bind(t, key);
  return t;
}

// Replaces the parent-wide box from BuildLabel with a square one, so the glyph centres on the
// point where the caller puts it. The node's name "Icon" is looked up later for the sound entry.
engine::Text* icon(Node* parent, std::string_view glyph, float size, engine::Color color) {
  engine::Text* t = BuildLabel(parent, "Icon", std::string(glyph), size, color);
  t->node().set_size({size * 1.4f, size * 1.4f});
  return t;
}

// A menu entry: icon, label, and a chevron on the right; the whole row is a tinting button.
engine::Button* entry(Node* panel, const std::string& name, std::string_view glyph, const std::string& label,
                      std::string_view key, float y, const TextBinder& bind, bool chevron = true) {
  const UiStyle& s = UiStyle::Current();
  Node* row = panel->add_child(name);
  top(row, y, {kInner, kRowHeight - 14});
  auto* bg = row->add_component<engine::Image>();
  bg->color = s.secondary;
  bg->corner_radius = s.button_corner_radius;
  auto* button = row->add_component<engine::Button>();
  // Set ahead of SetButtonColors, which applies the colours at once and so needs to know its
  // target.
  button->target_graphic = bg;
  SetButtonColors(button, s.secondary);
  engine::Text* i = icon(row, glyph, 56, s.primary_text);
  // 70 in from the left edge. The 56 glyph has a box 78.4 wide, so it ends about 109 in and stays
  // clear of the label, which starts at 130.
  i->node().set_anchored_position({-kInner / 2 + 70, 0});
  engine::Text* t = text(row, "Label", label, s.body_size, s.text, bind, key);
  t->align = engine::HAlign::Left;
  t->node().stretch(130, 0, 110, 0);
  if (chevron) {
    engine::Text* c = icon(row, "\uE5CC", 52, s.muted_text);  // chevron right
    // 56 in from the right edge; its 72.8 wide box reaches about 92 in, inside the 110 that the
    // label leaves free.
    c->node().set_anchored_position({kInner / 2 - 56, 0});
  }
  return button;
}

// Label and amount both stretch over the whole row and are kept apart by alignment alone, left and
// right. The amount's Text is handed back through the out parameter, which must not be null.
Node* wallet_row(Node* wallet, const std::string& name, const std::string& label, std::string_view key, float y,
                 const TextBinder& bind, engine::Text** amount) {
  const UiStyle& s = UiStyle::Current();
  Node* row = wallet->add_child(name);
  top(row, y, {kInner - 60, 84});
  engine::Text* l = text(row, "Label", label, s.small_size + 4, s.muted_text, bind, key);
  l->align = engine::HAlign::Left;
  l->node().stretch();
  *amount = BuildLabel(row, "Amount", "$0.00", s.body_size, s.text);
  (*amount)->bold = true;
  (*amount)->align = engine::HAlign::Right;
  (*amount)->node().stretch();
  return row;
}

// Builds the three-line icon at its starting sizes, taken from the BurgerMenu constants, and
// stores the four nodes the menu needs to turn it into a cross.
void toggle_lines(BurgerMenu* menu, Node* toggle) {
  const engine::Color white = UiStyle::Current().text;
  Node* lines = toggle->add_child("Lines");
  // The height is the distance between the top and bottom lines. It equals the final width of the
  // pair, 42.8, so the pair ends as a square with a diagonal of about 60.5, and two 42.8 lines
  // turned by 45 degrees from opposite corners overlap into one stroke.
  lines->place({0, 0}, {66, 42.8f});
  // Enlarges the icon to about 106 by 68 while the line constants keep their unscaled units.
  lines->set_scale(1.6f);
  auto line = [white](Node* parent, const char* name) {
    Node* n = parent->add_child(name);
    auto* img = n->add_component<engine::Image>();
    img->color = white;
    img->corner_radius = 1.5f;
    // The lines must not take the press meant for the toggle's own image.
    img->raycast = false;
    return n;
  };
  Node* center = line(lines, "LineCenter");
  center->place({0, 0}, BurgerMenu::_lineCenterSizeInitial);
  Node* pair = lines->add_child("TopBottom");
  // Stretched in height only: a size delta of {66, 0} means 66 wide and as high as the parent.
  pair->set_anchors({0.5f, 0}, {0.5f, 1});
  pair->set_size_delta(BurgerMenu::_topBottomSizeInitial);
  // Pivots at opposite ends, so both lines turn onto the same diagonal.
  Node* topLine = line(pair, "LineTop");
  // Anchored across the pair's width, so narrowing the pair shortens both lines together.
  topLine->set_anchors({0, 1}, {1, 1});
  topLine->set_pivot({1, 0.5f});
  topLine->set_size_delta({0, 3});
  Node* bottomLine = line(pair, "LineBottom");
  bottomLine->set_anchors({0, 0}, {1, 0});
  bottomLine->set_pivot({0, 0.5f});
  bottomLine->set_size_delta({0, 3});
  menu->_lineCenterToogleButton = center;
  menu->_topBottomLineContain = pair;
  menu->_lineTopToogleButton = topLine;
  menu->_lineBottomToogleButton = bottomLine;
}

}  // namespace

// The component goes on a new full-size child of the parent. Children are added from back to
// front: the shade must come before the panel, and the toggle last, so that it can still be
// pressed over the open panel. Panels missing from the options stay null in the menu.
BurgerMenu* BuildBurgerMenu(Node* parent, const BurgerMenuOptions& options) {
  const UiStyle& s = UiStyle::Current();
  const TextBinder& bind = options.bindText;
  Node* root = parent->add_child("BurgerMenu");
  root->stretch();
  root->set_blocks_raycasts(true);

  Node* back = options.backButton;
  // A back button given by the lobby is used where it stands. The one made here is a circle in the
  // top-left corner and starts hidden.
  if (!back) {
    back = root->add_child("BackButton");
    back->set_anchors({0, 1}, {0, 1});
    back->set_anchored_position({100, -110});
    back->set_size_delta({130, 130});
    auto* bg = back->add_component<engine::Image>();
    bg->color = s.secondary;
    bg->corner_radius = 65;
    auto* backButton = back->add_component<engine::Button>();
    backButton->target_graphic = bg;
    SetButtonColors(backButton, s.secondary);
    icon(back, Icons::Back, 64, s.text);
    back->set_active(false);
  }

  Node* shade = root->add_child("Shade");
  shade->stretch();
  auto* shadeImage = shade->add_component<engine::Image>();
  auto* shadeButton = shade->add_component<engine::Button>();
  // Without a transition the button leaves the shade's colour and alpha as they are set here.
  shadeButton->transition = engine::Transition::None;
  shadeImage->color = s.shade.with_alpha(0.7f);

  Node* panel = root->add_child("Panel");
  // Full height, fastened by its right edge: x = 0 is fully open, and x = 800 puts the panel's
  // left edge on the right edge of the root.
  panel->set_anchors({1, 0}, {1, 1});
  panel->set_pivot({1, 0.5f});
  panel->set_size_delta({kPanelWidth, 0});
  auto* panelImage = panel->add_component<engine::Image>();
  panelImage->color = s.panel;

  // Added before the rest of the panel exists, so each later node can go straight into its field.
  auto* menu = root->add_component<BurgerMenu>();
  menu->_burgerMenuPanel = panel;
  menu->_burgerMenuBack = shadeButton;
  menu->_backButton = back;
  menu->_officialRulesPanel = options.officialRulesPanel;
  menu->_profileSettingPanel = options.profileSettingPanel;

  // Header: the avatar in its ring, the player's name, the member or guest line.
  Node* ring = panel->add_child("AvatarRing");
  top(ring, 170, {250, 250});
  auto* ringImage = ring->add_component<engine::Image>();
  ringImage->color = s.primary;
  // Half the side of 250 makes a circle; the 220 avatar inside leaves a ring 15 wide.
  ringImage->corner_radius = 125;
  Node* avatar = ring->add_child("Avatar");
  avatar->place({0, 0}, {220, 220});
  auto* avatarImage = avatar->add_component<engine::Image>();
  avatarImage->color = s.secondary;
  avatarImage->corner_radius = 110;
  avatarImage->preserve_aspect = true;
  menu->_userAvatarImage = avatarImage;
  auto* avatarButton = avatar->add_component<engine::Button>();
  // Presses land on the avatar but tint the ring, so the picture keeps its own colours.
  avatarButton->target_graphic = ringImage;
  SetButtonColors(avatarButton, s.primary);
  menu->_userAvatar = avatarButton;
  engine::Text* personIcon = icon(avatar, Icons::Person, 140, s.muted_text);
  personIcon->node().set_name("Placeholder");

  // The name is read once, while building, and the menu keeps no pointer to this label.
  engine::Text* name = BuildLabel(panel, "PlayerName", UniversalConstants::PlayerName(), s.title_size, s.text);
  name->bold = true;
  top(&name->node(), 440, {kInner, s.title_size * 1.4f});

  // Shares its place with the guest button below (540 to 600 against 530 to 626), so just one of
  // the two may be active. The member line is the one shown at first.
  Node* member = panel->add_child("LogoLable");
  top(member, 540, {kInner, 60});
  engine::Text* memberText = text(member, "Label", "Member", s.small_size + 2, s.muted_text, bind, "memberLabel");
  memberText->node().stretch();
  menu->LogoLable = member;

  engine::Button* guest = BuildButton(panel, "LogoLable_Guest", "", true, {kInner, 96});
  top(&guest->node(), 530, {kInner, 96});
  Node* guestLabel = guest->node().find_child("Label");
  // The label is made inside BuildButton, so it is looked up by name and skipped if absent.
  if (auto* t = guestLabel ? guestLabel->get_component<engine::Text>() : nullptr) {
    t->font_size = s.small_size + 4;
    t->text = "Sign up to play for prizes";
    if (bind) bind(t, "guestSignUp");
  }
  guest->node().set_active(false);
  menu->LogoLable_Guest = guest;

  // Wallet section.
  Node* wallet = panel->add_child("Wallet");
  // Ends at 960, 40 above the first entry. Three rows of 84 make 252, and 24 above and below them
  // gives the 300.
  top(wallet, 660, {kInner, 300});
  auto* walletImage = wallet->add_component<engine::Image>();
  walletImage->color = s.background;
  walletImage->corner_radius = s.corner_radius;
  Node* rows = wallet->add_child("Rows");
  top(rows, 24, {kInner - 60, 252});
  wallet_row(rows, "Balance", "Balance", "walletBalance", 0, bind, &menu->_balanceTxt);
  wallet_row(rows, "Locked", "Locked balance", "lockedBalance", 84, bind, &menu->_lockedBalanceTxt);
  wallet_row(rows, "Free", "Free balance", "freeBalance", 168, bind, &menu->_freeBalanceTxt);
  menu->_walletParentRef = wallet;

  float y = 1000;
  // Returns the current position and moves on by one row: 1000, 1116, 1232 and so on to 1696 for
  // the sound entry. The order of the calls is the order in the menu.
  auto next = [&y] {
    const float at = y;
    y += kRowHeight;
    return at;
  };
  menu->_walletButton = entry(panel, "WalletBTN", Icons::Wallet, "Wallet", "menuWallet", next(), bind);
  menu->_bonusButton = entry(panel, "BonusBTN", Icons::Star, "Bonuses", "menuBonuses", next(), bind);
  menu->_backOfficeButton = entry(panel, "BackOfficeBTN", Icons::Settings, "Back office", "menuBackOffice", next(), bind);
  menu->_creatorButton = entry(panel, "CreatorBTN", Icons::Edit, "Creator", "menuCreator", next(), bind);
  menu->_rulesButton = entry(panel, "OfficialRulesBTN", Icons::Info, "Official rules", "menuOfficialRules", next(), bind);
  menu->_profileButton = entry(panel, "ProfileSettingsBTN", Icons::Person, "Profile settings", "menuProfileSettings",
                               next(), bind);
  menu->_soundButton = entry(panel, "SoundBTN", Icons::SoundOn, "Sound", "menuSound", next(), bind, false);
  // Depends on the name given by icon(). This entry has no chevron, so it has a single child
  // called "Icon".
  menu->_soundIcon = menu->_soundButton->node().find_child("Icon")->get_component<engine::Text>();
  Node* track = menu->_soundButton->node().add_child("Switch");
  // The switch takes the chevron's side of the row and ends 30 short of the right edge.
  track->place({kInner / 2 - 90, 0}, {120, 64});
  menu->_soundTrack = track->add_component<engine::Image>();
  menu->_soundTrack->corner_radius = 32;
  // Track and knob ignore presses, so a tap on the switch reaches the row's button.
  menu->_soundTrack->raycast = false;
  Node* knob = track->add_child("Knob");
  knob->place({0, 0}, {48, 48});
  auto* knobImage = knob->add_component<engine::Image>();
  knobImage->color = s.primary_text;
  knobImage->corner_radius = 24;
  knobImage->raycast = false;
  menu->_soundKnob = knob;

  // The toggle sits above the panel, in the top-right corner.
  Node* toggle = root->add_child("ToggleButton");
  toggle->set_anchors({1, 1}, {1, 1});
  // Mirrors the offsets of the built-in back button on the other side.
  toggle->set_anchored_position({-100, -110});
  toggle->set_size_delta({140, 140});
  auto* hit = toggle->add_component<engine::Image>();
  auto* toggleButton = toggle->add_component<engine::Button>();
  toggleButton->transition = engine::Transition::None;
  // Fully transparent: the image is there as a 140 by 140 press area, larger than the drawn lines,
  // and the missing transition keeps it invisible.
  hit->color = engine::Color{0, 0, 0, 0};
  menu->_toogleButton = toggleButton;
  toggle_lines(menu, toggle);

  // The menu starts closed, with the panel just outside the right edge.
  panel->set_anchored_position({kPanelWidth, 0});
  return menu;
}

}  // namespace Varnelo::Utils
