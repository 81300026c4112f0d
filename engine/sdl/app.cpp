#include "engine/sdl/app.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "engine/console.hpp"
#include "engine/dispatcher.hpp"
#include "engine/image/decode.hpp"
#include "engine/platform/device.hpp"
#include "engine/sdl/mixer_audio.hpp"
#include "engine/sdl/window_placement.hpp"

namespace engine::sdl {
namespace {

// An action queued from another thread wakes a loop that waits for events.
Uint32 wake_event_type() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

// Sleeps for the time given, or less when an event arrives first. SDL waits in whole
// milliseconds; the rest is slept precisely so that a frame lands at the time it was asked for.
void wait_for_event_or(double seconds) {
  if (!std::isfinite(seconds)) {
    SDL_WaitEvent(nullptr);
    return;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  const int ms = static_cast<int>(std::floor(seconds * 1000.0));
  if (ms > 0 && SDL_WaitEventTimeout(nullptr, ms) == 1) return;
  if (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
  std::this_thread::sleep_until(until);
}

// Whether the renderer is GL drawn by a software rasterizer (llvmpipe, softpipe, swrast).
bool cpu_rasterized_gl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
  const std::string name = info.name;
  if (name.rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!get) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* text = get(kGlRenderer);
  if (!text) return false;
  const std::string gl = reinterpret_cast<const char*>(text);
  return gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos ||
         gl.find("swrast") != std::string::npos || gl.find("Software Rasterizer") != std::string::npos;
}

// Until the window exists its frame is unknown; a title bar of this height is assumed.
constexpr WindowFrame kAssumedFrame{40, 0, 0, 0};

// Sizes and places the window inside the usable area of the display it opened on, now that its
// real frame is known. Only when the wanted size does not fit as it is.
void fit_to_display(SDL_Window* window, int width, int height) {
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
  WindowFrame frame = kAssumedFrame;
  if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0)
    frame = kAssumedFrame;
  const SDL_Rect rect = first_window_rect(usable, width, height, frame);
  SDL_SetWindowSize(window, rect.w, rect.h);
  SDL_SetWindowPosition(window, rect.x, rect.y);
}

// What monitoring reports about the drawing: the render driver and the video driver.
void describe_graphics(SDL_Renderer* renderer, bool offscreen) {
  PlatformDescription description = Device::platform();
  SDL_RendererInfo info{};
  const char* video = SDL_GetCurrentVideoDriver();
  if (renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.name) {
    description.graphics_device_type = info.name;
    description.graphics_device_name = std::string("SDL ") + info.name + " renderer" +
                                       ((info.flags & SDL_RENDERER_ACCELERATED) ? ", accelerated" : "") + " (" +
                                       (offscreen ? "off-screen" : (video ? video : "no video driver")) + ")";
  }
  SDL_version linked{};
  SDL_GetVersion(&linked);
  description.graphics_device_version =
      "SDL " + std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." + std::to_string(linked.patch);
  Device::set_platform(std::move(description));
}

}  // namespace

App::App(AppOptions options, std::unique_ptr<Clock> clock) : options_(std::move(options)) {
  const Clock* engine_clock = clock.get();
  engine_ = std::make_unique<Engine>(std::move(clock));
  sleeper_ = [this](double seconds) {
    if (window_) wait_for_event_or(seconds);
    else if (std::isfinite(seconds)) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  };
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  // The screen saver is the desktop's own; the game turns it off only while a player waits in
  // a lobby or plays (Device::keep_screen_on).
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");

  if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) sdl_systems_ |= SDL_INIT_EVENTS;
  if (!options_.offscreen) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      sdl_systems_ |= SDL_INIT_VIDEO;
      SDL_Rect first{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width, options_.height};
      SDL_Rect usable{};
      if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        first = first_window_rect(usable, options_.width, options_.height, kAssumedFrame);
      window_ = SDL_CreateWindow(options_.title.c_str(), first.x, first.y, first.w, first.h,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
      if (window_) fit_to_display(window_, options_.width, options_.height);
    }
    if (!window_) Console::warning(std::string("No window (") + SDL_GetError() + "); drawing off-screen");
  }
  if (window_) {
    Device::set_display_sleep_backend([](bool keep_on) {
      if (keep_on) SDL_DisableScreenSaver();
      else SDL_EnableScreenSaver();
    });
    const Uint32 vsync = options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    sdl_renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
    // A GL that rasterizes on the CPU costs several times what the span renderer writing
    // straight into the window's surface does.
    if (sdl_renderer_ && cpu_rasterized_gl(sdl_renderer_)) {
      SDL_DestroyRenderer(sdl_renderer_);
      sdl_renderer_ = nullptr;
    }
    if (!sdl_renderer_) {
      // The window system's own framebuffer, not one put on screen through GL again.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      sdl_renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      software_window_ = sdl_renderer_ != nullptr;
    }
    if (sdl_renderer_) {
      renderer_ = std::make_unique<Renderer>(sdl_renderer_);
      SDL_StartTextInput();
    } else {
      error_ = std::string("Could not create a renderer: ") + SDL_GetError();
    }
  } else {
    offscreen_ = std::make_unique<OffscreenTarget>(options_.width, options_.height);
    if (offscreen_->ok()) sdl_renderer_ = offscreen_->sdl_renderer();
    else error_ = offscreen_->error();
  }

  if (options_.audio) {
    std::string why;
    audio_ = MixerAudioDevice::open(&why);
    if (!audio_) Console::log("Sound is off: " + why);
  }
  if (!audio_) audio_ = std::make_shared<SilentAudioDevice>(engine_clock);
  AudioDevice::install(audio_);

  if (sdl_renderer_) describe_graphics(sdl_renderer_, window_ == nullptr);
  if (window_ && (sdl_systems_ & SDL_INIT_EVENTS)) {
    const Uint32 type = wake_event_type();
    Dispatcher::set_waker([type] {
      SDL_Event e{};
      e.type = type;
      SDL_PushEvent(&e);
    });
  }
  engine_->set_backend(this);
  // The canvas takes the shape of the first window. Later resizes letter-box it instead: screens
  // place some of their parts once, from the canvas they started on.
  {
    Vec2 size{static_cast<float>(options_.width), static_cast<float>(options_.height)};
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    if (w > 0 && h > 0) size = {static_cast<float>(w), static_cast<float>(h)};
    engine_->set_canvas_size(Engine::canvas_for_window(size));
  }
  update_viewport();
}

