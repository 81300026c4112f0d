#pragma once
// A sequence: tweens and callbacks laid on one timeline. append puts a tween after everything so
// far, join beside the last one added, insert at a time; intervals add empty time. A long frame
// crosses several of them exactly: time a step does not use flows on into the next, and
// everything that falls within the frame runs in timeline order.
#include <memory>
#include <vector>

#include "engine/tween/tween.hpp"

namespace engine {

class Sequence : public Tween {
 public:
  Sequence() : Tween(0) {}

  // The tween leaves the manager and plays as part of this sequence (loops for ever count once).
  void append(const std::shared_ptr<Tween>& tween);
  void join(const std::shared_ptr<Tween>& tween);
  void insert(float at, const std::shared_ptr<Tween>& tween);
  void append_interval(float seconds);
  void append_callback(Callback fn);
  void insert_callback(float at, Callback fn);

  bool targets_alive() const override;

 protected:
  void begin() override;
  void play_to(double pos, bool backwards, bool fire_inserted) override;
  void restart_loop() override;

 private:
  struct Item {
    double start = 0;
    double end = 0;
    std::shared_ptr<Tween> tween;  // or a callback
    Callback callback;
    bool fired = false;
  };
  void add(double at, const std::shared_ptr<Tween>& tween);
  // Forward from the cursor to `to`, boundary by boundary.
  void advance(double to, bool fire_inserted);
  void run_items_to(double at, bool fire_inserted);
  // Shows timeline time `at` without running anything (yoyo returns, rewinds).
  void show(double at);

  std::vector<Item> items_;
  double cursor_ = 0;
  double last_start_ = 0;
  bool dead_child_ = false;
};

}  // namespace engine
