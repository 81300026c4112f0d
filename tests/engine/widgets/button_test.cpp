/*
 * Checks how a button turns pointer input into clicks and its state into the tint of its image.
 * The fixture gives each state a colour of its own, sets the fade to zero, registers a listener
 * that counts clicks, and runs one frame before the test begins. The tests then send taps, or a
 * press and a release with a frame after each, and read the count, the state and the colour.
 */
#include <gtest/gtest.h>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"

namespace engine {
namespace {

struct ButtonFixture : ::testing::Test {
  Headless h;
  Node* node = nullptr;
  Image* image = nullptr;
  Button* button = nullptr;
  int clicks = 0;

  void SetUp() override {
    node = h.engine().create_node("Button");
    node->place({0, 0}, {200, 100});
    image = node->add_component<Image>();
    button = node->add_component<Button>();
    button->colors.normal = Color::hex(0xFFFFFF);
    button->colors.pressed = Color::hex(0x808080);
    button->colors.disabled = Color::hex(0x404040, 0.5f);
    button->colors.highlighted = Color::hex(0xFF0000);
    // Without a fade the tint can be read right after a state change; the cross-fade test sets a
    // duration of its own.
    button->colors.fade_duration = 0;
    button->on_click.add_listener([this] { ++clicks; });
    h.step();
  }
};

TEST_F(ButtonFixture, TapClicksOnceAndMissesOutside) {
  h.tap({10, 10});
  EXPECT_EQ(clicks, 1);
  h.tap({500, 500});
  EXPECT_EQ(clicks, 1);
  // A press that slides off before release is no click.
  h.press({0, 0});
  h.step();
  h.release({500, 500});
  h.step();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonFixture, TintFollowsStates) {
  EXPECT_EQ(image->color, Color::hex(0xFFFFFF));
  h.press({0, 0});
  h.step();
  EXPECT_EQ(button->state(), SelectionState::Pressed);
  EXPECT_EQ(image->color, Color::hex(0x808080));
  h.release({0, 0});
  h.step();
  EXPECT_EQ(image->color, Color::hex(0xFFFFFF));
  // No frame is stepped from here on: these setters have to change the tint within the call.
  button->set_highlighted(true);
  EXPECT_EQ(image->color, Color::hex(0xFF0000));
  // The highlight is still set, so this also shows that the disabled state wins over it.
  button->set_interactable(false);
  EXPECT_EQ(button->state(), SelectionState::Disabled);
  EXPECT_EQ(image->color, Color::hex(0x404040, 0.5f));
}

TEST_F(ButtonFixture, DisabledButtonIgnoresTapsAndPress) {
  button->set_interactable(false);
  h.tap({0, 0});
  // A press from code has to be refused just like a tap.
  button->press();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(button->state(), SelectionState::Disabled);
  button->set_interactable(true);
  h.tap({0, 0});
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonFixture, TintCrossFadesOnRealTimeWhilePaused) {
  button->colors.fade_duration = 0.2f;
  h.engine().time().time_scale = 0;
  button->set_interactable(false);
  // Half of the 0.2 s fade, so the colour must lie halfway, alpha included. The time scale is 0,
  // which leaves real time to drive it.
  h.step(0.1);
  const Color half = Color::lerp(Color::hex(0xFFFFFF), Color::hex(0x404040, 0.5f), 0.5f);
  EXPECT_NEAR(image->color.r, half.r, 0.02f);
  EXPECT_NEAR(image->color.a, half.a, 0.02f);
  // 0.25 s in all is past the end of the fade, so the colour must match exactly.
  h.step(0.15);
  EXPECT_EQ(image->color, Color::hex(0x404040, 0.5f));
}

TEST_F(ButtonFixture, ListenerMayRemoveListenersAndDestroyTheButton) {
  // This listener removes all listeners, itself included, while the click is still being sent, and
  // then destroys the button's node. The counting listener was added earlier and has already run,
  // hence one click.
  button->on_click.add_listener([this] {
    button->on_click.remove_all_listeners();
    node->destroy();
  });
  h.tap({0, 0});
  h.step();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(h.engine().find("Button"), nullptr);
}

}  // namespace
}  // namespace engine
