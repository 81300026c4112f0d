#pragma once
// Shortcuts that make a tween, start it on the current engine and hand back its handle. Each is
// tied to its target node (or component and its node), so it ends quietly with it.
#include <functional>

#include "engine/math.hpp"
#include "engine/tween/handle.hpp"

namespace engine {

class Node;
class Image;
class Text;
class RawImage;

namespace tween {

// ---- nodes
TweenHandle anchor_pos(Node* node, Vec2 end, float duration);
TweenHandle anchor_pos_x(Node* node, float end, float duration);
TweenHandle anchor_pos_y(Node* node, float end, float duration);
TweenHandle size_delta(Node* node, Vec2 end, float duration);
// Degrees about z, as plain numbers: 350 to 10 turns back through 180.
TweenHandle rotate(Node* node, float degrees, float duration);
TweenHandle scale(Node* node, Vec2 end, float duration);
TweenHandle scale(Node* node, float end, float duration);
// Scale swings by `punch` around where it is and comes back to it.
TweenHandle punch_scale(Node* node, Vec2 punch, float duration, int vibrato = 10, float elasticity = 1);
TweenHandle punch_anchor_pos(Node* node, Vec2 punch, float duration, int vibrato = 10, float elasticity = 1);
// The node's group opacity (the node becomes an opacity group).
TweenHandle fade(Node* node, float alpha, float duration);

// ---- drawables
TweenHandle color(Image* image, Color end, float duration);
TweenHandle fade(Image* image, float alpha, float duration);
TweenHandle fill_amount(Image* image, float end, float duration);
TweenHandle color(Text* text, Color end, float duration);
TweenHandle fade(Text* text, float alpha, float duration);
TweenHandle color(RawImage* image, Color end, float duration);
TweenHandle fade(RawImage* image, float alpha, float duration);

// ---- any value; life_owner (may be null) is the node whose end ends the tween
TweenHandle to(Node* life_owner, std::function<float()> getter, std::function<void(float)> setter, float end,
               float duration);
TweenHandle to(Node* life_owner, std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 end,
               float duration);
TweenHandle to(Node* life_owner, std::function<Color()> getter, std::function<void(Color)> setter, Color end,
               float duration);
TweenHandle punch(Node* life_owner, std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 punch,
                  float duration, int vibrato = 10, float elasticity = 1);

// ---- sequences and timers
SequenceHandle sequence();
// Calls fn after `delay` seconds of (scaled) time.
SequenceHandle delayed_call(float delay, Tween::Callback fn);

// Starts a tween made by hand on the current engine.
void start(const std::shared_ptr<Tween>& tween);
// Kills the running tweens made for this target; returns how many.
int kill(const Node* target, bool complete = false);
int kill(const Component* target, bool complete = false);

}  // namespace tween
}  // namespace engine
