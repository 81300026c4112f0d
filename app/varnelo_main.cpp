// The game client's entry point, playing the host application's part on a desktop: it hands
// the session record over (the stored "_USER_DATA_" preference or the "userValues" value),
// passes host entry-point calls typed on standard input to the client, and ends with success
// when the client hands control back to a host screen.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "app/console_router.hpp"
#include "app/desktop_sign_in.hpp"
#include "app/demo_scenes.hpp"
#include "app/game_transcript.hpp"
#include "bot/bot_player.hpp"
#include "engine/console.hpp"
#include "engine/engine.hpp"
#include "engine/headless.hpp"
#include "engine/platform/data_folder.hpp"
#include "engine/singleton.hpp"
#include "engine/ui/drawables.hpp"
#include "scenes/layout_types.hpp"
#include "scenes/network_services.hpp"
#include "scenes/scenes.hpp"
#include "localization/resources.hpp"
#include "profile/desktop_host_screens.hpp"
#include "session/desktop_host.hpp"
#include "session/native_call_handler.hpp"
#include "session/preferences.hpp"
#include "session/session_keys.hpp"

#include "engine/sdl/app.hpp"
#include "session/game_events.hpp"
#include "varnelo/build_info.hpp"

namespace {

using Varnelo::Utils::DesktopHost;

constexpr const char* kUsage =
    "usage: varnelo [options]\n"
    "  --session FILE      store the session record in FILE as \"_USER_DATA_\" before the client starts\n"
    "  --user-values JSON  the host's \"userValues\" value (the record handed over by the host)\n"
    "  --data DIR          data folder (prefs, logs); default the XDG one (same as VARNELO_DATA_DIR)\n"
    "  --server ADDRESS    server to sign in to without a session record (default: the last one)\n"
    "  --name NAME         sign in there as a new member NAME rather than as a guest\n"
    "  --headless          no window: frames on the steady clock at 60 fps, printing what happens\n"
    "  --seconds N         stop after N seconds (default: run until a hand-over or the window closes)\n"
    "  --screenshot DIR    write a PNG of each scene into DIR (drawn off-screen when headless)\n"
    "  --safe-area T,B     keep screens clear of a notch of T and a home bar of B design units\n"
    "                      (as a phone's would; same as VARNELO_SAFE_AREA=T,B)\n"
    "  --demo              run the engine demo instead of the game\n"
    "  --bot STRATEGY      let the built-in player play: random, true, false or idle (never answers)\n"
    "  --games N           games the bot plays before the client ends with status 0 (default 1)\n"
    "  --seed S            seed of the bot's answers and answer moments (default 1)\n"
    "  --bot-tools         the bot also spends every tool it holds, one a card\n"
    "  --watch             once put out, the bot taps Watch and follows the game to its end\n"
    "  --verbose           every console line on the terminal, not only the transcript\n"
    "                      (all of them go to console.txt, in $XDG_STATE_HOME/varnelo by default)\n"
    "  --version           show the version and the commit it was built from\n"
    "  --help              show this text\n"
    "While it runs, lines on standard input call the host entry points:\n"
    "  SetUserValues | UpdateUserValues [JSON] | UpdateUserValuesFromPrefs\n"
    "A hand-over prints \"host screen: NAME\"; headless or with --bot it then ends the client with\n"
    "status 0, and in a window the desktop serves it in place or says what the host app would open.\n";

struct Options {
  std::optional<std::string> session_file, user_values, data_dir, screenshot_dir, server;
  std::string name;
  bool headless = false;
  bool demo = false;
  double seconds = 0;
  std::optional<Varnelo::Bot::BotOptions> bot;
  std::optional<int> games;
  std::optional<std::uint64_t> seed;
  bool bot_tools = false;
  bool watch = false;
  bool verbose = false;
};

// Reads the arguments from left to right and returns false once it has printed what is wrong,
// which main turns into status 2. --help and --version end the process as soon as they are
// reached, so a mistake to their left is still reported first.
bool parse(int argc, char** argv, Options& o) {
  // Takes the next argument and moves i past it, so the loop does not read it as an option. It
  // accepts whatever stands there, even a word starting with "--".
  auto value = [&](int& i, const char* name) -> std::optional<std::string> {
    if (i + 1 >= argc) {
      std::fprintf(stderr, "varnelo: %s needs a value\n", name);
      return std::nullopt;
    }
    return std::string(argv[++i]);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--demo") {
      o.demo = true;
    } else if (a == "--session") {
      if (!(o.session_file = value(i, "--session"))) return false;
    } else if (a == "--user-values") {
      if (!(o.user_values = value(i, "--user-values"))) return false;
    } else if (a == "--data") {
      if (!(o.data_dir = value(i, "--data"))) return false;
    } else if (a == "--server") {
      if (!(o.server = value(i, "--server"))) return false;
    } else if (a == "--name") {
      auto v = value(i, "--name");
      if (!v) return false;
      if (v->empty() || v->size() > 32) {
        std::fprintf(stderr, "varnelo: --name takes 1 to 32 characters\n");
        return false;
      }
      o.name = *v;
    } else if (a == "--safe-area") {
      auto v = value(i, "--safe-area");
      if (!v) return false;
      float top = -1, bottom = -1;
      char tail = 0;
      // The %c catches trailing text: "44,34" converts two fields and passes, "44,34px" converts
      // three and is refused.
      if (std::sscanf(v->c_str(), "%f,%f%c", &top, &bottom, &tail) != 2 || top < 0 || bottom < 0) {
        std::fprintf(stderr, "varnelo: --safe-area takes TOP,BOTTOM, two numbers of design units\n");
        return false;
      }
      // The engine reads its insets from the environment when it is made.
      ::setenv("VARNELO_SAFE_AREA", v->c_str(), 1);
    } else if (a == "--screenshot") {
      if (!(o.screenshot_dir = value(i, "--screenshot"))) return false;
    } else if (a == "--seconds") {
      auto v = value(i, "--seconds");
      if (!v) return false;
      char* end = nullptr;
      o.seconds = std::strtod(v->c_str(), &end);
      // An empty value parses as 0 and fails the last test, which is written negated so that a NaN
      // fails too.
      if (!end || *end != '\0' || !(o.seconds > 0)) {
        std::fprintf(stderr, "varnelo: --seconds needs a positive number\n");
        return false;
      }
    } else if (a == "--bot") {
      auto v = value(i, "--bot");
      if (!v) return false;
      const auto strategy = Varnelo::Bot::ParseStrategy(*v);
      if (!strategy) {
        std::fprintf(stderr, "varnelo: --bot takes random, true, false or idle, not '%s'\n", v->c_str());
        return false;
      }
      o.bot.emplace().strategy = *strategy;
    } else if (a == "--games" || a == "--seed") {
      auto v = value(i, argv[i]);
      if (!v) return false;
      char* end = nullptr;
      errno = 0;
      const unsigned long long n = std::strtoull(v->c_str(), &end, 10);
      const bool games = a == "--games";
      // strtoull would turn a leading minus into a huge value, so it is refused by hand; ERANGE
      // marks a number too large for the type. The upper bound on games also keeps the cast to int
      // in range.
      if (v->empty() || v->front() == '-' || !end || *end != '\0' || errno == ERANGE ||
          (games && (n < 1 || n > 1'000'000))) {
        std::fprintf(stderr, "varnelo: %s needs a whole number%s\n", argv[i], games ? " from 1 to 1000000" : "");
        return false;
      }
      if (games) {
        o.games = static_cast<int>(n);
      } else {
        o.seed = n;
      }
    } else if (a == "--bot-tools") {
      o.bot_tools = true;
    } else if (a == "--watch") {
      o.watch = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--version") {
      std::printf("varnelo %s (commit %s)\n", varnelo_build::kVersion, varnelo_build::kCommit);
      std::exit(0);
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else {
      std::fprintf(stderr, "varnelo: unknown option '%s'\n%s", argv[i], kUsage);
      return false;
    }
  }
  // Checked after the loop so that order does not matter: "--games 3 --bot random" is as good as
  // the reverse.
  if ((o.games || o.seed || o.bot_tools || o.watch) && !o.bot) {
    std::fprintf(stderr, "varnelo: --games, --seed, --bot-tools and --watch go with --bot\n");
    return false;
  }
  // games and seed are optionals so that an option not given leaves the default in BotOptions
  // alone.
  if (o.bot) {
    if (o.games) o.bot->games = *o.games;
    if (o.seed) o.bot->seed = *o.seed;
    o.bot->tools = o.bot_tools;
    o.bot->watch = o.watch;
  }
  return true;
}

// Ends the run after the given real seconds.
class StopAfter : public engine::Component {
 public:
  double seconds = 0;

