#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/focus.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "engine/widgets/text_input.hpp"

namespace engine {
namespace {

// A screen of a title row (two buttons side by side, the right one a little lower), a field and a
// button below, built out of creation order so that the order cannot come from the tree.
struct FocusFixture : ::testing::Test {
  Headless h;
  FocusNavigator* nav = nullptr;
  Node* screen = nullptr;
  std::vector<std::string> clicked;

  Button* AddButton(Node* parent, const std::string& name, Vec2 at, Vec2 size = {300, 120}) {
    Node* n = parent->add_child(name);
    n->place(at, size);
    n->add_component<Image>();
    auto* b = n->add_component<Button>();
    b->on_click.add_listener([this, name] { clicked.push_back(name); });
    return b;
  }

  void SetUp() override {
    nav = h.engine().create_node("Focus")->add_component<FocusNavigator>();
    screen = h.engine().create_node("Screen");
    screen->stretch();
    AddButton(screen, "Ok", {0, -600});
    AddButton(screen, "Right", {300, 580});
    AddButton(screen, "Left", {-300, 600});
    Node* field = screen->add_child("Name");
    field->place({0, 0}, {600, 100});
    field->add_component<Image>();
    field->add_component<TextInput>();
    h.step();
  }

  std::vector<std::string> Order() {
    std::vector<std::string> names;
    for (Node* n : nav->focus_order()) names.push_back(n->name());
    return names;
  }
  std::string Focused() { return nav->focused() ? nav->focused()->name() : "-"; }
  void Press(Key k) {
    h.key(k);
    h.step();
  }
};

TEST_F(FocusFixture, OrderIsRowsTopDownThenLeftToRight) {
  EXPECT_EQ(Order(), (std::vector<std::string>{"Left", "Right", "Name", "Ok"}));
}

TEST_F(FocusFixture, KeysMoveTheRingAndWrap) {
  struct Case {
    Key key;
    std::string focused;
  };
  // From no focus Tab starts at the first control, Up at the last; both ends wrap.
  const std::vector<Case> cases = {{Key::Up, "Ok"},    {Key::Tab, "Left"},  {Key::Right, "Right"},
                                   {Key::Down, "Name"}, {Key::Tab, "Ok"},    {Key::Tab, "Left"},
                                   {Key::Left, "Ok"}};
  for (const Case& c : cases) {
    Press(c.key);
    EXPECT_EQ(Focused(), c.focused);
  }
  // The ring surrounds the focused control, drawn and out of the pointer's way.
  Node* ring = nav->ring();
  ASSERT_TRUE(ring && ring->active_in_hierarchy());
  EXPECT_GT(ring->size().x, 300);
  EXPECT_GT(ring->size().y, 120);
  EXPECT_FLOAT_EQ(ring->world_position().x, 0);
  EXPECT_FLOAT_EQ(ring->world_position().y, -600);
  // A band, not a fill over the control.
  ASSERT_NE(ring->get_component<Image>(), nullptr);
  EXPECT_FLOAT_EQ(ring->get_component<Image>()->ring_width, nav->ring_width);
  EXPECT_EQ(h.engine().input().raycast({0, -600}), h.engine().find("Screen/Ok"));
}

TEST_F(FocusFixture, EnterDoesWhatATapDoes) {
  Press(Key::Return);  // nothing focused: nothing happens
  EXPECT_TRUE(clicked.empty());
  Press(Key::Tab);
  Press(Key::Return);
  h.tap({-300, 600});
  EXPECT_EQ(clicked, (std::vector<std::string>{"Left", "Left"}));
  // A disabled button drops out of the order, as it takes no tap.
  h.engine().find("Screen/Left")->get_component<Button>()->set_interactable(false);
  EXPECT_EQ(Order(), (std::vector<std::string>{"Right", "Name", "Ok"}));
}

TEST_F(FocusFixture, AFieldKeepsItsKeysWhileTyping) {
  auto* field = h.engine().find("Screen/Name")->get_component<TextInput>();
  ASSERT_NE(field, nullptr);
  nav->focus(&field->node());
  Press(Key::Return);  // Enter starts the typing, as a tap on the field does
  ASSERT_TRUE(field->focused());
  h.text("ab");
  h.step();
  Press(Key::Left);
  EXPECT_EQ(field->caret_position(), 1u);
  EXPECT_EQ(Focused(), "Name");
  Press(Key::Return);  // submits the text and stays on the field
  EXPECT_FALSE(field->focused());
  EXPECT_EQ(field->text(), "ab");
  EXPECT_TRUE(clicked.empty());
  Press(Key::Return);
  ASSERT_TRUE(field->focused());
  Press(Key::Tab);  // Tab leaves the field
  EXPECT_FALSE(field->focused());
  EXPECT_EQ(Focused(), "Ok");
  // The same with a field the pointer put the caret in: the arrows stay its own, Tab leaves it.
  h.tap({0, 0});
  ASSERT_TRUE(field->focused());
  Press(Key::Down);
  EXPECT_EQ(Focused(), "-");
  Press(Key::Tab);
  EXPECT_FALSE(field->focused());
  EXPECT_EQ(Focused(), "Left");
}

TEST_F(FocusFixture, OnlyTheScreenOnTopCounts) {
  auto* left = h.engine().find("Screen/Left")->get_component<Button>();
  Press(Key::Tab);
  EXPECT_EQ(left->state(), SelectionState::Highlighted);
  // A dialog: a shade that takes the pointer over the whole screen, and its own two buttons.
  Node* dialog = h.engine().create_node("Dialog");
  dialog->stretch();
  dialog->add_component<Image>();
  AddButton(dialog, "Cancel", {-200, 0}, {300, 120});
  AddButton(dialog, "Confirm", {200, 0}, {300, 120});
  Press(Key::Tab);
  Press(Key::Tab);
  EXPECT_EQ(Order(), (std::vector<std::string>{"Cancel", "Confirm"}));
  EXPECT_EQ(Focused(), "Confirm");
  EXPECT_EQ(left->state(), SelectionState::Normal) << "the button behind the dialog lost its highlight";
  // Closing it gives the focus back to the control it covered.
  dialog->set_active(false);
  h.step();
  EXPECT_EQ(Focused(), "Left");
  EXPECT_EQ(left->state(), SelectionState::Highlighted);
  // A tap forgets it: the ring stays away when the next dialog closes.
  dialog->set_active(true);
  h.step();
  h.tap({2000, 2000});
  dialog->set_active(false);
  h.step();
  EXPECT_EQ(Focused(), "-");
  EXPECT_FALSE(nav->ring()->active_self());
  // A screen that is hidden, or a control clipped away, is out of the order.
  h.engine().find("Screen/Ok")->set_active(false);
  Node* clip = screen->add_child("Clip");
  clip->place({0, -400}, {200, 100});
  clip->add_component<Mask>();
  AddButton(clip, "Scrolled", {0, -300});
  h.step();
  EXPECT_EQ(Order(), (std::vector<std::string>{"Left", "Right", "Name"}));
}

TEST_F(FocusFixture, AScrolledListIsReachedInItsViewportsPlaceAndScrolledIn) {
  // A viewport two rows high between the field and "Ok", over a list of five rows.
  Node* view = screen->add_child("View");
  view->place({0, -300}, {400, 260});
  view->add_component<Mask>();
  auto* scroll = view->add_component<ScrollView>();
  Node* content = view->add_child("Content");
  content->set_anchors({0, 1}, {1, 1});
  content->set_pivot({0.5f, 1});
  content->set_size_delta({0, 650});
  scroll->content = content;
  for (int i = 0; i < 5; ++i) {
    Node* row = content->add_child("Row" + std::to_string(i));
    row->set_anchors({0.5f, 1}, {0.5f, 1});
    row->set_anchored_position({0, -65 - 130.0f * static_cast<float>(i)});
    row->set_size_delta({380, 120});
    row->add_component<Image>();
    row->add_component<Button>()->on_click.add_listener([this, i] { clicked.push_back("Row" + std::to_string(i)); });
  }
  h.step();
  EXPECT_EQ(Order(), (std::vector<std::string>{"Left", "Right", "Name", "Row0", "Row1", "Row2", "Row3", "Row4", "Ok"}));
  Node* last = content->find_child("Row4");
  EXPECT_NE(h.engine().input().raycast(last->world_position()), last);
  nav->focus(h.engine().find("Screen/Ok"));
  Press(Key::Up);
  EXPECT_EQ(Focused(), "Row4");
  h.step();
  // Scrolled in: a tap there would land on it, and Enter clicks it.
  EXPECT_EQ(h.engine().input().raycast(last->world_position()), last);
  Press(Key::Return);
  EXPECT_EQ(clicked, (std::vector<std::string>{"Row4"}));
}

TEST_F(FocusFixture, APointerPressHidesTheRingAndTheGameKeepsItsArrows) {
  Press(Key::Tab);
  h.tap({2000, 2000});
  EXPECT_EQ(Focused(), "-");
  nav->arrow_keys = false;
  for (Key k : {Key::Left, Key::Right, Key::Up, Key::Down, Key::Space}) Press(k);
  EXPECT_EQ(Focused(), "-");
  Press(Key::Tab);
  EXPECT_EQ(Focused(), "Left");
}

}  // namespace
}  // namespace engine
