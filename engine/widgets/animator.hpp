#pragma once
// Animated pictures: named states, each a run of texture frames at a frame rate (looping or
// not) and an optional callback on entry; float, bool and trigger parameters; transitions
// between states on conditions over those parameters, optionally waiting for the state's run
// to end. The Animator puts the current frame on its Image, or hands it to on_frame.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/ui/texture.hpp"

namespace engine {

class Image;

struct AnimatorCondition {
  enum class Op { Greater, Less, Equals, NotEquals, If, IfNot };
  std::string parameter;
  Op op = Op::If;
  float threshold = 0;
};

struct AnimatorTransition {
  std::string from;  // "" from any state
  std::string to;
  std::vector<AnimatorCondition> conditions;
  // Waits until the state's run has reached this share of its length (1 = one full run).
  bool has_exit_time = false;
  float exit_time = 1;
};

struct AnimatorState {
  std::string name;
  std::vector<TexturePtr> frames;
  float frames_per_second = 12;
  bool loop = true;
  std::function<void()> on_enter;
};

struct AnimatorController {
  std::vector<AnimatorState> states;  // the first is the default
  std::vector<AnimatorTransition> transitions;
};

class Animator : public Component {
 public:
  AnimatorController controller;
  // Frames are drawn here; the Image on the node when left empty.
  Image* target = nullptr;
  bool ignore_time_scale = false;
  // Called whenever the shown frame changes: state name and frame index.
  std::function<void(const std::string&, int)> on_frame;

  void set_float(const std::string& name, float value) { floats_[name] = value; }
  void set_bool(const std::string& name, bool value) { bools_[name] = value; }
  void set_trigger(const std::string& name) { triggers_[name] = true; }
  void reset_trigger(const std::string& name) { triggers_.erase(name); }
  float get_float(const std::string& name) const;
  bool get_bool(const std::string& name) const;

  // Jumps to a state by name; false when there is none.
  bool play(const std::string& state);
  const std::string& current_state() const;
  // Run time of the current state over its length: 1 after one run, 2 after two loops.
  float normalized_time() const;
  int current_frame() const { return frame_; }
  // Runs the transition check and the frame update now, with dt seconds.
  void tick(float dt);

 protected:
  void awake() override;
  void on_enable() override;
  void update() override;

 private:
  const AnimatorState* state() const;
  bool conditions_hold(const AnimatorTransition& t);
  void enter(int index);
  void show_frame();

  std::map<std::string, float> floats_;
  std::map<std::string, bool> bools_;
  std::map<std::string, bool> triggers_;
  int state_ = -1;
  int frame_ = -1;
  float elapsed_ = 0;
};

}  // namespace engine
