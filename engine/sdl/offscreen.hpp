#pragma once
// Drawing without a display: SDL's software renderer on a surface. Tests read pixels back; the
// screenshot option and render_to_png write PNG files.
#include <SDL_surface.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/engine.hpp"
#include "engine/sdl/renderer.hpp"

namespace engine::sdl {

class OffscreenTarget {
 public:
  OffscreenTarget(int width, int height, std::shared_ptr<FontSet> fonts = nullptr);
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  const std::string& error() const { return error_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Draws the engine's tree as it stands (no frame is run).
  void render(Engine& engine);
  // RGBA of one pixel, top-left origin; zeros outside.
  std::array<std::uint8_t, 4> pixel(int x, int y) const;
  // The whole frame as RGBA.
  TexturePtr snapshot() const;
  // Empty on success, the reason otherwise.
  std::string save_png(const std::string& path) const;

  Renderer& renderer() { return *renderer_; }
  SDL_Renderer* sdl_renderer() const { return sdl_renderer_; }

 private:
  int width_, height_;
  std::string error_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_renderer_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
};

// One off-screen frame of the engine's tree written as a PNG; empty on success.
std::string render_to_png(Engine& engine, const std::string& path, int width = 540, int height = 960);

// The renderer's current output as RGBA (works for windows and surfaces).
TexturePtr read_pixels(SDL_Renderer* renderer);

}  // namespace engine::sdl
