#include "app/demo_scenes.hpp"

#include <cstdio>
#include <string>

#include "engine/console.hpp"
#include "engine/singleton.hpp"
#include "engine/task.hpp"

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
    for (int i = 3; i > 0; --i) {
      say(engine(), "starting in " + std::to_string(i));
      co_await engine::seconds(1);
    }
    for (std::size_t i = 0; i < node().child_count(); ++i) {
      co_await deal(node().child(i));
    }
    say(engine(), "every card dealt; the demo ends");
    engine().quit(0);
  }

  engine::Task deal(engine::Node* card) {
    say(engine(), "dealing " + card->name());
    co_await engine::seconds(0.5);
    card->set_active(false);
    say(engine(), card->name() + " answered");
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
    for (int i = 1; i <= 3; ++i) root->add_child("card " + std::to_string(i))->place({0, 0}, {600, 800});
    root->add_component<Arena>();
  });
}

}  // namespace demo
