#include "profile/profile_builders.hpp"

#include <charconv>
#include <cstdint>

#include "engine/engine.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "profile/access_switch.hpp"
#include "profile/image_picker_ui.hpp"
#include "profile/profile_setting_handler.hpp"
#include "session/universal_constants.hpp"
#include "ui/icons.hpp"
#include "ui/overlay_builders.hpp"
#include "core/ui/screen_transitions.hpp"
#include "ui/small_widgets.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Profile {

using engine::Node;
using engine::Vec2;
using Utils::UiStyle;
namespace Icons = Utils::Icons;

namespace {

constexpr float kInner = 900;

// Top-anchored: y is the distance of the node's top from the parent's top.
void top(Node* n, float y, Vec2 size, float x = 0) {
  n->set_anchors({0.5f, 1}, {0.5f, 1});
  n->set_pivot({0.5f, 1});
  n->set_anchored_position({x, -y});
  n->set_size_delta(size);
}

engine::Text* label(Node* parent, const std::string& name, const std::string& text, float size, engine::Color color,
                    const Utils::TextBinder& bind, std::string_view key) {
  engine::Text* t = Utils::BuildLabel(parent, name, text, size, color);
  if (bind && !key.empty()) bind(t, key);
  return t;
}

engine::Text* icon(Node* parent, std::string_view glyph, float size, engine::Color color) {
  engine::Text* t = Utils::BuildLabel(parent, "Icon", std::string(glyph), size, color);
  t->node().set_size({size * 1.4f, size * 1.4f});
  return t;
}

Node* full_screen(Node* parent, const std::string& name) {
  Node* n = parent->add_child(name);
  n->stretch();
  auto* bg = n->add_component<engine::Image>();
  bg->color = UiStyle::Current().background;
  return n;
}

engine::Button* round_button(Node* parent, const std::string& name, std::string_view glyph, Vec2 at) {
  const UiStyle& s = UiStyle::Current();
  Node* n = parent->add_child(name);
  n->set_anchors({0, 1}, {0, 1});
  n->set_anchored_position(at);
  n->set_size_delta({130, 130});
  auto* bg = n->add_component<engine::Image>();
  bg->color = s.secondary;
  bg->corner_radius = 65;
  auto* b = n->add_component<engine::Button>();
  b->target_graphic = bg;
  Utils::SetButtonColors(b, s.secondary);
  icon(n, glyph, 64, s.text);
  return b;
}

engine::Button* row(Node* parent, const std::string& name, std::string_view glyph, const std::string& text,
                    std::string_view key, float y, const Utils::TextBinder& bind, engine::Color tint) {
  const UiStyle& s = UiStyle::Current();
  Node* n = parent->add_child(name);
  top(n, y, {kInner, 130});
  auto* bg = n->add_component<engine::Image>();
  bg->color = s.panel;
  bg->corner_radius = s.button_corner_radius;
  auto* b = n->add_component<engine::Button>();
  b->target_graphic = bg;
  Utils::SetButtonColors(b, s.panel);
  icon(n, glyph, 60, tint)->node().set_anchored_position({-kInner / 2 + 80, 0});
  engine::Text* t = label(n, "Label", text, s.body_size, tint, bind, key);
  t->align = engine::HAlign::Left;
  t->node().stretch(150, 0, 100, 0);
  icon(n, "\uE5CC", 52, s.muted_text)->node().set_anchored_position({kInner / 2 - 60, 0});
  return b;
}

// A row with an on / off switch in place of the arrow.
ProfileSetting::AccessSwitch* switch_row(Node* parent, const std::string& name, std::string_view glyph,
                                         const std::string& text, std::string_view key, float y,
                                         const Utils::TextBinder& bind, ProfileSetting::AccessKind kind) {
  const UiStyle& s = UiStyle::Current();
  engine::Button* b = row(parent, name, glyph, text, key, y, bind, s.text);
  Node& n = b->node();
  // The row's last child is its arrow; a switch tells the state better.
  if (Node* arrow = n.child(n.child_count() - 1)) arrow->set_active(false);
  if (Node* l = n.find_child("Label")) l->stretch(150, 0, 190, 0);
  Node* track = n.add_child("Switch");
  track->place({kInner / 2 - 90, 0}, {120, 64});
  auto* trackImage = track->add_component<engine::Image>();
  trackImage->corner_radius = 32;
  trackImage->raycast = false;
  Node* knob = track->add_child("Knob");
  knob->place({0, 0}, {48, 48});
  auto* knobImage = knob->add_component<engine::Image>();
  knobImage->color = s.primary_text;
  knobImage->corner_radius = 24;
  knobImage->raycast = false;
  auto* sw = n.add_component<ProfileSetting::AccessSwitch>();
  sw->kind = kind;
  sw->_button = b;
  sw->_track = trackImage;
  sw->_knob = knob;
  return sw;
}

// A ring with a picture (or a person icon until one comes).
engine::Image* avatar(Node* parent, const std::string& name, float y, float size) {
  const UiStyle& s = UiStyle::Current();
  Node* ring = parent->add_child(name);
  top(ring, y, {size + 24, size + 24});
  auto* ringImage = ring->add_component<engine::Image>();
  ringImage->color = s.primary;
  ringImage->corner_radius = (size + 24) / 2;
  Node* pic = ring->add_child("Picture");
  pic->place({0, 0}, {size, size});
  auto* image = pic->add_component<engine::Image>();
  image->color = s.secondary;
  image->corner_radius = size / 2;
  image->preserve_aspect = true;
  engine::Text* placeholder = icon(pic, Icons::Person, size * 0.6f, s.muted_text);
  placeholder->node().set_name("Placeholder");
  return image;
}

}  // namespace

