/*
 * Routes queued raw input to scene nodes. process takes the queue and passes events on in order;
 * pointer events are raycast to the top-most accepting node, then walk up its ancestors to find a
 * handler. A press stores its hit node and targets per pointer id, and later moves and the release
 * work from that record. Key and text state gathers during routing and lasts until end_frame,
 * which must therefore run after the code that reads it.
 */
#include "engine/input.hpp"

#include <functional>

#include "engine/component.hpp"
#include "engine/console.hpp"
#include "engine/engine.hpp"

namespace engine {
namespace {

bool accepts_pointer(const Node& n) {
  for (const auto& c : n.components()) {
    if (c->is_destroyed() || !c->enabled()) continue;
    // For a raycast target its own flag decides: when it is off, the component's handler
    // interfaces are not considered, though another component on the node can still accept the
    // pointer.
    if (auto* t = dynamic_cast<const IRaycastTarget*>(c.get())) {
      if (t->raycast_target()) return true;
      continue;
    }
    if (dynamic_cast<const IPointerDownHandler*>(c.get()) || dynamic_cast<const IPointerClickHandler*>(c.get()) ||
        dynamic_cast<const IBeginDragHandler*>(c.get()) || dynamic_cast<const IDragHandler*>(c.get()) ||
        dynamic_cast<const IScrollHandler*>(c.get()) || dynamic_cast<const IPointerUpHandler*>(c.get()))
      return true;
  }
  return false;
}

// Later in drawing order is on top, so the last hit wins.
void raycast_node(Node* n, Vec2 p, Node*& hit) {
  // Failing any of these prunes the whole subtree, not just this node.
  if (!n->active_in_hierarchy() || n->is_destroyed() || !n->blocks_raycasts()) return;
  const bool inside = n->contains_world_point(p);
  // Set before the children are visited so that a child hit replaces its parent's.
  if (inside && accepts_pointer(*n)) hit = n;
  // Without clipping, children are still tested when the point lies outside the parent, since they
  // may extend past its bounds.
  if (n->clips_children() && !inside) return;
  for (std::size_t i = 0; i < n->child_count(); ++i) raycast_node(n->child(i), p, hit);
}

// Finds the nearest handler of a kind from a node upwards.
template <class H>
H* find_handler(Node* from, Node** owner = nullptr) {
  for (Node* n = from; n; n = n->parent()) {
    // A node that is skipped here does not end the walk; its ancestors are still asked.
    if (!n->active_in_hierarchy()) continue;
    for (const auto& c : n->components()) {
      if (c->is_destroyed() || !c->is_active_and_enabled()) continue;
      if (auto* h = dynamic_cast<H*>(c.get())) {
        if (owner) *owner = n;
        return h;
      }
    }
  }
  return nullptr;
}

template <class H, class Fn>
void deliver(Node* target, Fn&& fn) {
  if (!target || target->is_destroyed()) return;
  // Every matching component on the node receives the event, and the catch keeps one failing
  // handler from stopping those after it.
  for (const auto& c : target->components()) {
    if (c->is_destroyed() || !c->is_active_and_enabled()) continue;
    if (auto* h = dynamic_cast<H*>(c.get())) {
      try {
        fn(h);
      } catch (const std::exception& e) {
        Console::error(std::string("An input handler on '") + target->path() + "' failed: " + e.what());
      }
    }
  }
}

Node* lock(const std::weak_ptr<Node>& w) {
  auto n = w.lock();
  // A node marked destroyed may still be held by the tree, so a successful lock alone does not
  // make it a valid target.
  return n && !n->is_destroyed() ? n.get() : nullptr;
}

}  // namespace

Node* Input::raycast(Vec2 position) const {
  Node* hit = nullptr;
  for (Node* root : engine_.root_nodes()) raycast_node(root, position, hit);
  return hit;
}

bool Input::pointer_pressed(int id) const { return pointers_.count(id) != 0; }

void Input::process() {
  // Moving the queue out first means an event pushed by a handler waits for the next process call
  // instead of growing the vector being iterated.
  auto events = std::move(queue_);
  queue_.clear();
  for (const auto& e : events) route(e);
}

void Input::end_frame() {
  keys_down_.clear();
  text_.clear();
}

void Input::route(const RawInput& e) {
  using K = RawInput::Kind;
  switch (e.kind) {
    case K::KeyDown:
      keys_down_.insert(e.key);
      keys_held_.insert(e.key);
      return;
    // Leaves keys_down_ alone, so a key pressed and released within one frame still reads as down
    // for that frame, though no longer as held.
    case K::KeyUp: keys_held_.erase(e.key); return;
    case K::Text: text_ += e.text; return;
    case K::Focus: engine_.notify_focus(e.focused); return;
    case K::Wheel: {
      Node* hit = raycast(e.position);
      Node* owner = nullptr;
      if (find_handler<IScrollHandler>(hit, &owner)) {
        PointerEvent pe{e.position, {}, e.position, e.pointer_id, owner};
        deliver<IScrollHandler>(owner, [&](IScrollHandler* h) { h->on_scroll(pe, e.wheel); });
      }
      return;
    }
    case K::PointerDown: {
      last_position_ = e.position;
      Pointer p;
      p.press_position = p.last_position = e.position;
      Node* hit = raycast(e.position);
      if (hit) p.hit = hit->weak();
      Node* owner = nullptr;
      // Press and click handlers are looked up separately, so they can be different nodes: a
      // button's child may take the press while the button gets the click.
      if (find_handler<IPointerDownHandler>(hit, &owner)) p.press_target = owner->weak();
      owner = nullptr;
      if (find_handler<IPointerClickHandler>(hit, &owner)) p.click_target = owner->weak();
      // Stored before delivery, so pointer_pressed is already true inside the press handler.
      pointers_[e.pointer_id] = p;
      if (Node* t = lock(p.press_target)) {
        PointerEvent pe{e.position, {}, e.position, e.pointer_id, t};
        deliver<IPointerDownHandler>(t, [&](IPointerDownHandler* h) { h->on_pointer_down(pe); });
      }
      return;
    }
    case K::PointerMove: {
      last_position_ = e.position;
      auto it = pointers_.find(e.pointer_id);
      // A move without a press only updates the pointer position; hovering sends no events.
      if (it == pointers_.end()) return;
      Pointer& p = it->second;
      const Vec2 delta = e.position - p.last_position;
      p.last_position = e.position;
      if (!p.dragging && (e.position - p.press_position).length() >= drag_threshold) {
        Node* owner = nullptr;
        // The search starts at the node that was pressed, not the one now under the pointer. A
        // drag handler anywhere up the chain wins over a nearer node that handles only begin drag.
        if (find_handler<IDragHandler>(lock(p.hit), &owner) || find_handler<IBeginDragHandler>(lock(p.hit), &owner)) {
          p.dragging = true;
          p.drag_target = owner->weak();
          PointerEvent pe{e.position, delta, p.press_position, e.pointer_id, owner};
          deliver<IBeginDragHandler>(owner, [&](IBeginDragHandler* h) { h->on_begin_drag(pe); });
        }
        // A press that became a drag is no longer a click.
        p.click_target.reset();
      }
      // The move that crosses the threshold sends both begin drag and the first drag, with the
      // same delta.
      if (p.dragging) {
        if (Node* t = lock(p.drag_target)) {
          PointerEvent pe{e.position, delta, p.press_position, e.pointer_id, t};
          deliver<IDragHandler>(t, [&](IDragHandler* h) { h->on_drag(pe); });
        }
      }
      return;
    }
    case K::PointerUp: {
      last_position_ = e.position;
      auto it = pointers_.find(e.pointer_id);
      if (it == pointers_.end()) return;
      // Copied and erased before any handler runs, so the pointer already counts as released
      // inside them and the record stays valid whatever they do.
      Pointer p = it->second;
      pointers_.erase(it);
      const Vec2 delta = e.position - p.last_position;
      if (Node* t = lock(p.press_target)) {
        PointerEvent pe{e.position, delta, p.press_position, e.pointer_id, t};
        deliver<IPointerUpHandler>(t, [&](IPointerUpHandler* h) { h->on_pointer_up(pe); });
      }
      // The pointer-up handler has run by now; what follows is either an end drag or a click,
      // never both.
      if (p.dragging) {
        if (Node* t = lock(p.drag_target)) {
          PointerEvent pe{e.position, delta, p.press_position, e.pointer_id, t};
          deliver<IEndDragHandler>(t, [&](IEndDragHandler* h) { h->on_end_drag(pe); });
        }
      } else if (Node* t = lock(p.click_target)) {
        // A click needs the release over the same handler that saw the press.
        Node* owner = nullptr;
        find_handler<IPointerClickHandler>(raycast(e.position), &owner);
        if (owner == t) {
          PointerEvent pe{e.position, delta, p.press_position, e.pointer_id, t};
          deliver<IPointerClickHandler>(t, [&](IPointerClickHandler* h) { h->on_pointer_click(pe); });
        }
      }
      return;
    }
  }
}

}  // namespace engine
