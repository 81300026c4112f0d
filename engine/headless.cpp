/*
 * Drives an engine from code: each call either queues raw input on the engine or moves the manual
 * clock and runs a frame. The single-event calls only queue, so nothing reacts until a later step,
 * while tap and drag step between their events themselves.
 */
#include "engine/headless.hpp"

namespace engine {

Headless::Headless() {
  auto clock = std::make_unique<ManualClock>();
  // Kept before the move hands ownership to the engine; the raw pointer stays usable only while
  // engine_ lives.
  clock_ = clock.get();
  engine_ = std::make_unique<Engine>(std::move(clock));
}

void Headless::step(double dt) {
  clock_->advance(dt);
  engine_->run_frame();
}

void Headless::advance(double seconds, double frame_dt) {
  // The tolerance absorbs rounding left by the repeated subtraction, which could otherwise add a
  // tiny extra frame. frame_dt must be positive or the loop never ends.
  while (seconds > 1e-9) {
    const double dt = seconds < frame_dt ? seconds : frame_dt;
    step(dt);
    seconds -= dt;
  }
}

namespace {
void push_pointer(Engine& e, RawInput::Kind kind, Vec2 p, int pointer) {
  RawInput ev;
  ev.kind = kind;
  ev.pointer_id = pointer;
  ev.position = p;
  e.input().push(ev);
}
}  // namespace

void Headless::press(Vec2 p, int pointer) { push_pointer(*engine_, RawInput::Kind::PointerDown, p, pointer); }
void Headless::move(Vec2 p, int pointer) { push_pointer(*engine_, RawInput::Kind::PointerMove, p, pointer); }
void Headless::release(Vec2 p, int pointer) { push_pointer(*engine_, RawInput::Kind::PointerUp, p, pointer); }

void Headless::tap(Vec2 p, int pointer) {
  press(p, pointer);
  step();
  release(p, pointer);
  step();
}

void Headless::drag(Vec2 from, Vec2 to, int steps, int pointer) {
  press(from, pointer);
  step();
  for (int i = 1; i <= steps; ++i) {
    // Starting at 1 skips the press point and lands exactly on the target: 0 to 60 in 6 steps
    // visits 10, 20, up to 60.
    move(Vec2::lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)), pointer);
    step();
  }
  release(to, pointer);
  step();
}

void Headless::wheel(Vec2 p, Vec2 amount) {
  RawInput e;
  e.kind = RawInput::Kind::Wheel;
  e.position = p;
  e.wheel = amount;
  engine_->input().push(e);
}

void Headless::key(Key k) {
  RawInput down;
  down.kind = RawInput::Kind::KeyDown;
  down.key = k;
  engine_->input().push(down);
  RawInput up;
  up.kind = RawInput::Kind::KeyUp;
  up.key = k;
  engine_->input().push(up);
}

void Headless::text(const std::string& utf8) {
  RawInput e;
  e.kind = RawInput::Kind::Text;
  e.text = utf8;
  engine_->input().push(e);
}

void Headless::focus(bool focused) {
  RawInput e;
  e.kind = RawInput::Kind::Focus;
  e.focused = focused;
  engine_->input().push(e);
}

}  // namespace engine
