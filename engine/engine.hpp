#pragma once
// The engine: owns the scene tree, the clock, the frame loop and its systems (tasks, tweens,
// input), and loads scenes by name. One engine is current at a time (Engine::current()).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/input.hpp"
#include "engine/math.hpp"
#include "engine/node.hpp"
#include "engine/task.hpp"
#include "engine/time.hpp"

namespace engine {

class TweenManager;
class Engine;

// What a backend does each frame: bring in input, and draw.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual void poll_events(Engine& /*engine*/) {}
  virtual void render(Engine& /*engine*/) {}
};

class Engine {
 public:
  static constexpr Vec2 kDesignCanvas{1080, 1920};

  explicit Engine(std::unique_ptr<Clock> clock = std::make_unique<SteadyClock>());
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* current();

  // ---- scene tree
  Node* create_node(std::string name, Node* parent = nullptr);
  // Roots in drawing order (sort order, then creation order).
  std::vector<Node*> root_nodes() const;
  // The first root of that name, or a path below it ("Canvas/Panel/Button").
  Node* find(std::string_view path) const;
  template <class T>
  T* find_object_of_type(bool include_inactive = false) const {
    for (Node* root : root_nodes())
      if (auto* t = root->get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
  }
  Vec2 canvas_size() const { return canvas_size_; }
  void set_canvas_size(Vec2 size) { canvas_size_ = size; }
  // The canvas a window of that shape shows: the design canvas grown along the side the window
  // has more of, so that a tall phone gets more height and a tablet more width, never less of
  // either (the layout is never squeezed, only given room).
  static Vec2 canvas_for_window(Vec2 window);
  // What the screen's edges cover, and the part of the canvas that stays clear of it (origin at
  // the centre, as node rectangles are).
  SafeInsets safe_insets() const { return safe_insets_; }
  void set_safe_insets(SafeInsets insets) { safe_insets_ = insets; }
  // The safe insets plus, on a canvas wider than the design (a tablet), side margins that keep
  // the screens' parts in a design-wide column; backdrops still span the whole width.
  SafeInsets layout_insets() const;
  Rect safe_rect() const;
  // The shape and insets a setting asks for: VARNELO_SCREEN=WxH (a window size in pixels) and
  // VARNELO_SAFE_AREA=TOP,BOTTOM (canvas units). Unset or malformed ones leave the engine as it is.
  void apply_shape_settings();

  // ---- scenes
  using SceneBuilder = std::function<void(Engine&)>;
  void register_scene(std::string name, SceneBuilder builder);
  bool has_scene(const std::string& name) const { return scenes_.count(name) != 0; }
  // Takes effect at the end of the frame: every root not marked persistent is destroyed.
  void load_scene(std::string name);
  const std::string& active_scene_name() const { return active_scene_; }

  // ---- frame loop
  void run_frame();
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  const Clock& clock() const { return *clock_; }
  // The clock's reading when this frame began (what realtime_since_startup was taken from).
  double frame_clock_time() const { return last_time_; }
  TaskScheduler& tasks() { return tasks_; }
  TweenManager& tweens() { return *tweens_; }
  Input& input() { return input_; }
  void set_backend(Backend* backend) { backend_ = backend; }
  Backend* backend() const { return backend_; }
  int target_frame_rate() const { return target_frame_rate_; }
  void set_target_frame_rate(int fps) { target_frame_rate_ = fps; }
  // Delivered to every active component in the next input phase.
  void notify_focus(bool focused);

  // ---- waking the frame loop. A windowed loop sleeps while nothing changes; these tell it when
  // it must not. Headless tests step frames themselves and need none of it.
  // A frame is wanted at this time on the engine's clock (a card's display time, a countdown's
  // next second). Asking for the same time again adds nothing.
  void wake_at(double clock_time);
  // The same on the real time since start-up (Time::realtime_since_startup).
  void wake_at_realtime(double realtime_since_startup) { wake_at(start_time_ + realtime_since_startup); }
  // The earliest wanted frame still ahead (wake requests, timed task waits); infinity if none.
  double next_wake() const;
  // The next frame changes something by itself: tweens run, a task waits for a frame, a scene or
  // new components are about to start.
  bool animating() const;
  // Something drawn changed where the renderer cannot see it (the window was uncovered, say).
  void request_redraw() { redraw_requested_ = true; }
  bool take_redraw_request() {
    const bool r = redraw_requested_;
    redraw_requested_ = false;
    return r;
  }

  void quit(int exit_code = 0) { quit_requested_ = true; exit_code_ = exit_code; }
  bool quit_requested() const { return quit_requested_; }
  int exit_code() const { return exit_code_; }

 private:
  friend class Node;
  friend class Component;
  void register_component(Component* c);
  void request_destroy(Node* node);
  void request_destroy(Component* c);
  void run_pending_starts();
  void flush_destroyed();
  void destroy_now(Node* node);
  void finish_components(Node* node);
  void do_load_scene();
  template <class Fn>
  void for_each_live(Fn&& fn);

  std::unique_ptr<Clock> clock_;
  Time time_;
  double start_time_ = 0, last_time_ = 0, fixed_accumulator_ = 0;
  Vec2 canvas_size_ = kDesignCanvas;
  SafeInsets safe_insets_;

  std::vector<std::shared_ptr<Node>> roots_;
  std::vector<Component*> components_;
  std::vector<Component*> pending_start_;
  std::vector<std::weak_ptr<Node>> destroy_nodes_;
  std::vector<std::weak_ptr<Component>> destroy_components_;
  bool components_dirty_ = false;

  std::map<std::string, SceneBuilder> scenes_;
  std::string active_scene_, pending_scene_;
  bool scene_pending_ = false;

  TaskScheduler tasks_;
  std::unique_ptr<TweenManager> tweens_;
  Input input_;
  Backend* backend_ = nullptr;
  std::vector<bool> focus_events_;
  int target_frame_rate_ = -1;
  bool quit_requested_ = false;
  bool redraw_requested_ = false;
  std::vector<double> wakes_;
  int exit_code_ = 0;
  bool shutting_down_ = false;
};

}  // namespace engine
