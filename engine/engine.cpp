#include "engine/engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/console.hpp"
#include "engine/dispatcher.hpp"
#include "engine/tween/tween_manager.hpp"

namespace engine {
namespace {
Engine* g_current = nullptr;
}

Engine* Engine::current() { return g_current; }

Engine::Engine(std::unique_ptr<Clock> clock)
    : clock_(std::move(clock)), tasks_(*this), tweens_(std::make_unique<TweenManager>()), input_(*this) {
  g_current = this;
  start_time_ = last_time_ = clock_->now();
  apply_shape_settings();
  Dispatcher::ensure_instance(*this);
}

Vec2 Engine::canvas_for_window(Vec2 window) {
  if (!(window.x > 0 && window.y > 0)) return kDesignCanvas;
  // Taller than the design: keep its width; wider: keep its height. Rounded to whole units so
  // that a canvas edge falls on a pixel at the design scale.
  if (window.x * kDesignCanvas.y <= window.y * kDesignCanvas.x)
    return {kDesignCanvas.x, std::round(kDesignCanvas.x * window.y / window.x)};
  return {std::round(kDesignCanvas.y * window.x / window.y), kDesignCanvas.y};
}

SafeInsets Engine::layout_insets() const {
  SafeInsets in = safe_insets_;
  const float margin = (canvas_size_.x - kDesignCanvas.x) * 0.5f;
  if (margin > 0) in.left = std::max(in.left, margin), in.right = std::max(in.right, margin);
  return in;
}

Rect Engine::safe_rect() const {
  const SafeInsets in = layout_insets();
  const Vec2 lo = canvas_size_ * -0.5f + Vec2{in.left, in.bottom};
  const Vec2 size{std::max(0.f, canvas_size_.x - in.left - in.right), std::max(0.f, canvas_size_.y - in.top - in.bottom)};
  return {lo, size};
}

void Engine::apply_shape_settings() {
  if (const char* screen = std::getenv("VARNELO_SCREEN")) {
    int w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(screen, "%dx%d%c", &w, &h, &tail) == 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384)
      canvas_size_ = canvas_for_window({static_cast<float>(w), static_cast<float>(h)});
  }
  if (const char* area = std::getenv("VARNELO_SAFE_AREA")) {
    float top = 0, bottom = 0;
    char tail = 0;
    // An inset of more than a third of the screen is a typo, not a notch.
    const float most = canvas_size_.y / 3;
    if (std::sscanf(area, "%f,%f%c", &top, &bottom, &tail) == 2 && top >= 0 && bottom >= 0 && top <= most &&
        bottom <= most)
      safe_insets_ = {top, bottom, 0, 0};
  }
}

Engine::~Engine() {
  shutting_down_ = true;
  tweens_->kill_all();
  // Everything goes, persistent nodes too, with their disable and destroy hooks.
  for (auto& root : std::vector<std::shared_ptr<Node>>(roots_)) root->destroy();
  flush_destroyed();
  tasks_.stop_all();
  // Another engine may have become current since.
  if (g_current == this) g_current = nullptr;
}

Node* Engine::create_node(std::string name, Node* parent) {
  auto node = std::make_shared<Node>(*this, std::move(name));
  Node* raw = node.get();
  if (parent) {
    node->parent_ = parent;
    node->active_in_hierarchy_ = parent->active_in_hierarchy_;
    parent->children_.push_back(std::move(node));
  } else {
    roots_.push_back(std::move(node));
  }
  return raw;
}

std::vector<Node*> Engine::root_nodes() const {
  std::vector<Node*> out;
  out.reserve(roots_.size());
  for (const auto& r : roots_)
    if (!r->destroy_requested_) out.push_back(r.get());
  // Stable, so roots with equal sort_order() keep their order in roots_.
  std::stable_sort(out.begin(), out.end(), [](Node* a, Node* b) { return a->sort_order() < b->sort_order(); });
  return out;
}

Node* Engine::find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const auto& r : roots_) {
    if (r->destroy_requested_ || r->name() != first) continue;
    // For "Menu/Panel/Title" the root "Menu" is asked for "Panel/Title". The first live root of
    // that name decides; a later one with the same name is not tried.
    return slash == std::string_view::npos ? r.get() : r->find(path.substr(slash + 1));
  }
  return nullptr;
}

void Engine::register_scene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

void Engine::load_scene(std::string name) {
  if (!has_scene(name)) {
    Console::error("Scene '" + name + "' is not registered; nothing is loaded.");
    return;
  }
  // The last request in a frame wins. The change waits for the end of the frame, since the caller
  // may live in the scene that goes.
  pending_scene_ = std::move(name);
  scene_pending_ = true;
}

