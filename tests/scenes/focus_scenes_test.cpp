// Keyboard focus in the real scenes: one navigator and one ring per scene, whatever was loaded
// before, and the game scene's arrows left to the card.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "engine/widgets/focus.hpp"
#include "scenes/scenes.hpp"
#include "scenes/shell_fixture.hpp"

namespace {

// Loads the real scenes in turn and checks that keyboard focus starts afresh in each. Load
// switches scene and lets it settle, Roots counts the root nodes of a given name, and Key sends
// one key and steps a frame so that its effect can be read. Nav looks the navigator up anew, since
// a pointer from before a Load belongs to the scene that was left.
class FocusScenesTest : public test_support::ShellTest {
 protected:
  FocusScenesTest() { Varnelo::Scenes::RegisterScenes(h_.engine()); }
  void Load(const std::string& name) {
    h_.engine().load_scene(name);
    h_.step();
    h_.advance(1.5);
    ASSERT_EQ(scene(), name);
  }
  int Roots(const std::string& name) {
    int n = 0;
    // The comparison adds 1 or 0, so a duplicate shows as 2 and a missing node as 0.
    for (engine::Node* r : h_.engine().root_nodes()) n += r->name() == name;
    return n;
  }
  engine::FocusNavigator* Nav() { return h_.engine().find_object_of_type<engine::FocusNavigator>(); }
  void Key(engine::Key k) {
    h_.key(k);
    h_.step();
  }
};

TEST_F(FocusScenesTest, EachSceneHasOneRingAndTheGameKeepsItsArrows) {
  // Each scene is loaded twice, with the other in between, so a navigator or ring left behind by
  // the scene before would raise the count to 2. The list ends on the game scene, which the checks
  // below rely on.
  for (const char* name : {"Lobby", "BattleRoyalGamePlay", "Lobby", "BattleRoyalGamePlay"}) {
    Load(name);
    EXPECT_EQ(Roots("FocusNavigator"), 1) << name;
    EXPECT_EQ(Roots("FocusRing"), 1) << name;
  }
  engine::FocusNavigator* nav = Nav();
  ASSERT_NE(nav, nullptr);
  std::vector<std::string> order;
  for (auto* n : nav->focus_order()) order.push_back(n->name());
  EXPECT_EQ(order, (std::vector<std::string>{"PassTool", "FreezeTool", "ShowTool"}));
  // Something must hold the focus first, or the keys below would have nothing to move.
  Key(engine::Key::Tab);
  engine::Node* first = nav->focused();
  ASSERT_NE(first, nullptr);
  for (engine::Key k : {engine::Key::Right, engine::Key::Left, engine::Key::Up, engine::Key::Down, engine::Key::D,
                        engine::Key::A, engine::Key::W, engine::Key::S, engine::Key::Space}) {
    Key(k);
    EXPECT_EQ(nav->focused(), first);
  }
  Load("Lobby");
  Key(engine::Key::Tab);
  first = Nav()->focused();
  ASSERT_NE(first, nullptr);
  Key(engine::Key::Right);
  EXPECT_NE(Nav()->focused(), first) << "the lobby's arrows move the ring";
}

}  // namespace
