// Every clip a built scene's components play is set: a clip left empty is a moment of the
// game that stays silent. The clips come from the installed sound packages (scripts/install-deps).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/audio/clip_slot.hpp"
#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "scenes/scenes.hpp"
#include "scenes/shell_fixture.hpp"

namespace {

class SceneSounds : public test_support::ShellTest {};

TEST_F(SceneSounds, NoClipOfABuiltSceneIsLeftUnset) {
  Varnelo::Scenes::RegisterScenes(h_.engine());
  std::set<std::string> seen;
  for (const char* scene : {"SplashLite", "Splash", "Lobby", "BattleRoyalGamePlay"}) {
    SCOPED_TRACE(scene);
    h_.engine().load_scene(scene);
    h_.step();
    ASSERT_EQ(this->scene(), scene);
    std::vector<engine::Component*> components;
    for (engine::Node* root : h_.engine().root_nodes()) root->get_components_in_children(components, true);
    for (const engine::Component* c : components) {
      for (const engine::ClipSlot* slot : engine::ClipSlot::of(c)) {
        seen.insert(std::string(slot->name()));
        EXPECT_TRUE(*slot) << c->node().name() << " leaves " << slot->name() << " unset";
      }
    }
  }
  // The walk reaches hidden screens and the run-long audio component, not only what is shown.
  for (const char* field : {"_joinLobbyAudio", "_freezeTickSound", "_freezeOuttro", "_gameWinSound", "_correctClip"})
    EXPECT_TRUE(seen.count(field)) << field << " was not found on any component";
}

}  // namespace