void Engine::wake_at(double clock_time) {
  if (!std::isfinite(clock_time)) return;
  // Asked again every frame until it comes, a time is kept once.
  if (std::find(wakes_.begin(), wakes_.end(), clock_time) != wakes_.end()) return;
  wakes_.push_back(clock_time);
}

double Engine::next_wake() const {
  double next = std::numeric_limits<double>::infinity();
  for (double t : wakes_) next = std::min(next, t);
  const double task = tasks_.seconds_to_next_timed(time_);
  if (std::isfinite(task)) next = std::min(next, last_time_ + task);
  return next;
}

bool Engine::animating() const {
  return tweens_->active_count() > 0 || tasks_.waits_for_frames() || scene_pending_ || !pending_start_.empty() ||
         !focus_events_.empty();
}

void Engine::notify_focus(bool focused) { focus_events_.push_back(focused); }

void Engine::register_component(Component* c) {
  c->created_frame_ = time_.frame_count;
  components_.push_back(c);
  pending_start_.push_back(c);
}

void Engine::request_destroy(Node* node) { destroy_nodes_.push_back(node->weak()); }
void Engine::request_destroy(Component* c) { destroy_components_.push_back(c->weak()); }

namespace {
// A hook that throws is logged; the frame goes on for everything else.
template <class Fn>
void guarded(Component* c, Fn&& fn) {
  try {
    fn(c);
  } catch (const std::exception& e) {
    Console::error(std::string("A component on '") + c->node().path() + "' failed: " + e.what());
  } catch (...) {
    Console::error(std::string("A component on '") + c->node().path() + "' failed with an unknown error");
  }
}
}  // namespace

template <class Fn>
void Engine::for_each_live(Fn&& fn) {
  // Components added during the walk are appended and wait for their start next frame.
  const std::size_t n = components_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    // Tested at each component's turn, so one disabled by an earlier hook of the same walk is
    // skipped.
    if (c->enable_state_ && c->started_ && !c->destroy_requested_) guarded(c, fn);
  }
}

void Engine::run_pending_starts() {
  // Start may add components; they join the list and start next frame.
  std::vector<Component*> batch;
  batch.swap(pending_start_);
  for (Component* c : batch) {
    if (c->dead_) continue;
    // A component created in frame 5 starts in frame 6 at the earliest; one that is disabled waits
    // in the list until it is enabled.
    if (c->enable_state_ && !c->destroy_requested_ && c->created_frame_ < time_.frame_count) {
      // Set before the call, so a start() that throws is not run again.
      c->started_ = true;
      guarded(c, [](Component* x) { x->start(); });
    } else {
      pending_start_.push_back(c);
    }
  }
}

void Engine::run_frame() {
  g_current = this;
  const double now = clock_->now();
  // This frame answers every wake request that is due.
  wakes_.erase(std::remove_if(wakes_.begin(), wakes_.end(), [now](double t) { return t <= now; }), wakes_.end());
  const double raw = std::max(0.0, now - last_time_);
  last_time_ = now;
  const double capped = std::min(raw, static_cast<double>(time_.maximum_delta_time));
  const double scaled = capped * static_cast<double>(time_.time_scale);
  ++time_.frame_count;
  time_.realtime_since_startup = now - start_time_;
  time_.unscaled_delta_time = static_cast<float>(capped);
  time_.unscaled_time += capped;
  time_.delta_time = static_cast<float>(scaled);
  time_.time += scaled;

  // Input. What was made last frame (a whole scene, after a load) starts before it, so a tap
  // lands on the screen as it was drawn, not on the state its starts were about to change.
  if (backend_) backend_->poll_events(*this);
  run_pending_starts();
  input_.process();
  if (!focus_events_.empty()) {
    auto events = std::move(focus_events_);
    focus_events_.clear();
    for (bool f : events) for_each_live([f](Component* c) { c->on_application_focus(f); });
  }

  // And what the input enabled, in time for this frame's updates.
  run_pending_starts();

  // Fixed steps, catching up on scaled time.
  // Compared with a little slack, so that frames of exactly one step never lose one to rounding.
  fixed_accumulator_ += scaled;
  const double step = time_.fixed_delta_time;
  while (step > 0 && fixed_accumulator_ >= step - 1e-7) {
    fixed_accumulator_ -= step;
    time_.fixed_time += time_.fixed_delta_time;
    time_.in_fixed_step = true;
    for_each_live([](Component* c) { c->fixed_update(); });
    tasks_.resume_fixed();
    tweens_->update(UpdateType::Fixed, time_.fixed_delta_time, time_.fixed_delta_time);
    time_.in_fixed_step = false;
  }

  Dispatcher::drain_update();
  for_each_live([](Component* c) { c->update(); });
  tasks_.resume_frame();
  tweens_->update(UpdateType::Normal, time_.delta_time, time_.unscaled_delta_time);

  for_each_live([](Component* c) { c->late_update(); });
  Dispatcher::drain_late();
  tasks_.resume_late();
  tweens_->update(UpdateType::Late, time_.delta_time, time_.unscaled_delta_time);

  if (backend_) backend_->render(*this);
  tasks_.resume_end_of_frame();

  flush_destroyed();
  if (scene_pending_) do_load_scene();
  input_.end_frame();
}

