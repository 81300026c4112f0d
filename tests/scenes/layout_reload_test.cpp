// The scenes layer's reload: a layout file edited while its scene is shown rebuilds the scene
// with the new file; a broken edit leaves the scene as it was. Files are copies in a scratch
// folder; time is the manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "engine/console.hpp"
#include "engine/engine.hpp"
#include "engine/headless.hpp"
#include "engine/layout/layout.hpp"
#include "engine/layout/watcher.hpp"
#include "engine/ui/drawables.hpp"
#include "localization/language_selection.hpp"
#include "localization/resources.hpp"
#include "scenes/layout_types.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
namespace layout = engine::layout;

// Checks that editing a layout file on disk rebuilds the running scene. The fixture copies two
// shipped files to a scratch folder, points the layout system there, attaches the watcher and
// loads a small scene whose builder counts its runs. A test then calls edit, advances the manual
// clock so the watcher can notice, and compares builds and the title's text. The layout folder and
// console sink are global, so the destructor puts both back.
struct LayoutReload : ::testing::Test {
  engine::Headless h;
  test_support::TempFolder folder{"varnelo-layouts"};
  int builds = 0;

  LayoutReload() {
    Varnelo::Scenes::RegisterAllLayoutTypes();
    const fs::path shipped = Varnelo::Localization::AssetFolder() / "ui" / "layouts";
    for (const char* name : {"kit.json", "language_panel.json"}) fs::copy_file(shipped / name, folder / name);
    // Set before the scene loads, so that the panel is built from the copies and edits never touch
    // the shipped files.
    layout::SetFolder(folder.path());
    // The broken edit is expected to fail, so console output is swallowed for the length of the
    // test.
    engine::Console::set_sink([](engine::ConsoleLevel, const std::string&) {});
    h.engine().register_scene("Probe", [this](engine::Engine& e) {
      ++builds;
      engine::Node* canvas = e.create_node("Canvas");
      canvas->stretch();
      Varnelo::Localization::BuildLanguagePanel(canvas, {});
    });
    Varnelo::Scenes::AttachLayoutWatcher(h.engine());
    h.engine().load_scene("Probe");
    h.step();
  }
  ~LayoutReload() override {
    engine::Console::set_sink({});
    layout::SetFolder({});
  }

  // Replaces one text of the panel's file, saved later than before.
  void edit(const std::string& from, const std::string& to) {
    const fs::path file = folder / "language_panel.json";
    std::string text = test_support::read_text(file);
    const auto at = text.find(from);
    // Fails and returns before anything is written if the shipped wording has changed, naming the
    // text that was not found.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    const auto before = fs::last_write_time(file);
    test_support::write_text(file, text);
    // Two saves close together can get the same file time on a coarse clock; moving it 2 seconds
    // past the previous one makes each edit visibly newer.
    fs::last_write_time(file, before + std::chrono::seconds(2));
  }
  // Looked up by path on each call, because a rebuild replaces the nodes and an earlier pointer
  // would no longer be valid.
  engine::Text* Title() {
    engine::Node* n = h.engine().find("Canvas/LanguagePanel/Sheet/Title");
    return n ? n->get_component<engine::Text>() : nullptr;
  }
};

TEST_F(LayoutReload, AnEditRebuildsTheSceneAndABrokenOneKeepsIt) {
  ASSERT_NE(Title(), nullptr);
  EXPECT_EQ(Title()->text, "Choose your language");
  EXPECT_EQ(builds, 1);

  edit("\"Choose your language\"", "\"Pick a language\"");
  h.advance(1.2);
  EXPECT_EQ(builds, 2);
  ASSERT_NE(Title(), nullptr);
  EXPECT_EQ(Title()->text, "Pick a language");

  // Kept to compare addresses afterwards: equal text alone could also come from a scene built
  // again from the earlier file.
  engine::Text* shown = Title();
  // The new name is not a registered component type, so the file is still valid JSON but its
  // layout cannot be built.
  edit("\"type\": \"LanguageListPanel\"", "\"type\": \"LanguageListPanelX\"");
  h.advance(1.2);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(Title(), shown) << "the screen is the one built before the broken edit";
  EXPECT_EQ(Title()->text, "Pick a language");
}

}  // namespace
