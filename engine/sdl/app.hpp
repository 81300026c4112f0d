#pragma once
// The windowed run loop: SDL set-up, a portrait window (or an off-screen surface when there is no
// display or none is wanted), the engine with its clock, input from SDL events, sound when a
// device is there, and the frame limiter at the engine's target rate. In a window a frame is
// drawn and presented only when what it shows changed; while nothing moves the loop sleeps until
// an event, a queued action, a wake request or a timed task. A component whose picture changes
// at a time of its own (a countdown's next second) asks to be woken then (Engine::wake_at).
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/audio_device.hpp"
#include "engine/engine.hpp"
#include "engine/sdl/frame_limiter.hpp"
#include "engine/sdl/input_map.hpp"
#include "engine/sdl/offscreen.hpp"
#include "engine/sdl/renderer.hpp"

namespace engine::sdl {

struct AppOptions {
  int width = 540;
  int height = 960;
  std::string title = "Varnelo";
  bool offscreen = false;  // draw into a surface instead of a window
  bool vsync = true;
  bool audio = true;       // false: the silent device, whatever the machine has
  int frame_rate = 60;     // used when the engine asks for none
  // When set, the frame numbered screenshot_frame (from 1) is written there as a PNG.
  std::string screenshot_path;
  int screenshot_frame = 1;
  bool quit_after_screenshot = false;
};

class App final : public Backend {
 public:
  explicit App(AppOptions options = {}, std::unique_ptr<Clock> clock = std::make_unique<SteadyClock>());
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // False when neither a window nor a surface could be made.
  bool ok() const { return sdl_renderer_ != nullptr; }
  const std::string& error() const { return error_; }
  bool windowed() const { return window_ != nullptr; }

  Engine& engine() { return *engine_; }
  Renderer& renderer() { return *renderer_; }
  AudioDevice& audio() { return *audio_; }
  FrameLimiter& limiter() { return limiter_; }

  // Runs frames until the engine quits or the window closes; returns the exit code.
  int run();
  // One frame without waiting.
  void step() { engine_->run_frame(); }
  // How the loop waits between frames (seconds, infinity: until an event); until then or the
  // next event unless replaced.
  void set_sleeper(std::function<void(double)> sleeper) { sleeper_ = std::move(sleeper); }

  // Frames drawn (and, in a window, presented) so far.
  int frames_drawn() const { return frames_drawn_; }

  // The last drawn frame.
  TexturePtr read_frame() const { return read_pixels(sdl_renderer_); }
  std::string save_screenshot(const std::string& path) const;

  void poll_events(Engine& engine) override;
  void render(Engine& engine) override;

 private:
  void update_viewport();

  AppOptions options_;
  std::string error_;
  Uint32 sdl_systems_ = 0;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<OffscreenTarget> offscreen_;
  SDL_Renderer* sdl_renderer_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  std::shared_ptr<AudioDevice> audio_;
  std::unique_ptr<Engine> engine_;
  EventTranslator events_;
  FrameLimiter limiter_;
  std::function<void(double)> sleeper_;
  std::vector<RawInput> pending_;
  int frames_drawn_ = 0;
  bool drew_ = false;  // the last frame drew
  bool software_window_ = false;  // SDL's software renderer on the window's surface
  std::uint64_t drawn_digest_ = 0;
};

}  // namespace engine::sdl
