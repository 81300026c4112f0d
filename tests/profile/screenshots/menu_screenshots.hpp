#pragma once
// The lobby's chrome (burger menu, profile settings, avatar gallery, language panel) on a
// lobby-sized canvas, driven against a real reference server and drawn off-screen to PNG, and the
// desktop host's stand-ins for the host app's screens that the menu and the settings hand over to.
#include <string>
#include <vector>

namespace menu_shots {

inline constexpr const char* kShots[] = {"BurgerMenu",   "ProfileSettings", "DeleteAccountConfirm",
                                         "AvatarGallery", "LanguagePanel",   "LanguageSearch", "LanguageNoMatch",
                                         "LobbyScreenGerman", "LobbyScreenJapanese", "HostWalletNotice",
                                         "HostNameEditor", "HostAvatarEditor", "HostLogOutNotice"};

// Writes NAME_540.png and NAME_1080.png for every shot into folder; empty on success, else the
// reason (written lists what was written before it).
std::string WriteMenuScreenshots(const std::string& folder, std::vector<std::string>* written = nullptr);

}  // namespace menu_shots