 protected:
  void update() override {
    if (engine().time().realtime_since_startup >= seconds) {
      // "Stopping after " is one of ConsoleRouter's transcript prefixes, so rewording it would
      // take the line off the terminal. The cast cuts fractions: 2.5 is logged as 2 s.
      engine::Console::log("Stopping after " + std::to_string(static_cast<int>(seconds)) + " s");
      engine().quit(0);
    }
  }
};

// Writes one picture of each scene a moment after it opens.
class SceneShots : public engine::Component {
 public:
  std::function<void(const std::string& name)> save;

 protected:
  void update() override {
    const std::string& scene = engine().active_scene_name();
    // Only a change of name restarts the wait. A scene left within 1.5 s gets no picture, and one
    // entered again after another scene gets a new one under the same file name.
    if (scene != scene_) {
      scene_ = scene;
      since_ = engine().time().realtime_since_startup;
      taken_ = false;
    }
    if (!taken_ && engine().time().realtime_since_startup - since_ >= 1.5) {
      taken_ = true;
      if (save) save(scene);
    }
  }

 private:
  std::string scene_;
  double since_ = 0;
  bool taken_ = false;
};

// Shows why there is no game once the splash screen is up: no server answered the sign-in.
class SignInNotice : public engine::Component {
 public:
  std::string message;

