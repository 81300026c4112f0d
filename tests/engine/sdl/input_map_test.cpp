// SDL events to engine input: positions through the letter-box, touch, wheel, keys, focus.
#include <gtest/gtest.h>

#include "engine/sdl/input_map.hpp"

namespace engine::sdl {
namespace {

// Every field not set here stays zero. The default which of 0 stands for a real mouse; passing
// SDL_TOUCH_MOUSEID instead makes the event look like the copy SDL synthesises from a touch.
SDL_Event mouse_button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.x = x;
  e.button.y = y;
  e.button.button = button;
  e.button.which = which;
  return e;
}

// Finger coordinates are fractions of the window, not pixels as for the mouse: (0.75, 0.25) of 540
// x 960 is pixel (405, 240).
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

SDL_Event window_event(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// Each test gets a fresh translator, so held fingers and the last mouse position never carry over
// from one test to the next.
class InputMapTest : public ::testing::Test {
 protected:
  // The window is exactly half the canvas, so there are no bars and pixel (px, py) maps to ((px -
  // 270) * 2, (480 - py) * 2). Pixel (405, 240) gives (270, 480).
  InputMapTest() { tr.set_viewport(Viewport::fit({1080, 1920}, {540, 960})); }
  // Expects translate to return true, its sign that the program goes on, even for events that
  // yield no input. Quit and close events therefore can't go through here. The result may be
  // empty, so check its size before indexing where that is in doubt.
  std::vector<RawInput> feed(const SDL_Event& e) {
    std::vector<RawInput> out;
    EXPECT_TRUE(tr.translate(e, out));
    return out;
  }
  EventTranslator tr;
};

TEST_F(InputMapTest, MousePositionsBecomeCanvasUnitsWithYUp) {
  struct Case {
    int x, y;
    Vec2 canvas;
  };
  for (const Case c : {Case{270, 480, {0, 0}}, Case{0, 0, {-540, 960}}, Case{540, 960, {540, -960}},
                       Case{405, 240, {270, 480}}}) {
    const auto out = feed(mouse_button(SDL_MOUSEBUTTONDOWN, c.x, c.y));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, RawInput::Kind::PointerDown);
    EXPECT_EQ(out[0].position, c.canvas) << c.x << "," << c.y;
    EXPECT_EQ(out[0].pointer_id, 0);
  }
}

TEST_F(InputMapTest, LetterBoxedWindowMapsThroughTheBars) {
  // A 1000 x 960 window: the canvas is 540 pixels wide, centred, with bars of 230 each side.
  tr.set_viewport(Viewport::fit({1080, 1920}, {1000, 960}));
  // Pixel 230 is the first column right of the left bar, so it must map to the canvas's left edge,
  // x = -540.
  auto out = feed(mouse_button(SDL_MOUSEBUTTONUP, 230, 0));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, RawInput::Kind::PointerUp);
  EXPECT_EQ(out[0].position, (Vec2{-540, 960}));
  const Viewport v = tr.viewport();
  EXPECT_FALSE(v.inside_content({100, 480}));
  EXPECT_TRUE(v.inside_content({500, 480}));
  const SDL_Rect content = v.content();
  EXPECT_EQ(content.x, 230);
  EXPECT_EQ(content.w, 540);
  // At half scale x = 123 falls on pixel 561.5, so the round trip is exact only while pixel
  // positions keep their fractions.
  EXPECT_EQ(v.to_canvas(v.to_pixels({123, -45})), (Vec2{123, -45}));
}

TEST_F(InputMapTest, OnlyTheLeftButtonAndRealMousePress) {
  EXPECT_TRUE(feed(mouse_button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT)).empty());
  // SDL's mouse copy of a touch would press twice.
  EXPECT_TRUE(feed(mouse_button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)).empty());
}

TEST_F(InputMapTest, FingersArePointersOfTheirOwn) {
  auto a = feed(finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f));
  auto b = feed(finger(SDL_FINGERDOWN, 99, 0.75f, 0.25f));
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].position, (Vec2{0, 0}));
  EXPECT_EQ(b[0].position, (Vec2{270, 480}));
  // Both fingers are still down here, so they can't share an id.
  EXPECT_NE(a[0].pointer_id, b[0].pointer_id);
  EXPECT_NE(a[0].pointer_id, 0);  // the mouse's
  auto moved = feed(finger(SDL_FINGERMOTION, 77, 0.5f, 0.25f));
  EXPECT_EQ(moved[0].kind, RawInput::Kind::PointerMove);
  // The id given at finger down must hold through motion and up, or a drag would break into
  // separate pointers.
  EXPECT_EQ(moved[0].pointer_id, a[0].pointer_id);
  auto up = feed(finger(SDL_FINGERUP, 77, 0.5f, 0.25f));
  EXPECT_EQ(up[0].kind, RawInput::Kind::PointerUp);
  EXPECT_EQ(up[0].pointer_id, a[0].pointer_id);
  // A new finger takes the freed id.
  EXPECT_EQ(feed(finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f))[0].pointer_id, a[0].pointer_id);
}

