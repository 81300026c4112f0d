#pragma once
// The profile screens, built from their layout files (profile, avatar_gallery): the settings
// panel, the web-app button and the avatar gallery. Each is a self-contained tree the lobby
// places on its canvas.
#include <string>
#include <vector>

#include "ui/text_binder.hpp"

namespace engine {
class Node;
}

namespace Varnelo::ProfileSetting {
class ProfileSettingHandler;
class WebLinkOpener;
}  // namespace Varnelo::ProfileSetting

namespace Varnelo::Profile {
class ImagePickerUI;

// Full-screen, hidden until the burger menu shows it (its ScreenTransistions fades it in); the
// web-app button sits below its account rows.
ProfileSetting::ProfileSettingHandler* BuildProfileSettings(engine::Node* parent, const Utils::TextBinder& bind);
// A wide button that opens the web app.
ProfileSetting::WebLinkOpener* BuildWebLinkButton(engine::Node* parent, const Utils::TextBinder& bind);
// Full-screen picker with the gallery's items loading from `avatarAddresses`.
ImagePickerUI* BuildAvatarGallery(engine::Node* parent, const Utils::TextBinder& bind,
                                  const std::vector<std::string>& avatarAddresses);
// The game's ready-made avatars, beside the player's own on the server (the folder of the session
// record's userAvatar): the player's own picture, then those of the members numbered just before;
// empty without one.
std::vector<std::string> GalleryAvatarAddresses(int count = 12);

}  // namespace Varnelo::Profile
