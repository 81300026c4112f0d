#pragma once
// The files the game takes from Debian packages at run time, in one table: where each lies and
// which package brings it. A missing one is reported once, naming its package, and the game runs
// on without it (drawn placeholders, the fallback face, silence).
#include <string>
#include <string_view>

namespace engine {

struct SystemResource {
  const char* what;     // for the message: "country flags"
  const char* path;     // a file or a folder
  const char* package;  // the Debian package that installs it
};

namespace system_paths {

inline constexpr SystemResource kFlags{"country flags", "/usr/share/iso-flags-png-320x240", "iso-flags-png-320x240"};
inline constexpr SystemResource kRegularFont{"the text font", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                             "fonts-dejavu-core"};
inline constexpr SystemResource kBoldFont{"the bold text font", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                          "fonts-dejavu-core"};
inline constexpr SystemResource kFallbackFont{"the fallback font (Chinese, Japanese, Korean)",
                                              "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                                              "fonts-droid-fallback"};
inline constexpr SystemResource kIconFont{
    "the icon font", "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
    "fonts-material-design-icons-iconfont"};
inline constexpr SystemResource kSounds{"the interface sounds", "/usr/share/sounds/freedesktop/stereo/",
                                        "sound-theme-freedesktop"};
inline constexpr SystemResource kMusic{"the music", "/usr/share/games/tumiki-fighters/sounds/", "tumiki-fighters-data"};

inline constexpr SystemResource kAll[] = {kFlags, kRegularFont, kBoldFont, kFallbackFont, kIconFont, kSounds, kMusic};

}  // namespace system_paths

// True when the resource's file or folder is there. When it is not, the first call for it logs
// "<what> not found at <path>: install the Debian package <package>" as a warning.
bool check_system_resource(const SystemResource& resource);

// The message above, for callers that report it themselves.
std::string missing_message(const SystemResource& resource);

}  // namespace engine