 protected:
  void update() override {
    if (message.empty() || engine().active_scene_name() != Varnelo::Scenes::Splash) return;
    // A few frames in, so that the scene's dialog has started and listens.
    auto* hub = Varnelo::Utils::GameEvents::Current();
    // frames_ counts only the updates that get this far, with the splash active and a hub present.
    // The tenth shows the message; clearing it then makes the first test return from there on.
    if (!hub || ++frames_ < 10) return;
    hub->ShowMessageDialog(message);
    message.clear();
  }

 private:
  int frames_ = 0;
};

// Beside each picture, the texts on it (every shown text, one a line, line breaks as "\n"), so
// that what a scene says can be read without reading the picture.
void write_texts(const engine::Engine& engine, const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (engine::Node* root : engine.root_nodes()) {
    std::vector<engine::Text*> texts;
    root->get_components_in_children(texts);
    for (const engine::Text* t : texts) {
      if (!t->is_active_and_enabled() || t->text.empty()) continue;
      std::string line = t->text;
      // The search resumes two characters on, past the backslash and the n just put in. A text of
      // two lines, a and b, comes out as the four characters a, backslash, n, b.
      for (auto nl = line.find('\n'); nl != std::string::npos; nl = line.find('\n', nl + 2)) line.replace(nl, 1, "\\n");
      out << line << '\n';
    }
  }
}

// Reads host calls from standard input until stopped; never blocks the stop for long.
class StdinReader {
 public:
  explicit StdinReader(DesktopHost& host) : host_(host), thread_([this] { run(); }) {}
  ~StdinReader() {
    stop_ = true;
    thread_.join();
  }
  StdinReader(const StdinReader&) = delete;
  StdinReader& operator=(const StdinReader&) = delete;