ProfileSetting::ProfileSettingHandler* BuildProfileSettings(Node* parent, const Utils::TextBinder& bind) {
  const UiStyle& s = UiStyle::Current();
  Node* panel = full_screen(parent, "ProfileSettings");
  auto* transition = panel->add_component<Utils::ScreenTransistions>();
  transition->_duration = 0.5f;
  auto* handler = panel->add_component<ProfileSetting::ProfileSettingHandler>();
  handler->_backButton = round_button(panel, "BackBTN", Icons::Back, {100, -110});
  engine::Text* title = label(panel, "Title", "Profile settings", s.title_size, s.text, bind, "profileSettingsTitle");
  title->bold = true;
  top(&title->node(), 70, {700, 90});

  handler->_userAvatar = avatar(panel, "Avatar", 190, 260);
  engine::Text* name =
      Utils::BuildLabel(panel, "PlayerName", Utils::UniversalConstants::PlayerName(), s.title_size, s.text);
  name->bold = true;
  top(&name->node(), 500, {kInner, s.title_size * 1.4f});

  float y = 620;
  auto next = [&y](float gap = 0) {
    y += gap;
    const float at = y;
    y += 140;
    return at;
  };
  handler->_changeUserAvatar =
      row(panel, "ChangeAvatarBTN", Icons::Person, "Change avatar", "changeAvatarTitle", next(), bind, s.text);
  handler->_changeUserName =
      row(panel, "ChangeUserNameBTN", Icons::Edit, "Change user name", "changeUserNameTitle", next(), bind, s.text);
  using ProfileSetting::AccessKind;
  handler->_colourSafe = switch_row(panel, "ColourSafeBTN", Icons::Palette, "Colour-safe answers", "profileColourSafe",
                                    next(30), bind, AccessKind::ColourSafe);
  handler->_largeText = switch_row(panel, "LargeTextBTN", Icons::TextSize, "Larger text", "profileLargeText", next(),
                                   bind, AccessKind::LargeText);
  handler->_reducedMotion = switch_row(panel, "ReducedMotionBTN", Icons::SlowMotion, "Reduced motion",
                                       "profileReducedMotion", next(), bind, AccessKind::ReducedMotion);
  handler->_logoutBtn = row(panel, "LogOutBTN", Icons::Logout, "Log out", "logOutTitle", next(30), bind, s.text);
  handler->_deleteUserAccount =
      row(panel, "DeleteAccountBTN", Icons::Delete, "Delete account", "_deleteAccountTitle", next(), bind, s.danger);
  ProfileSetting::WebLinkOpener* web = BuildWebLinkButton(panel, bind);
  top(&web->node(), next(30), {kInner, s.button_height});
  panel->set_active(false);
  return handler;
}

ProfileSetting::WebLinkOpener* BuildWebLinkButton(Node* parent, const Utils::TextBinder& bind) {
  const UiStyle& s = UiStyle::Current();
  engine::Button* button = Utils::BuildButton(parent, "WebAppBTN", "Open the web app", true, {kInner, s.button_height});
  if (Node* l = button->node().find_child("Label"))
    if (auto* t = l->get_component<engine::Text>(); t && bind) bind(t, "makeMoneyTitle");
  auto* opener = button->node().add_component<ProfileSetting::WebLinkOpener>();
  opener->_makeMoneyBTN = button;
  return opener;
}

