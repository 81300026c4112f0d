/*
 * Registers a builder for each of two scenes; a builder makes the nodes and adds the driving
 * component last, after the cards it will count. Both components begin a task from start() and
 * write their story as straight-line code that suspends on timers or on flags set by tween
 * callbacks. Intro passes control on by loading Arena by name. Arena deals its child nodes one
 * after another and then ends the run through quit(0).
 */
#include "app/demo_scenes.hpp"

#include <cstdio>
#include <string>

#include "engine/console.hpp"
#include "engine/singleton.hpp"
#include "engine/task.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"

namespace demo {
namespace {

void say(const engine::Engine& e, const std::string& what) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%6.2f s] ", e.time().time);
  engine::Console::log(stamp + what);
}

class Intro : public engine::Component {
 protected:
  void start() override { start_task("intro", run()); }

 private:
  engine::Task run() {
    say(engine(), "scene '" + engine().active_scene_name() + "' started");
    co_await engine::seconds(0.4);
    say(engine(), "intro done, loading 'Arena'");
    engine().load_scene("Arena");
  }
};

class Arena : public engine::Component {
 protected:
  void start() override {
    say(engine(), "scene '" + engine().active_scene_name() + "' started; " +
                      std::to_string(node().child_count()) + " cards on the table");
    start_task("countdown", countdown());
  }

 private:
  engine::Task countdown() {
    // Prints 3, 2, 1 with a second after each, so the first card is dealt about three seconds
    // after start.
    for (int i = 3; i > 0; --i) {
      say(engine(), "starting in " + std::to_string(i));
      co_await engine::seconds(1);
    }
    for (std::size_t i = 0; i < node().child_count(); ++i) {
      // Awaiting deal() holds the loop until the card has flown out, so two cards are never in
      // motion together.
      co_await deal(node().child(i));
    }
    say(engine(), "every card dealt; the demo ends");
    engine().quit(0);
  }

  // A card slides in from below, is punched when answered, and flies out fading.
  engine::Task deal(engine::Node* card) {
    say(engine(), "dealing " + card->name());
    // The callbacks below capture these by reference. They live in the coroutine frame and so keep
    // their address across the co_awaits.
    bool arrived = false, gone = false;
    // Moved below the table before it is made active, so the card does not show at its resting
    // place first.
    card->set_anchored_position({0, -1400});
    card->set_active(true);
    engine::tween::anchor_pos(card, {0, 0}, 0.6f)
        .set_ease(engine::Ease::OutBack)
        .on_complete([&arrived] { arrived = true; });
    co_await engine::until([&arrived] { return arrived; });
    say(engine(), card->name() + " in place; swiped TRUE");
    // The punch takes 0.3 s, then flight and fade share the next 0.4 s, so gone is set after about
    // 0.7 s.
    engine::tween::sequence()
        .append(engine::tween::punch_scale(card, {0.15f, 0.15f}, 0.3f))
        .append(engine::tween::anchor_pos(card, {1400, 200}, 0.4f).set_ease(engine::Ease::InCubic))
        .join(engine::tween::fade(card, 0, 0.4f))
        .append_callback([&gone] { gone = true; });
    co_await engine::until([&gone] { return gone; });
    card->set_active(false);
    // to_string writes six decimals; four characters keep two of them, as in 0.00.
    say(engine(), card->name() + " flew out (opacity " + std::to_string(card->effective_opacity()).substr(0, 4) + ")");
  }
};

}  // namespace

void register_scenes(engine::Engine& engine) {
  engine.register_scene("Intro", [](engine::Engine& e) {
    engine::Node* root = e.create_node("Intro");
    root->add_component<engine::FrameLimiter>();
    root->add_component<Intro>();
  });
  engine.register_scene("Arena", [](engine::Engine& e) {
    engine::Node* root = e.create_node("Arena");
    root->stretch();
    for (int i = 1; i <= 3; ++i) {
      engine::Node* card = root->add_child("card " + std::to_string(i));
      card->place({0, 0}, {600, 800});
      card->set_group_opacity(1);
      card->add_component<engine::Image>()->corner_radius = 40;
      // Hidden until deal() activates it, so the table looks empty during the countdown.
      card->set_active(false);
    }
    root->add_component<Arena>();
  });
}

}  // namespace demo
