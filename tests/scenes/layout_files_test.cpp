// Every layout file the client ships, checked headless with every layer's types registered: it
// builds without errors, each of its templates spawns with its parameters' defaults, every
// reference resolves to a node of the right kind, and every text key is in the built-in English
// table; and every node the bot taps by path exists once the scene that holds it is built. A
// failure names the file and the node path.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "bot/bot_player.hpp"
#include "engine/engine.hpp"
#include "engine/headless.hpp"
#include "engine/layout/layout.hpp"
#include "localization/localization_system.hpp"
#include "localization/resources.hpp"
#include "scenes/layout_types.hpp"
#include "scenes/scenes.hpp"
#include "scenes/shell_fixture.hpp"

namespace {

namespace layout = engine::layout;

std::vector<std::string> LayoutNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(layout::Folder(), ec))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::set<std::string> EnglishKeys() {
  std::string text, error;
  std::set<std::string> keys;
  if (!Varnelo::Localization::ReadAsset(Varnelo::Localization::LocalizationSystem::kFallbackTableAsset, text, error))
    return keys;
  const nlohmann::json table = nlohmann::json::parse(text, nullptr, false);
  if (table.is_object())
    for (const auto& [key, value] : table.items()) keys.insert(key);
  return keys;
}

struct LayoutFiles : ::testing::Test {
  engine::Headless h;
  engine::Node* holder = nullptr;
  std::set<std::string> english = EnglishKeys();

  LayoutFiles() {
    Varnelo::Scenes::RegisterAllLayoutTypes();
    layout::ClearCache();
    // Built under an inactive node: the screens' controllers never wake, so nothing reaches
    // for a server while the files are checked.
    holder = h.engine().create_node("Holder");
    holder->set_active(false);
  }

  // Every problem of one instance, each naming the file and the path.
  std::vector<std::string> Problems(const layout::Instance& ui) const {
    std::vector<std::string> out = ui.errors();
    for (const std::string& key : ui.text_keys())
      if (!english.count(key)) out.push_back(ui.file() + ": text key \"" + key + "\" is not in the English table");
    return out;
  }
};

TEST_F(LayoutFiles, TheKitAndTheEnglishTableAreThere) {
  const std::vector<std::string> files = LayoutNames();
  EXPECT_NE(std::find(files.begin(), files.end(), "kit"), files.end()) << "no kit.json in " << layout::Folder();
  EXPECT_FALSE(english.empty());
}

TEST_F(LayoutFiles, EveryFileAndEveryTemplateBuildsWithoutErrors) {
  std::vector<std::string> problems;
  int built = 0;
  for (const std::string& file : LayoutNames()) {
    if (file != "kit") {
      layout::Instance ui = layout::Instantiate(holder, file);
      for (std::string& p : Problems(ui)) problems.push_back(std::move(p));
      ++built;
    }
    for (const std::string& templ : layout::TemplateNames(file)) {
      layout::Instance row = layout::Spawn(holder, file, templ);
      for (std::string& p : Problems(row)) problems.push_back(p + " (template " + templ + ")");
      ++built;
    }
  }
  EXPECT_GT(built, 0);
  for (const std::string& p : problems) ADD_FAILURE() << p;
}

// What the check above reports for a broken screen: the file and the node path.
TEST_F(LayoutFiles, ABrokenReferenceOrAMissingKeyNamesTheFileAndPath) {
  layout::SetText("broken_screen", R"({"name": "Screen", "children": [
      {"name": "Title", "components": [{"type": "Text", "key": "noSuchKeyAnywhere"}]},
      {"name": "List", "components": [{"type": "ScrollView", "content": "Body/Content"}]}]})");
  layout::Instance ui = layout::Instantiate(holder, "broken_screen");
  layout::SetText("broken_screen", "");
  EXPECT_EQ(Problems(ui), (std::vector<std::string>{
                              "broken_screen.json: Screen/List: no such node Body/Content",
                              "broken_screen.json: text key \"noSuchKeyAnywhere\" is not in the English table"}));
}

class BotTapPaths : public test_support::ShellTest {};

TEST_F(BotTapPaths, EveryPathTheBotTapsExistsInItsScene) {
  Varnelo::Scenes::RegisterScenes(h_.engine());
  ASSERT_FALSE(Varnelo::Bot::BotPlayer::TapPaths().empty());
  for (const Varnelo::Bot::TapPath& tap : Varnelo::Bot::BotPlayer::TapPaths()) {
    if (scene() != tap.scene) {
      h_.engine().load_scene(std::string(tap.scene));
      h_.step();
      ASSERT_EQ(scene(), tap.scene);
    }
    EXPECT_NE(h_.engine().find(tap.path), nullptr) << tap.scene << ": " << tap.path;
  }
}

}  // namespace