 private:
  void run() {
    std::string partial;
    char buffer[4096];
    while (!stop_) {
      pollfd pfd{STDIN_FILENO, POLLIN, 0};
      // The timeout bounds how long run() goes without looking at stop_; a plain blocking read
      // would leave the destructor's join waiting for the next typed line.
      const int ready = ::poll(&pfd, 1, 100);
      if (ready <= 0) continue;
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0) return;  // end of input: the host has nothing more to say
      // A read may end in the middle of a line, so the rest waits in partial: "SetUser" followed
      // by "Values" and a line break posts one call, SetUserValues. Post() runs on this thread
      // here, while set_up also calls it from the main one.
      partial.append(buffer, static_cast<std::size_t>(n));
      for (auto nl = partial.find('\n'); nl != std::string::npos; nl = partial.find('\n')) {
        host_.Post(partial.substr(0, nl));
        partial.erase(0, nl + 1);
      }
    }
  }

  DesktopHost& host_;
  std::atomic<bool> stop_{false};
  // Declared last because members are built in this order: run() starts at once and needs host_
  // and stop_ to exist already.
  std::thread thread_;
};

// An exception while choosing the folder and a false from ensure() both end as nullopt with the
// reason on standard error, and main then returns 1. This runs before the console router exists,
// hence the direct fprintf.
std::optional<std::filesystem::path> data_folder(const Options& o) {
  std::filesystem::path folder;
  std::string error;
  try {
    folder = o.data_dir ? std::filesystem::path(*o.data_dir) : engine::DataFolder::ensure_default();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "varnelo: no data folder: %s\n", e.what());
    return std::nullopt;
  }
  if (!engine::DataFolder::ensure(folder, &error)) {
    std::fprintf(stderr, "varnelo: data folder %s: %s\n", folder.c_str(), error.c_str());
    return std::nullopt;
  }
  return folder;
}

// Nothing handed over (no record given, none stored by a host): sign in to a server. The message
// for the screen when that failed.
std::string desktop_session(const Options& o) {
  // Needs prepare_data to have run, since that points Preferences at the folder and stores a
  // --session record. A failure does not stop the client: the text goes back to main, which keeps
  // it for the SignInNotice that set_up adds.
  auto& prefs = Varnelo::Utils::Preferences::Get();
  if (o.demo || o.session_file || o.user_values || prefs.has_key(Varnelo::Utils::SessionKeys::UserData)) return {};
  const auto failed = varnelo_app::PrepareDesktopSession(prefs, o.server, o.name, varnelo_app::SignInOverHttp);
  if (!failed) return {};
  engine::Console::warning("varnelo: " + *failed);
  return *failed;
}

bool prepare_data(const Options& o, const std::filesystem::path& folder) {
  // Everything that finds the data folder by itself (logs, device id) agrees with the prefs.
  ::setenv("VARNELO_DATA_DIR", folder.c_str(), 1);
  // Comes before the first Preferences::Get(), so that the session record below is stored in the
  // chosen folder.
  Varnelo::Utils::Preferences::UseFolder(folder);
  if (o.session_file) {
    std::ifstream in(*o.session_file, std::ios::binary);
    std::ostringstream text;
    // An empty FILE is refused here as well, because streaming a buffer that yields no characters
    // sets the stream's fail state.
    if (!in || !(text << in.rdbuf())) {
      std::fprintf(stderr, "varnelo: cannot read the session record %s\n", o.session_file->c_str());
      return false;
    }
    auto& prefs = Varnelo::Utils::Preferences::Get();
    prefs.set_string(Varnelo::Utils::SessionKeys::UserData, text.str());
    if (!prefs.save()) {
      std::fprintf(stderr, "varnelo: cannot store the session record in %s\n", prefs.file().c_str());
      return false;
    }
  }
  return true;
}

// The transcript's lines go through the console like every other, so they reach its file too.
void print_line(const std::string& line) { engine::Console::log(line); }