App::~App() {
  if (window_) Dispatcher::set_waker(nullptr);
  // Components (and the sounds they play) go before the renderer and the sound device.
  engine_.reset();
  if (AudioDevice::current() == audio_) AudioDevice::install(nullptr);
  audio_.reset();
  renderer_.reset();
  if (window_) {
    Device::set_display_sleep_backend(nullptr);
    SDL_EnableScreenSaver();
    if (sdl_renderer_) SDL_DestroyRenderer(sdl_renderer_);
    SDL_DestroyWindow(window_);
  }
  offscreen_.reset();
  if (sdl_systems_) SDL_QuitSubSystem(sdl_systems_);
}

void App::update_viewport() {
  Vec2 size{static_cast<float>(options_.width), static_cast<float>(options_.height)};
  if (window_) {
    int w = 0, h = 0;
    // Gives window units, not pixels. The two differ on high-DPI screens, and mouse events use
    // window units too.
    SDL_GetWindowSize(window_, &w, &h);
    size = {static_cast<float>(w), static_cast<float>(h)};
  }
  events_.set_viewport(Viewport::fit(engine_->canvas_size(), size));
}

void App::poll_events(Engine& engine) {
  if (!(sdl_systems_ & SDL_INIT_EVENTS)) return;
  update_viewport();
  SDL_Event e;
  pending_.clear();
  while (SDL_PollEvent(&e)) {
    if (!events_.translate(e, pending_)) engine.quit(0);
    if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) update_viewport();
      // Uncovered, restored or resized: what the window shows must be drawn again.
      engine.request_redraw();
    }
  }
  for (auto& r : pending_) engine.input().push(std::move(r));
}

void App::render(Engine& engine) {
  if (!renderer_ && !offscreen_) return;
  drew_ = false;
  const bool shot_pending = !options_.screenshot_path.empty() && frames_drawn_ < options_.screenshot_frame;
  if (offscreen_) {
    offscreen_->render(engine);
  } else {
    // Nothing on screen changed: the window keeps the frame it shows.
    const std::uint64_t digest = renderer_->digest(engine);
    const bool redraw = engine.take_redraw_request();
    if (!redraw && !shot_pending && frames_drawn_ > 0 && digest == drawn_digest_) return;
    drawn_digest_ = digest;
    // The software renderer draws into the window's surface, which a resize replaces.
    if (software_window_) renderer_->set_direct_target(SDL_GetWindowSurface(window_));
    renderer_->draw(engine);
    SDL_RenderPresent(sdl_renderer_);
  }
  drew_ = true;
  ++frames_drawn_;
  if (!options_.screenshot_path.empty() && frames_drawn_ == options_.screenshot_frame) {
    const std::string why = save_screenshot(options_.screenshot_path);
    if (why.empty()) Console::log("Screenshot written to " + options_.screenshot_path);
    else Console::error("Screenshot failed: " + why);
    if (options_.quit_after_screenshot) engine.quit(why.empty() ? 0 : 1);
  }
}

std::string App::save_screenshot(const std::string& path) const {
  if (offscreen_) return offscreen_->save_png(path);
  // A presented window's back buffer may be gone: draw the frame again before reading it.
  if (renderer_) renderer_->draw(*engine_);
  auto frame = read_frame();
  if (!frame) return std::string("Could not read the frame: ") + SDL_GetError();
  return image::save_png(*frame, path);
}

int App::run() {
  if (!ok()) {
    Console::error(error_);
    return 1;
  }
  while (!engine_->quit_requested()) {
    limiter_.set_rate(engine_->target_frame_rate() > 0 ? engine_->target_frame_rate() : options_.frame_rate);
    engine_->run_frame();
    if (engine_->quit_requested()) break;
    const double now = engine_->clock().now();
    double wait = limiter_.wait_after_frame(now);
    // A window that showed nothing new and has nothing moving sleeps until an event, or until
    // the time something asked to be woken for (a timed task, a countdown's next second).
    if (window_ && !drew_ && !engine_->animating()) wait = std::numeric_limits<double>::infinity();
    // A frame asked for at a time (a card's display time) comes then, not at the next tick.
    const double wake = engine_->next_wake();
    if (wake - now < wait) wait = std::max(0.0, wake - now);
    if (wait > 0) sleeper_(wait);
  }
  return engine_->exit_code();
}

}  // namespace engine::sdl
