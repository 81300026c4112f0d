// Where the built-in resources are found: the setting, then the installed folder beside the
// program, then (for a program in its build tree) the build's source assets; never a folder
// found by walking up.
#include <gtest/gtest.h>

#include <filesystem>

#include "localization/resources.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;
using Varnelo::Localization::FindAssetFolder;

namespace {

// A build tree with its program, a prefix it was installed into, and the source tree's assets.
struct Layout {
  test_support::TempFolder root{"varnelo-resources"};
  fs::path build = root / "build";
  fs::path built = build / "app/varnelo";
  fs::path program = root / "prefix/bin/varnelo";
  fs::path installed = root / "prefix/share/varnelo";
  fs::path source = root / "src/assets";

  Layout(bool with_installed, bool with_source) {
    fs::create_directories(program.parent_path());
    fs::create_directories(built.parent_path());
    if (with_installed) fs::create_directories(installed / "localization");
    if (with_source) fs::create_directories(source / "localization");
  }
  fs::path find(const fs::path& exe, std::string_view env = "", bool source_written = true) const {
    return FindAssetFolder(env, exe, source_written ? source.string() : "", build.string());
  }
};

TEST(AssetFolderSearch, EachPlaceInItsOrder) {
  {
    Layout l(true, true);
    EXPECT_EQ(l.find(l.program, "/chosen/assets"), fs::path("/chosen/assets")) << "the setting wins, even unmet";
    EXPECT_EQ(l.find(l.program), l.installed) << "an installed program takes its own data";
    EXPECT_EQ(l.find(l.built), l.source) << "a program in the build tree takes the source assets";
  }
  {
    Layout l(false, true);
    EXPECT_EQ(l.find(l.program), fs::path()) << "an installed copy never reads the tree it was built from";
    EXPECT_EQ(l.find(l.built, "", false), fs::path()) << "a package build writes no source path";
  }
  {
    Layout l(false, false);
    EXPECT_EQ(l.find(l.built), fs::path()) << "a written path that is gone";
  }
}

TEST(AssetFolderSearch, NeverWalksUpFromTheProgram) {
  // An assets folder above the program (as a build folder inside a checkout has) is not ours
  // to take, and neither is a share/varnelo without our resources in it.
  Layout l(false, false);
  fs::create_directories(l.root / "prefix/assets/localization");
  fs::create_directories(l.root / "assets/localization");
  fs::create_directories(l.build / "assets/localization");
  fs::create_directories(l.installed);
  EXPECT_EQ(l.find(l.program), fs::path());
  EXPECT_EQ(l.find(l.built), fs::path());
}

}  // namespace
