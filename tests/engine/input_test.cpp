/*
 * Checks how taps, drags, keys, text and focus reach components, using a headless engine that
 * plays input into a small node tree. A recorder component writes down the pointer events it
 * receives, and the tests compare that list with the expected order. Positions are measured from
 * the centre of the canvas, so a node placed at 0,0 covers equal space on both sides. Later
 * children lie over earlier ones, which the tests use to decide what should be hit.
 */
#include <gtest/gtest.h>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"

using engine::PointerEvent;
using engine::Vec2;

namespace {

class Recorder : public engine::Component,
                 public engine::IPointerDownHandler,
                 public engine::IPointerClickHandler,
                 public engine::IBeginDragHandler,
                 public engine::IDragHandler,
                 public engine::IEndDragHandler {
 public:
  std::vector<std::string> events;
  // The sum of the deltas, to be compared with the whole distance of a drag.
  Vec2 total_delta;
  Vec2 press_position;
  void on_pointer_down(const PointerEvent&) override { events.push_back("down"); }
  void on_pointer_click(const PointerEvent&) override { events.push_back("click"); }
  void on_begin_drag(const PointerEvent& e) override {
    events.push_back("begin");
    press_position = e.press_position;
  }
  void on_drag(const PointerEvent& e) override {
    // Runs of drag events are folded into one entry, because the number of moves depends on how
    // the drag is played. back() needs an earlier entry, which the down and begin events provide.
    if (events.back() != "drag") events.push_back("drag");
    total_delta += e.delta;
  }
  void on_end_drag(const PointerEvent&) override { events.push_back("end"); }
};

// A cover that its component puts away when it starts, as a menu puts its shade away.
class HideOnStart : public engine::Component {
 protected:
  // Until this runs the cover is active and would take a tap meant for what lies beneath it.
  void start() override { node().set_active(false); }
};

struct InputRouting : ::testing::Test {
  engine::Headless h;
  // Members are initialised in the order written, so the engine exists before this reference and
  // the canvas that is made from it.
  engine::Engine& e = h.engine();
  engine::Node* canvas = e.create_node("canvas");
  InputRouting() { canvas->stretch(); }
};

TEST_F(InputRouting, TapIsDownThenClickOnTheTopMostHandler) {
  engine::Node* below = canvas->add_child("below");
  below->place({0, 0}, {400, 400});
  auto* low = below->add_component<Recorder>();
  engine::Node* above = canvas->add_child("above");
  above->place({100, 0}, {200, 200});
  auto* high = above->add_component<Recorder>();
  // The upper node spans x 0 to 200 and the lower one -200 to 200. So 150 lies in both and goes to
  // the upper alone, while -150 lies only in the lower.
  h.tap({150, 0});
  EXPECT_EQ(high->events, (std::vector<std::string>{"down", "click"}));
  EXPECT_TRUE(low->events.empty());
  h.tap({-150, 0});
  EXPECT_EQ(low->events, (std::vector<std::string>{"down", "click"}));
}

TEST_F(InputRouting, TheFirstTapAfterASceneLoadMeetsTheSceneStarted) {
  Recorder* play = nullptr;
  e.register_scene("Next", [&](engine::Engine& en) {
    engine::Node* root = en.create_node("root");
    root->stretch();
    engine::Node* button = root->add_child("button");
    button->place({0, 0}, {400, 400});
    play = button->add_component<Recorder>();
    engine::Node* cover = root->add_child("cover");
    cover->stretch();
    cover->add_component<engine::Image>();
    cover->add_component<HideOnStart>();
  });
  e.load_scene("Next");
  h.step();  // the scene loads at the end of this frame; the next one is the first drawn
  // The scene function fills this pointer, so it also proves that the scene was built before it is
  // used.
  ASSERT_NE(play, nullptr);
  h.tap({0, 0});
  EXPECT_EQ(play->events, (std::vector<std::string>{"down", "click"})) << "the tap met the cover its start puts away";
}

TEST_F(InputRouting, DragGivesBeginDragEndWithDeltasAndNoClick) {
  engine::Node* card = canvas->add_child("card");
  card->place({0, 0}, {600, 800});
  auto* r = card->add_component<Recorder>();
  // The press becomes a drag, so its release must not also count as a click. The sum gets a small
  // tolerance because it is added up from float steps.
  h.drag({0, 0}, {300, 0});
  EXPECT_EQ(r->events, (std::vector<std::string>{"down", "begin", "drag", "end"}));
  EXPECT_NEAR(r->total_delta.x, 300, 1e-3);
  EXPECT_EQ(r->press_position, Vec2(0, 0));
}

TEST_F(InputRouting, EventsBubbleToTheNearestAncestorHandler) {
  engine::Node* button = canvas->add_child("button");
  button->place({0, 0}, {300, 100});
  auto* r = button->add_component<Recorder>();
  engine::Node* label = button->add_child("label");
  label->stretch();
  // Makes the label the thing that is hit. It has no handler of its own, so both events have to
  // climb to the button.
  label->add_component<engine::Text>()->raycast = true;
  h.tap({0, 0});
  EXPECT_EQ(r->events, (std::vector<std::string>{"down", "click"}));
}

TEST_F(InputRouting, InactiveNodesMasksAndBlockingPanelsDecideWhatIsHit) {
  engine::Node* button = canvas->add_child("button");
  button->place({0, 0}, {300, 300});
  auto* r = button->add_component<Recorder>();

  // A full-screen panel above it catches the tap.
  engine::Node* panel = canvas->add_child("panel");
  panel->stretch();
  // An image without a handler is still a target, so it swallows the tap; the button below is not
  // its ancestor. Once the panel is inactive, the same tap gives the button its down and click.
  panel->add_component<engine::Image>();
  h.tap({0, 0});
  EXPECT_TRUE(r->events.empty());
  panel->set_active(false);
  h.tap({0, 0});
  EXPECT_EQ(r->events.size(), 2u);

  // A mask hides the part of a child outside it.
  engine::Node* mask = canvas->add_child("mask");
  mask->place({0, 500}, {100, 100});
  mask->add_component<engine::Mask>();
  engine::Node* wide = mask->add_child("wide");
  wide->place({0, 0}, {800, 100});
  auto* w = wide->add_component<Recorder>();
  // The wide child spans x -400 to 400 but its mask only -50 to 50. So 300 is inside the child and
  // still misses, while 0 hits.
  h.tap({300, 500});
  EXPECT_TRUE(w->events.empty());
  h.tap({0, 500});
  EXPECT_EQ(w->events.size(), 2u);
}

TEST_F(InputRouting, KeysAndTextLastOneFrame) {
  struct Reader : engine::Component {
    int escapes = 0;
    std::string text;
    void update() override {
      escapes += engine().input().key_down(engine::Key::Escape) ? 1 : 0;
      text += engine().input().text_this_frame();
    }
  };
  auto* reader = canvas->add_component<Reader>();
  // Starts the reader before any input arrives.
  h.step();
  h.key(engine::Key::Escape);
  h.text("é");
  h.step();
  EXPECT_EQ(reader->escapes, 1);
  EXPECT_EQ(reader->text, "é");
  // A second frame with no new input. The counts must not grow, since a press and typed text
  // belong to one frame only.
  h.step();
  EXPECT_EQ(reader->escapes, 1);
  EXPECT_EQ(reader->text, "é");
  EXPECT_FALSE(h.engine().input().key_held(engine::Key::Escape));
}

TEST_F(InputRouting, FocusReachesComponents) {
  struct Focus : engine::Component {
    std::vector<bool> seen;
    void on_application_focus(bool f) override { seen.push_back(f); }
  };
  auto* f = canvas->add_component<Focus>();
  h.step();
  h.focus(false);
  h.focus(true);
  // Both changes must arrive in the order they happened and not be merged into the final state.
  h.step();
  EXPECT_EQ(f->seen, (std::vector<bool>{false, true}));
}

}  // namespace
