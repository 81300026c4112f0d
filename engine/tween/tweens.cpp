/*
 * Builds tweens from a getter and setter pair, gives them a target and hands them to the current
 * engine's TweenManager. The node and drawable shortcuts check for null, wrap the property in
 * lambdas over the raw pointer and go through make_value() or punch(), which both end in start().
 * The target is what ties a tween to the object its lambdas write to, and it is also what kill()
 * searches by. Sequences are started without a target, so their caller works with them through the
 * handle.
 */
#include "engine/tween/tweens.hpp"

#include "engine/console.hpp"
#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "engine/tween/tween_manager.hpp"
#include "engine/ui/drawables.hpp"

namespace engine::tween {
namespace {

// The component wins over the node when both are given, and with neither the tween has no target.
// The target is set before start() so that the manager never holds a tween whose owner is still to
// come.
template <class T>
TweenHandle make_value(Node* node, Component* component, std::function<T()> getter,
                       std::function<void(T)> setter, T end, float duration) {
  auto t = std::make_shared<ValueTween<T>>(std::move(getter), std::move(setter), end, duration);
  if (component) {
    t->set_target(component);
  } else if (node) {
    t->set_target(node);
  }
  start(t);
  return TweenHandle(t);
}

// A null target gives an inert handle rather than a tween that writes through a null pointer.
TweenHandle none() { return TweenHandle(); }

}  // namespace

// With no current engine the tween is not registered and nothing here steps it, yet the shortcuts
// still return a handle to it. Called from a tween callback, add() puts the tween in the waiting
// list until the pass ends.
void start(const std::shared_ptr<Tween>& tween) {
  if (!tween) return;
  if (Engine* e = Engine::current()) {
    e->tweens().add(tween);
  } else {
    Console::warning("tween started with no engine running; it will not play");
  }
}

TweenHandle anchor_pos(Node* node, Vec2 end, float duration) {
  if (!node) return none();
  return make_value<Vec2>(
      node, nullptr, [node] { return node->anchored_position(); },
      [node](Vec2 v) { node->set_anchored_position(v); }, end, duration);
}

TweenHandle anchor_pos_x(Node* node, float end, float duration) {
  if (!node) return none();
  // The setter reads y afresh at each write, so a change to y made meanwhile, by anchor_pos_y()
  // for example, is kept. With the node at {10, 40}, writing v = 25 gives {25, 40}.
  return make_value<float>(
      node, nullptr, [node] { return node->anchored_position().x; },
      [node](float v) { node->set_anchored_position({v, node->anchored_position().y}); }, end, duration);
}

TweenHandle anchor_pos_y(Node* node, float end, float duration) {
  if (!node) return none();
  // Mirrors anchor_pos_x(): x is read at write time, so the two can run together on one node
  // without undoing each other.
  return make_value<float>(
      node, nullptr, [node] { return node->anchored_position().y; },
      [node](float v) { node->set_anchored_position({node->anchored_position().x, v}); }, end, duration);
}

TweenHandle size_delta(Node* node, Vec2 end, float duration) {
  if (!node) return none();
  return make_value<Vec2>(
      node, nullptr, [node] { return node->size_delta(); }, [node](Vec2 v) { node->set_size_delta(v); }, end,
      duration);
}

TweenHandle rotate(Node* node, float degrees, float duration) {
  if (!node) return none();
  return make_value<float>(
      node, nullptr, [node] { return node->rotation(); }, [node](float v) { node->set_rotation(v); }, degrees,
      duration);
}

TweenHandle scale(Node* node, Vec2 end, float duration) {
  if (!node) return none();
  return make_value<Vec2>(
      node, nullptr, [node] { return node->scale(); }, [node](Vec2 v) { node->set_scale(v); }, end, duration);
}

// One factor for both axes: 1.5 becomes {1.5, 1.5}. The null check is left to the Vec2 overload.
TweenHandle scale(Node* node, float end, float duration) { return scale(node, Vec2{end, end}, duration); }

TweenHandle punch_scale(Node* node, Vec2 punch_by, float duration, int vibrato, float elasticity) {
  // The check has to be here, because punch() accepts a null owner and the lambdas below would
  // then dereference a null node.
  if (!node) return none();
  return punch(
      node, [node] { return node->scale(); }, [node](Vec2 v) { node->set_scale(v); }, punch_by, duration, vibrato,
      elasticity);
}

TweenHandle punch_anchor_pos(Node* node, Vec2 punch_by, float duration, int vibrato, float elasticity) {
  if (!node) return none();
  return punch(
      node, [node] { return node->anchored_position(); }, [node](Vec2 v) { node->set_anchored_position(v); },
      punch_by, duration, vibrato, elasticity);
}

TweenHandle fade(Node* node, float alpha, float duration) {
  if (!node) return none();
  return make_value<float>(
      node, nullptr, [node] { return node->group_opacity(); }, [node](float v) { node->set_group_opacity(v); },
      alpha, duration);
}

namespace {
// Works for a Component with a public color member. The drawable itself becomes the target, not
// its node, so kill() has to be given the component to find this tween.
template <class D>
TweenHandle color_of(D* d, Color end, float duration) {
  if (!d) return none();
  return make_value<Color>(
      nullptr, d, [d] { return d->color; }, [d](Color c) { d->color = c; }, end, duration);
}
// Writes only the alpha channel, so red, green and blue can change while the fade runs. A
// color_of() tween on the same drawable writes alpha too, and then the one stepped last in a frame
// decides it.
template <class D>
TweenHandle alpha_of(D* d, float alpha, float duration) {
  if (!d) return none();
  return make_value<float>(
      nullptr, d, [d] { return d->color.a; }, [d](float a) { d->color.a = a; }, alpha, duration);
}
}  // namespace

TweenHandle color(Image* image, Color end, float duration) { return color_of(image, end, duration); }
TweenHandle fade(Image* image, float alpha, float duration) { return alpha_of(image, alpha, duration); }
TweenHandle color(Text* text, Color end, float duration) { return color_of(text, end, duration); }
TweenHandle fade(Text* text, float alpha, float duration) { return alpha_of(text, alpha, duration); }
TweenHandle color(RawImage* image, Color end, float duration) { return color_of(image, end, duration); }
TweenHandle fade(RawImage* image, float alpha, float duration) { return alpha_of(image, alpha, duration); }

// Changes the amount alone: fill_method and fill_origin stay as they are, and end is passed on
// without clamping.
TweenHandle fill_amount(Image* image, float end, float duration) {
  if (!image) return none();
  return make_value<float>(
      nullptr, image, [image] { return image->fill_amount; }, [image](float v) { image->fill_amount = v; }, end,
      duration);
}

// A null owner is allowed and leaves the tween without a target. Whatever the getter and setter
// reach must then outlive the tween.
TweenHandle to(Node* life_owner, std::function<float()> getter, std::function<void(float)> setter, float end,
               float duration) {
  return make_value<float>(life_owner, nullptr, std::move(getter), std::move(setter), end, duration);
}

TweenHandle to(Node* life_owner, std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 end,
               float duration) {
  return make_value<Vec2>(life_owner, nullptr, std::move(getter), std::move(setter), end, duration);
}

TweenHandle to(Node* life_owner, std::function<Color()> getter, std::function<void(Color)> setter, Color end,
               float duration) {
  return make_value<Color>(life_owner, nullptr, std::move(getter), std::move(setter), end, duration);
}

// Builds a PunchTween directly instead of using make_value(), but keeps the same order: target
// first, then start(). The owner may be null under the same condition as in to().
TweenHandle punch(Node* life_owner, std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 punch_by,
                  float duration, int vibrato, float elasticity) {
  auto t = std::make_shared<PunchTween>(std::move(getter), std::move(setter), punch_by, duration, vibrato, elasticity);
  if (life_owner) t->set_target(life_owner);
  start(t);
  return TweenHandle(t);
}

// The sequence is registered while still empty, and its steps are appended afterwards through the
// handle, as delayed_call() does.
SequenceHandle sequence() {
  auto s = std::make_shared<Sequence>();
  start(s);
  return SequenceHandle(s);
}

// The interval is appended before the callback, which is what puts the delay in front of it. No
// target is set here, so a kill() by node or component is no way to cancel the call; keep the
// handle for that.
SequenceHandle delayed_call(float delay, Tween::Callback fn) {
  auto s = sequence();
  s.append_interval(delay).append_callback(std::move(fn));
  return s;
}

// Matches tweens made for the node itself, not those made for drawables on it. A null target or no
// current engine gives 0.
int kill(const Node* target, bool complete) {
  Engine* e = Engine::current();
  return e ? e->tweens().kill_target(target, complete) : 0;
}

// The argument is already a Component pointer when it turns into a plain address, as it is in
// make_value(), so both sides compare the same base address.
int kill(const Component* target, bool complete) {
  Engine* e = Engine::current();
  return e ? e->tweens().kill_target(target, complete) : 0;
}

}  // namespace engine::tween
