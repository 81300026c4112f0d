// Reloading layout files while a program runs, on the manual clock with files in a scratch
// folder: a change is seen within a second, a broken file keeps what is shown (and is not tried
// again until it changes), and F5 reads everything again at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "engine/console.hpp"
#include "engine/headless.hpp"
#include "engine/layout/layout.hpp"
#include "engine/layout/watcher.hpp"
#include "engine/ui/drawables.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
namespace layout = engine::layout;

struct LayoutWatcher : ::testing::Test {
  engine::Headless h;
  test_support::TempFolder folder{"varnelo-layouts"};
  engine::Node* canvas = h.engine().create_node("Canvas");
  layout::Watcher* watcher = nullptr;
  std::vector<std::vector<std::string>> reloads;
  std::vector<std::string> warnings;

  LayoutWatcher() {
    layout::RegisterEngineTypes();
    layout::SetFolder(folder.path());
    engine::Console::set_sink([this](engine::ConsoleLevel level, const std::string& line) {
      if (level == engine::ConsoleLevel::Warning) warnings.push_back(line);
    });
    watcher = h.engine().create_node("Watcher")->add_component<layout::Watcher>();
    watcher->on_reload = [this](const std::vector<std::string>& files) { reloads.push_back(files); };
  }
  ~LayoutWatcher() override {
    engine::Console::set_sink({});
    layout::SetFolder({});
  }

  // Writes the file with a time later than any before, as an editor saving it would.
  void write(const std::string& text) {
    const fs::path file = folder / "screen.json";
    const bool existed = fs::exists(file);
    const auto before = existed ? fs::last_write_time(file) : fs::file_time_type::clock::now();
    test_support::write_text(file, text);
    fs::last_write_time(file, before + std::chrono::seconds(2));
  }
  static std::string Screen(const std::string& text) {
    return R"({"name": "Root", "components": [{"type": "Text", "text": ")" + text + R"("}]})";
  }
  std::string Shown() {
    layout::Instance ui = layout::Instantiate(canvas, "screen");
    return ui.ok() ? ui.get<engine::Text>("/")->text : "errors";
  }
};

TEST_F(LayoutWatcher, AChangeIsReloadedWithinASecondAndABrokenFileKeepsTheScreen) {
  write(Screen("one"));
  EXPECT_EQ(Shown(), "one");
  h.advance(1.5);
  EXPECT_TRUE(reloads.empty());

  write(Screen("two"));
  h.advance(1.1);
  ASSERT_EQ(reloads.size(), 1u);
  EXPECT_EQ(reloads[0], std::vector<std::string>{"screen"});
  EXPECT_EQ(Shown(), "two");

  // A broken file: no rebuild, the errors logged, and the rows made from now on keep the last good text.
  write(R"({"name": "Root", "components": [{"type": "Txt"}]})");
  h.advance(1.1);
  EXPECT_EQ(reloads.size(), 1u);
  ASSERT_EQ(watcher->last_errors().size(), 1u);
  EXPECT_EQ(watcher->last_errors()[0], R"(screen.json: Root: unknown component type "Txt")");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("screen.json not reloaded"), std::string::npos) << warnings[0];
  EXPECT_EQ(Shown(), "two");
  h.advance(3);
  EXPECT_EQ(warnings.size(), 1u) << "a refused file is tried again only once it changes";

  write(Screen("three"));
  h.advance(1.1);
  ASSERT_EQ(reloads.size(), 2u);
  EXPECT_EQ(Shown(), "three");
}

TEST_F(LayoutWatcher, F5ReadsEveryFileAgainAtOnce) {
  write(Screen("one"));
  EXPECT_EQ(Shown(), "one");
  // Changed on disk with its time unchanged (a copy that kept the time): only F5 sees it.
  const auto time = fs::last_write_time(folder / "screen.json");
  test_support::write_text(folder / "screen.json", Screen("four"));
  fs::last_write_time(folder / "screen.json", time);
  h.advance(1.5);
  EXPECT_TRUE(reloads.empty());
  h.key(engine::Key::F5);
  h.step();
  ASSERT_EQ(reloads.size(), 1u);
  EXPECT_EQ(reloads[0], std::vector<std::string>{"screen"});
  EXPECT_EQ(Shown(), "four");
}

}  // namespace