std::vector<std::string> GalleryAvatarAddresses(int count) {
  std::vector<std::string> out;
  const auto& id = Utils::UniversalConstants::UserIdentifier();
  if (!id || !id->userAvatar || id->userAvatar->empty()) return out;
  const std::string& own = *id->userAvatar;
  const std::size_t slash = own.rfind('/');
  if (slash == std::string::npos) return out;
  const std::string folder = own.substr(0, slash + 1);
  const std::string file = own.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  const std::string stem = file.substr(0, dot), ext = dot == std::string::npos ? std::string() : file.substr(dot);
  // The server draws avatars only for its members (a number of no member is refused): the
  // player's own picture, then those of the members who joined just before.
  std::uint64_t number = 0;
  const auto [end, ec] = std::from_chars(stem.data(), stem.data() + stem.size(), number);
  if (ec != std::errc() || end != stem.data() + stem.size()) return {own};
  for (int i = 0; i < count && number >= static_cast<std::uint64_t>(i) + 1; ++i)
    out.push_back(folder + std::to_string(number - static_cast<std::uint64_t>(i)) + ext);
  return out;
}

ImagePickerUI* BuildAvatarGallery(Node* parent, const Utils::TextBinder& bind,
                                  const std::vector<std::string>& avatarAddresses) {
  const UiStyle& s = UiStyle::Current();
  Node* root = full_screen(parent, "AvatarPicker");
  auto* picker = root->add_component<ImagePickerUI>();

  // The profile-photo panel: preview, upload and approve.
  Node* photo = root->add_child("SetProfilePhoto");
  photo->stretch();
  picker->_setProfilePhotoPanel = photo;
  engine::Text* title = label(photo, "Title", "Set profile photo", s.title_size, s.text, bind, "setProfilePhoto");
  title->bold = true;
  top(&title->node(), 70, {800, 90});
  Node* frame = photo->add_child("PreviewFrame");
  top(frame, 260, {600, 600});
  auto* frameImage = frame->add_component<engine::Image>();
  frameImage->color = s.panel;
  frameImage->corner_radius = s.corner_radius * 2;
  icon(frame, Icons::Person, 300, s.secondary);
  Node* mask = frame->add_child("Mask");
  mask->place({0, 0}, {560, 560});
  mask->add_component<engine::Mask>();
  auto* holder = mask->add_child("Image")->add_component<engine::Image>();
  holder->node().stretch();
  holder->preserve_aspect = true;
  mask->set_active(false);
  picker->_imageMask = mask;
  picker->_imageHolder = holder;

  auto corner = [&](const char* name, std::string_view glyph) {
    Node* n = frame->add_child(name);
    n->place({250, -250}, {140, 140});
    auto* bg = n->add_component<engine::Image>();
    bg->color = s.primary;
    bg->corner_radius = 70;
    auto* b = n->add_component<engine::Button>();
    b->target_graphic = bg;
    Utils::SetButtonColors(b, s.primary);
    icon(n, glyph, 70, s.primary_text);
    return b;
  };
  picker->_image1UploadPhotoButton = corner("Image1UploadBTN", "");  // add
  picker->_image2UploadPhotoButton = corner("Image2UploadBTN", Icons::Edit);
  picker->_image2UploadPhotoButton->node().set_active(false);

  engine::Button* upload = Utils::BuildButton(photo, "UploadPhotoBTN", "Upload photo", false, {kInner, s.button_height});
  top(&upload->node(), 1000, {kInner, s.button_height});
  picker->_uploadPhotoButton = upload;
  if (Node* l = upload->node().find_child("Label")) {
    picker->_uploadPhotoLabel = l->get_component<engine::Text>();
    if (picker->_uploadPhotoLabel && bind) bind(picker->_uploadPhotoLabel, "uploadPhoto");
  }
  engine::Button* approve = Utils::BuildButton(photo, "ApproveBTN", "Use this photo", true, {kInner, s.button_height});
  top(&approve->node(), 1170, {kInner, s.button_height});
  if (Node* l = approve->node().find_child("Label"))
    if (auto* t = l->get_component<engine::Text>(); t && bind) bind(t, "approvePhoto");
  approve->node().set_active(false);
  picker->_approvePhotoButton = approve;

  // The gallery of the game's avatars.
  Node* gallery = root->add_child("Gallery");
  gallery->stretch();
  picker->_battelRoyaleGallerypanel = gallery;
  engine::Text* galleryTitle = label(gallery, "Title", "Game avatars", s.title_size, s.text, bind, "gameAvatars");
  galleryTitle->bold = true;
  top(&galleryTitle->node(), 70, {700, 90});
  Node* grid = gallery->add_child("Container");
  top(grid, 240, {960, 1300});
  picker->_battelRoyaleGalleryContainer = grid;
  auto* selector = root->add_component<BattleRoyaleGallerySelector>();
  picker->_selector = selector;
  constexpr int kColumns = 3;
  constexpr float kCell = 320;
  for (std::size_t i = 0; i < avatarAddresses.size(); ++i) {
    const auto col = static_cast<float>(i % kColumns), line = static_cast<float>(i / kColumns);
    Node* cell = grid->add_child("Item" + std::to_string(i + 1));
    top(cell, line * kCell, {280, 280}, (col - 1) * kCell);
    Node* ringNode = cell->add_child("SelectCircle");
    ringNode->stretch();
    auto* ringImage = ringNode->add_component<engine::Image>();
    ringImage->color = s.success;
    ringImage->corner_radius = 40;
    ringImage->raycast = false;
    ringNode->set_active(false);
    Node* pic = cell->add_child("Picture");
    pic->place({0, 0}, {244, 244});
    auto* image = pic->add_component<engine::Image>();
    image->color = s.panel;
    image->preserve_aspect = true;
    auto* item = cell->add_component<BattleRoyalGalleryItem>();
    item->imageRaw = image;
    item->selectCircle = ringNode;
    auto* b = cell->add_component<engine::Button>();
    b->target_graphic = image;
    b->transition = engine::Transition::None;
    image->color = s.panel;
    item->button = b;
    b->on_click.add_listener([selector, item] { selector->SetSelectedItem(item); });
    item->LoadAvatarTexture(static_cast<int>(i + 1), avatarAddresses[i]);
  }
  engine::Button* select = Utils::BuildButton(gallery, "SelectBTN", "Select", true, {kInner, s.button_height});
  top(&select->node(), 1580, {kInner, s.button_height});
  if (Node* l = select->node().find_child("Label"))
    if (auto* t = l->get_component<engine::Text>(); t && bind) bind(t, "selectAvatar");
  selector->_selectButton = select;
  picker->_battelRoyaleGallerySelectButton = select;
  gallery->set_active(false);

  // The upload-options sheet over its shade.
  Node* options = root->add_child("UploadOptions");
  options->stretch();
  picker->_uploadOptions = options;
  Node* shade = options->add_child("Shade");
  shade->stretch();
  auto* shadeImage = shade->add_component<engine::Image>();
  shade->set_group_opacity(0);
  auto* shadeButton = shade->add_component<engine::Button>();
  shadeButton->transition = engine::Transition::None;
  shadeImage->color = s.shade;
  picker->_closeUploadBack = shadeButton;
  Node* sheet = options->add_child("Sheet");
  sheet->set_anchors({0, 0}, {1, 0});
  sheet->set_pivot({0.5f, 0});
  sheet->set_size_delta({0, 640});
  sheet->set_anchored_position({0, ImagePickerUI::kSheetHiddenY});
  auto* sheetImage = sheet->add_component<engine::Image>();
  sheetImage->color = s.panel;
  sheetImage->corner_radius = s.corner_radius;
  picker->_uploadOptionsPanel = sheet;
  auto sheetButton = [&](const char* name, std::string_view glyph, const char* text, const char* key, float y) {
    Node* n = sheet->add_child(name);
    top(n, y, {kInner, 140});
    auto* bg = n->add_component<engine::Image>();
    bg->color = s.secondary;
    bg->corner_radius = s.button_corner_radius;
    auto* b = n->add_component<engine::Button>();
    b->target_graphic = bg;
    Utils::SetButtonColors(b, s.secondary);
    icon(n, glyph, 60, s.text)->node().set_anchored_position({-kInner / 2 + 80, 0});
    engine::Text* t = label(n, "Label", text, s.body_size, s.text, bind, key);
    t->align = engine::HAlign::Left;
    t->node().stretch(150, 0, 40, 0);
    return b;
  };
  picker->_takePhotoButton = sheetButton("TakePhotoBTN", "", "Take a photo", "takePhoto", 60);
  picker->_viewPhotoGalleryButton = sheetButton("ViewGalleryBTN", "", "Choose from device", "pickPhoto", 230);
  picker->_openBattelRoyaleGalleryButton =
      sheetButton("OpenGameGalleryBTN", Icons::Game, "Game avatars", "gameAvatars", 400);
  options->set_active(false);

  // Drawn over both panels; shown only in the gallery.
  picker->_backButton = round_button(root, "BackBTN", Icons::Back, {100, -110});
  picker->_backButton->node().set_active(false);
  return picker;
}

}  // namespace Varnelo::Profile