void Engine::finish_components(Node* node) {
  for (auto& c : node->components_) {
    if (c->dead_) continue;
    c->destroy_requested_ = true;
    // Clearing enabled_ makes refresh_enable_state() run on_disable() for components that were
    // active and do nothing for the rest.
    c->enabled_ = false;
    c->refresh_enable_state();
  }
  for (auto& k : node->children_) finish_components(k.get());
}

void Engine::destroy_now(Node* node) {
  // Disable the whole subtree first, then run the destroy hooks, then free.
  std::shared_ptr<Node> keep = node->shared_from_this();
  finish_components(node);
  std::vector<Node*> stack{node};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    for (auto& c : n->components_) {
      if (c->dead_) continue;
      c->dead_ = true;
      // A component that never awoke gets no on_destroy(), as there was no awake() to pair it
      // with.
      if (c->awoken_) {
        try {
          c->on_destroy();
        } catch (const std::exception& e) {
          Console::error(std::string("on_destroy failed: ") + e.what());
        }
      }
    }
    for (auto& k : n->children_) stack.push_back(k.get());
  }
  components_dirty_ = true;
  auto& list = node->parent_ ? node->parent_->children_ : roots_;
  // The list may hold the last other owning reference, so keep holds the node until the return.
  list.erase(std::remove(list.begin(), list.end(), keep), list.end());
  node->parent_ = nullptr;
}

void Engine::flush_destroyed() {
  std::vector<std::shared_ptr<Node>> freed;
  std::vector<std::shared_ptr<Component>> freed_components;
  // Hooks may request more destruction, so this repeats until both lists stay empty.
  while (!destroy_nodes_.empty() || !destroy_components_.empty()) {
    auto nodes = std::move(destroy_nodes_);
    destroy_nodes_.clear();
    for (auto& w : nodes) {
      auto n = w.lock();
      if (!n) continue;
      // A descendant of a node that goes anyway is handled with it.
      bool covered = false;
      // Ancestors destroyed earlier in this flush can still be read here because freed keeps them
      // alive.
      for (Node* p = n->parent_; p; p = p->parent_)
        if (p->destroy_requested_) covered = true;
      if (covered) continue;
      freed.push_back(n);
      destroy_now(n.get());
    }
    auto comps = std::move(destroy_components_);
    destroy_components_.clear();
    for (auto& w : comps) {
      auto c = w.lock();
      // A component that went with its node is already dead and must not get on_destroy() twice.
      if (!c || c->dead_) continue;
      c->enabled_ = false;
      c->refresh_enable_state();
      c->dead_ = true;
      if (c->awoken_) c->on_destroy();
      auto& owned = c->node_->components_;
      owned.erase(std::remove(owned.begin(), owned.end(), c), owned.end());
      freed_components.push_back(c);
      components_dirty_ = true;
    }
  }
  if (components_dirty_) {
    components_dirty_ = false;
    auto dead = [](Component* c) { return c->dead_; };
    components_.erase(std::remove_if(components_.begin(), components_.end(), dead), components_.end());
    pending_start_.erase(std::remove_if(pending_start_.begin(), pending_start_.end(), dead), pending_start_.end());
  }
  // Freed here, after no list points at them any more.
}

void Engine::do_load_scene() {
  // Cleared first, so a load_scene() call from a hook or the builder stays pending for the next
  // frame.
  scene_pending_ = false;
  const std::string name = std::move(pending_scene_);
  for (auto& root : std::vector<std::shared_ptr<Node>>(roots_))
    if (!root->persistent_) root->destroy();
  // The old scene's destroy hooks finish before the builder runs, so they cannot undo shared state
  // that the new scene sets up.
  flush_destroyed();
  active_scene_ = name;
  auto it = scenes_.find(name);
  if (it != scenes_.end()) it->second(*this);
  flush_destroyed();
}

}  // namespace engine
