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

// A text face: a family at a weight (100-900) and its file. Styles name a family; text falls back
// per character to the CJK family at the nearest weight, then to the icon family for private-use
// code points.
struct SystemFace {
  const char* family;
  int weight;
  SystemResource file;
};

namespace system_paths {

inline constexpr SystemResource kFlags{"country flags", "/usr/share/iso-flags-png-320x240", "iso-flags-png-320x240"};
// The game face, one file per weight, for Latin, Greek and Cyrillic.
inline constexpr SystemResource kGameFaceRegular{"the game face (regular)",
                                                 "/usr/share/fonts/opentype/inter/Inter-Regular.otf", "fonts-inter"};
inline constexpr SystemResource kGameFaceMedium{"the game face (medium)", "/usr/share/fonts/opentype/inter/Inter-Medium.otf",
                                                "fonts-inter"};
inline constexpr SystemResource kGameFaceSemiBold{"the game face (semibold)",
                                                  "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf", "fonts-inter"};
inline constexpr SystemResource kGameFaceBold{"the game face (bold)", "/usr/share/fonts/opentype/inter/Inter-Bold.otf",
                                              "fonts-inter"};
inline constexpr SystemResource kGameFaceExtraBold{"the game face (extra bold)",
                                                   "/usr/share/fonts/opentype/inter/Inter-ExtraBold.otf", "fonts-inter"};
// Chinese, Japanese and Korean, in the two weights Debian packages; the collection's first face
// is the Japanese one.
inline constexpr SystemResource kCjkFaceRegular{"the CJK face (regular)",
                                                "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "fonts-noto-cjk"};
inline constexpr SystemResource kCjkFaceBold{"the CJK face (bold)", "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
                                             "fonts-noto-cjk"};
inline constexpr SystemResource kIconFont{
    "the icon font", "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
    "fonts-material-design-icons-iconfont"};
inline constexpr SystemResource kSounds{"the interface sounds", "/usr/share/sounds/freedesktop/stereo/",
                                        "sound-theme-freedesktop"};
inline constexpr SystemResource kMusic{"the music", "/usr/share/games/tumiki-fighters/sounds/", "tumiki-fighters-data"};

inline constexpr SystemResource kAll[] = {kFlags,        kGameFaceRegular, kGameFaceMedium, kGameFaceSemiBold,
                                          kGameFaceBold, kGameFaceExtraBold, kCjkFaceRegular, kCjkFaceBold,
                                          kIconFont,     kSounds,           kMusic};

inline constexpr const char* kGameFamily = "game";
inline constexpr const char* kCjkFamily = "cjk";
inline constexpr const char* kIconFamily = "icons";

inline constexpr SystemFace kFaces[] = {
    {kGameFamily, 400, kGameFaceRegular}, {kGameFamily, 500, kGameFaceMedium}, {kGameFamily, 600, kGameFaceSemiBold},
    {kGameFamily, 700, kGameFaceBold},    {kGameFamily, 800, kGameFaceExtraBold}, {kCjkFamily, 400, kCjkFaceRegular},
    {kCjkFamily, 700, kCjkFaceBold},      {kIconFamily, 400, kIconFont},
};

}  // namespace system_paths

// True when the resource's file or folder is there. When it is not, the first call for it logs
// "<what> not found at <path>: install the Debian package <package>" as a warning.
bool check_system_resource(const SystemResource& resource);

// The message above, for callers that report it themselves.
std::string missing_message(const SystemResource& resource);

}  // namespace engine