TEST_F(InputMapTest, WheelScrollsAtTheMousePosition) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 270;
  move.motion.y = 240;
  EXPECT_EQ(feed(move)[0].kind, RawInput::Kind::PointerMove);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  // Only preciseY is set and the integer y stays 0, so the expected 2 must come from the precise
  // field.
  wheel.wheel.preciseY = 2;
  auto out = feed(wheel);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, RawInput::Kind::Wheel);
  // The wheel event carries no position of its own here; the translator reuses the one from the
  // motion before it, pixel (270, 240).
  EXPECT_EQ(out[0].position, (Vec2{0, 480}));
  EXPECT_EQ(out[0].wheel, (Vec2{0, 2}));
  // A flipped wheel reports its values reversed, so the sign is turned back: 2 becomes -2.
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  EXPECT_EQ(feed(wheel)[0].wheel, (Vec2{0, -2}));
}

TEST_F(InputMapTest, KeysMapToTheEngineKeys) {
  struct Case {
    SDL_Keycode sym;
    Key key;
  };
  // Several SDL keys may share one engine key: the back button acts as Escape, and keypad Enter as
  // Return.
  for (const Case c : {Case{SDLK_ESCAPE, Key::Escape}, Case{SDLK_AC_BACK, Key::Escape}, Case{SDLK_RETURN, Key::Return},
                       Case{SDLK_KP_ENTER, Key::Return}, Case{SDLK_BACKSPACE, Key::Backspace},
                       Case{SDLK_LEFT, Key::Left}, Case{SDLK_RIGHT, Key::Right}, Case{SDLK_UP, Key::Up},
                       Case{SDLK_DOWN, Key::Down}, Case{SDLK_DELETE, Key::Delete}, Case{SDLK_F5, Key::F5}}) {
    auto down = feed(key(SDL_KEYDOWN, c.sym));
    ASSERT_EQ(down.size(), 1u) << c.sym;
    EXPECT_EQ(down[0].kind, RawInput::Kind::KeyDown);
    EXPECT_EQ(down[0].key, c.key);
    EXPECT_EQ(feed(key(SDL_KEYUP, c.sym))[0].kind, RawInput::Kind::KeyUp);
  }
  EXPECT_TRUE(feed(key(SDL_KEYDOWN, SDLK_F6)).empty());
  // Held back key acts once; held backspace repeats.
  EXPECT_TRUE(feed(key(SDL_KEYDOWN, SDLK_ESCAPE, 1)).empty());
  EXPECT_EQ(feed(key(SDL_KEYDOWN, SDLK_BACKSPACE, 1)).size(), 1u);
}

TEST_F(InputMapTest, TypedTextAndFocus) {
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // A two-byte UTF-8 letter shows that text passes through as whole bytes, not as single
  // characters.
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "ж");
  auto out = feed(text);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, RawInput::Kind::Text);
  EXPECT_EQ(out[0].text, "ж");
  auto gained = feed(window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
  ASSERT_EQ(gained.size(), 1u);
  EXPECT_EQ(gained[0].kind, RawInput::Kind::Focus);
  EXPECT_TRUE(gained[0].focused);
  EXPECT_FALSE(feed(window_event(SDL_WINDOWEVENT_FOCUS_LOST))[0].focused);
}

TEST_F(InputMapTest, QuitAndCloseEndTheProgram) {
  // Shared by both calls, so the last check proves that neither event left any input behind.
  std::vector<RawInput> out;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(tr.translate(quit, out));
  EXPECT_FALSE(tr.translate(window_event(SDL_WINDOWEVENT_CLOSE), out));
  EXPECT_TRUE(out.empty());
}

TEST(Viewport, ZeroSizedWindowMapsToTheCentre) {
  // An empty window leaves no scale to divide by, so the pixel falls back to the canvas centre
  // instead of infinity or NaN.
  const Viewport v = Viewport::fit({1080, 1920}, {0, 0});
  EXPECT_EQ(v.to_canvas({10, 10}), (Vec2{0, 0}));
}

}  // namespace
}  // namespace engine::sdl
