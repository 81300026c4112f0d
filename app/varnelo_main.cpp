// The game client's entry point.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/demo_scenes.hpp"
#include "engine/console.hpp"
#include "engine/engine.hpp"
#include "engine/headless.hpp"

namespace {

constexpr const char* kUsage =
    "usage: varnelo [options]\n"
    "  --headless        run without a window or sound device, printing what happens\n"
    "  --seconds N       stop after N seconds of game time (default 12)\n"
    "  --help            show this text\n";

struct Options {
  bool headless = false;
  double seconds = 12;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--seconds" && i + 1 < argc) {
      char* end = nullptr;
      o.seconds = std::strtod(argv[++i], &end);
      if (!end || *end != '\0' || !(o.seconds > 0)) {
        std::fprintf(stderr, "varnelo: --seconds needs a positive number\n");
        return false;
      }
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else {
      std::fprintf(stderr, "varnelo: unknown option '%s'\n%s", argv[i], kUsage);
      return false;
    }
  }
  return true;
}

int run_headless(const Options& o) {
  // The headless run advances its own clock frame by frame at 60 frames a second.
  engine::Headless h;
  demo::register_scenes(h.engine());
  h.engine().load_scene("Intro");
  const double frame = engine::Headless::kFrame;
  for (double t = 0; t < o.seconds && !h.engine().quit_requested(); t += frame) h.step(frame);
  return h.engine().exit_code();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return 2;
  if (!o.headless) engine::Console::log("No window backend in this build; running headless.");
  return run_headless(o);
}