// The scenes, the host and the run-long helpers on one engine; returns the host.
std::string g_sign_in_failure;

// Shared by the windowed and the headless run. The driver keeps a plain pointer to the host and
// StdinReader a reference, so the caller has to hold the returned pointer while the engine runs.
// The helper nodes carry PersistAcrossScenes because they are made before the first scene loads
// and have to work in the later ones too.
std::shared_ptr<DesktopHost> set_up(engine::Engine& engine, const Options& o) {
  auto host = std::make_shared<DesktopHost>(engine, o.user_values, print_line);
  Varnelo::Utils::NativeCallHandler::SetHost(host);
  engine::Node* shell = engine.create_node("DesktopHost");
  shell->add_component<engine::PersistAcrossScenes>();
  shell->add_component<Varnelo::Utils::DesktopHostDriver>()->host = host.get();
  if (o.seconds > 0) shell->add_component<StopAfter>()->seconds = o.seconds;
  if (!g_sign_in_failure.empty()) shell->add_component<SignInNotice>()->message = g_sign_in_failure;
  if (o.bot && !o.demo) {
    engine::Node* node = engine.create_node("Bot");
    node->add_component<engine::PersistAcrossScenes>();
    // The node is switched on again only after options and print are set, so whatever the bot does
    // on activation finds them filled in.
    node->set_active(false);
    auto* bot = node->add_component<Varnelo::Bot::BotPlayer>();
    bot->options = *o.bot;
    bot->print = print_line;
    node->set_active(true);
    print_line("bot: playing " + std::string(Varnelo::Bot::StrategyName(o.bot->strategy)) + " for " +
               std::to_string(o.bot->games) + (o.bot->games == 1 ? " game" : " games") + ", seed " +
               std::to_string(o.bot->seed) + (o.bot->tools ? ", with tools" : "") + (o.bot->watch ? ", watching once out" : ""));
  }
  if (!o.bot && !o.demo) {
    // A person playing reads the game in the terminal as the bot's runs do.
    engine::Node* node = engine.create_node("GameTranscript");
    node->add_component<engine::PersistAcrossScenes>();
    node->add_component<varnelo_app::GameTranscript>()->print = print_line;
  }
  // Works as if the line had been typed on standard input; the value itself went to the host's
  // constructor above.
  if (o.user_values) host->Post("SetUserValues");
  if (o.demo) {
    demo::register_scenes(engine);
    engine.load_scene("Intro");
  } else {
    Varnelo::Scenes::RegisterScenes(engine, {Varnelo::Scenes::NetworkServices()});
    Varnelo::Scenes::WatchLayoutFiles(engine);
    engine.load_scene(std::string(Varnelo::Scenes::SplashLite));
  }
  return host;
}

int run_headless(const Options& o) {
  engine::Engine engine;  // the steady clock
  auto host = set_up(engine, o);
  // Declared after the host it refers to, so it is destroyed first: its thread is joined before
  // this hold on the host and then the engine go away.
  StdinReader reader(*host);
  using clock = std::chrono::steady_clock;
  const auto frame = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / 60));
  auto next = clock::now();
  while (!engine.quit_requested()) {
    engine.run_frame();
    // A frame asked for at a time (a card's display time) comes then, not at the next tick;
    // the ticks keep their schedule.
    const auto tick = next + frame;
    // Say the tick is 16 ms away. A wake due in 5 ms sleeps 5 ms and runs an extra frame with next
    // unchanged, so the following tick keeps its place; a wake due in 50 ms waits for the tick. An
    // overdue wake is negative, and max() turns it into no sleep.
    const double ahead = engine.next_wake() - engine.clock().now();
    if (ahead < std::chrono::duration<double>(tick - clock::now()).count()) {
      std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, ahead)));
      continue;
    }
    // Steps on from the schedule and not from the present time, so small delays do not add up.
    // After a slow frame sleep_until returns at once until the schedule is caught up.
    next = tick;
    std::this_thread::sleep_until(next);
  }
  return engine.exit_code();
}

