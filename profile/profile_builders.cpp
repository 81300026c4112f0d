/*
 * Instantiates the profile panel, the web-app button and the avatar gallery from their layouts,
 * and hands back the component found at the root of each. The builders share WithBinder, which
 * registers the component types before a layout is read and passes on the text binder. The address
 * list is a separate step: GalleryAvatarAddresses works it out from the session record, and
 * BuildAvatarGallery shows whatever list its caller passes in.
 */
#include "profile/profile_builders.hpp"

#include <charconv>
#include <cstdint>

#include "engine/engine.hpp"
#include "engine/layout/layout.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "profile/image_picker_ui.hpp"
#include "profile/layout_types.hpp"
#include "profile/profile_setting_handler.hpp"
#include "session/universal_constants.hpp"

namespace Varnelo::Profile {

using engine::Node;

namespace {

engine::layout::Options WithBinder(const Utils::TextBinder& bind) {
  RegisterLayoutTypes();
  engine::layout::Options options;
  // The lambda holds its own copy of the binder, so the options do not depend on the caller's
  // reference. An empty binder leaves bind_text unset, because calling an empty std::function
  // would throw.
  if (bind) options.bind_text = [bind](engine::Text* text, const std::string& key) { bind(text, key); };
  return options;
}

}  // namespace

ProfileSetting::ProfileSettingHandler* BuildProfileSettings(Node* parent, const Utils::TextBinder& bind) {
  auto ui = engine::layout::Instantiate(parent, "profile", WithBinder(bind));
  if (auto* name = ui.get<engine::Text>("PlayerName")) name->text = Utils::UniversalConstants::PlayerName();
  return ui.get<ProfileSetting::ProfileSettingHandler>("/");
}

ProfileSetting::WebLinkOpener* BuildWebLinkButton(Node* parent, const Utils::TextBinder& bind) {
  return engine::layout::Spawn(parent, "profile", "WebAppButton", WithBinder(bind)).get<ProfileSetting::WebLinkOpener>("/");
}

// Splits the player's own address and counts down from its number: "a/b/57.png" with a count of 3
// gives a/b/57.png, a/b/56.png and a/b/55.png.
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
  // Without a dot the position is npos, so the stem is the whole file name and the extension stays
  // empty.
  const std::string stem = file.substr(0, dot), ext = dot == std::string::npos ? std::string() : file.substr(dot);
  // The server draws avatars only for its members (a number of no member is refused): the
  // player's own picture, then those of the members who joined just before.
  std::uint64_t number = 0;
  const auto [end, ec] = std::from_chars(stem.data(), stem.data() + stem.size(), number);
  // A stem that is empty, too large or not digits to its end cannot be counted down from, so the
  // list is the player's own picture alone.
  if (ec != std::errc() || end != stem.data() + stem.size()) return {own};
  // The second condition stops at number 1 and keeps the unsigned subtraction from wrapping:
  // number 2 with a count of 12 gives 2 and 1 only.
  for (int i = 0; i < count && number >= static_cast<std::uint64_t>(i) + 1; ++i)
    out.push_back(folder + std::to_string(number - static_cast<std::uint64_t>(i)) + ext);
  return out;
}

ImagePickerUI* BuildAvatarGallery(Node* parent, const Utils::TextBinder& bind,
                                  const std::vector<std::string>& avatarAddresses) {
  const engine::layout::Options options = WithBinder(bind);
  auto ui = engine::layout::Instantiate(parent, "avatar_gallery", options);
  auto* picker = ui.get<ImagePickerUI>("/");
  auto* grid = ui.get<GalleryGrid>("Gallery/Container");
  // Null when the layout has no picker at its root; without a grid the picker is returned with no
  // items added.
  if (!picker || !grid) return picker;
  BattleRoyaleGallerySelector* selector = picker->_selector;
  for (std::size_t i = 0; i < avatarAddresses.size(); ++i) {
    auto cell = engine::layout::Spawn(&grid->node(), "avatar_gallery", "GalleryItem", options);
    auto* item = cell.get<BattleRoyalGalleryItem>("/");
    if (!item) continue;
    // Names count from 1 and grid places from 0, so the first address becomes Item1 at place 0.
    cell.root()->set_name("Item" + std::to_string(i + 1));
    grid->Place(cell.root(), i);
    if (item->button && selector) item->button->on_click.add_listener([selector, item] { selector->SetSelectedItem(item); });
    item->LoadAvatarTexture(static_cast<int>(i + 1), avatarAddresses[i]);
  }
  grid->Layout();
  return picker;
}

}  // namespace Varnelo::Profile