// A variable set to nothing counts as absent. This only tells that a display is named; whether a
// window can be made shows in run_sdl.
bool display_present() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// nullopt when no window or surface could be made, so the caller runs headless instead.
std::optional<int> run_sdl(const Options& o, bool offscreen) {
  engine::sdl::AppOptions options;
  options.offscreen = offscreen;
  options.audio = !offscreen;
  engine::sdl::App app(options);
  // Tested before set_up, so that when run_headless takes over, the host, the nodes and the scenes
  // are set up just once, on its own engine.
  if (!app.ok()) {
    engine::Console::warning("varnelo: no window (" + app.error() + "); running headless");
    return std::nullopt;
  }
  auto host = set_up(app.engine(), o);
  // In a window the desktop stands in for the host's screens; headless and the bot end there.
  if (!offscreen && !o.bot) Varnelo::Profile::ServeHostScreensInPlace(*host, app.engine());
  if (o.screenshot_dir) {
    std::error_code ec;
    std::filesystem::create_directories(*o.screenshot_dir, ec);
    // set_up has to come first, as it makes this node. The node persists across scenes, which lets
    // the one component follow every scene change.
    auto* shots = app.engine().find("DesktopHost")->add_component<SceneShots>();
    // app can be captured by reference because the component lives in app's own engine; dir is
    // copied into the callback.
    shots->save = [&app, dir = *o.screenshot_dir](const std::string& scene) {
      const std::string path = (std::filesystem::path(dir) / (scene + ".png")).string();
      const std::string error = app.save_screenshot(path);
      print_line(error.empty() ? "screenshot: " + path : "screenshot failed: " + error);
      write_texts(app.engine(), std::filesystem::path(dir) / (scene + ".texts.txt"));
    };
  }
  StdinReader reader(*host);
  return app.run();
}

}  // namespace

// The console's file is state, not data: with the default data folder it goes to the XDG state
// folder; a chosen data folder keeps it beside the prefs.
std::filesystem::path console_file(const Options& o, const std::filesystem::path& data) {
  const char* chosen = std::getenv("VARNELO_DATA_DIR");
  if (o.data_dir || (chosen && *chosen)) return data / "console.txt";
  std::filesystem::path state;
  // A relative XDG_STATE_HOME is passed over and HOME is tried: a HOME of /home/me gives
  // /home/me/.local/state/varnelo/console.txt.
  if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x == '/') {
    state = std::filesystem::path(x) / "varnelo";
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    state = std::filesystem::path(h) / ".local/state/varnelo";
  }
  // With no usable variable, or a state folder that cannot be made, the file falls back to the
  // data folder, which data_folder() has already ensured.
  if (state.empty() || !engine::DataFolder::ensure(state)) return data / "console.txt";
  return state / "console.txt";
}

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return 2;
  const auto data = data_folder(o);
  if (!data) return 1;
  // console_file has to run before prepare_data, which sets VARNELO_DATA_DIR itself: afterwards
  // the variable would always look chosen and the state folder would never be used. The router is
  // made in main so that it takes the lines of the whole run and outlasts the engine, which lives
  // inside run_sdl or run_headless.
  varnelo_app::ConsoleRouter console(console_file(o, *data), o.verbose);
  if (!o.verbose)
    print_line("varnelo: the whole console goes to " + console.file().string() + " (--verbose shows it here)");
  if (!prepare_data(o, *data)) return 1;
  print_line(std::string("varnelo: resources from ") + Varnelo::Localization::AssetFolder().string());
  g_sign_in_failure = desktop_session(o);
  const bool window = !o.headless && display_present();
  // --screenshot needs a surface even without a window, so it takes the run_sdl path with
  // offscreen set.
  if (window || o.screenshot_dir) {
    // The test asks whether there is a code, not what it is, so status 0 returns here too; only
    // nullopt goes on to run_headless.
    if (auto code = run_sdl(o, !window)) return *code;
  }
  return run_headless(o);
}
