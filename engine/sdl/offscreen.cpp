/*
 * Draws engine frames into a memory surface with SDL's software renderer and reads them back as
 * single pixels, textures or PNG files. Surface, SDL renderer and Renderer are built in that
 * order, each on the one before; the first failure sets error_ and leaves the rest empty, which
 * the methods check for. Reads return whatever the surface holds at that moment, so render() comes
 * first. read_pixels() does the same job for any SDL renderer, a window's included.
 */
#include "engine/sdl/offscreen.hpp"

#include <SDL.h>

#include <cstring>

#include "engine/image/decode.hpp"

namespace engine::sdl {

// Sizes below 1 are raised to 1, so a zero or negative size still gives a surface.
OffscreenTarget::OffscreenTarget(int width, int height, std::shared_ptr<FontSet> fonts)
    : width_(std::max(1, width)), height_(std::max(1, height)) {
  // ARGB8888 is the format SDL's software blitters and fills are fastest on.
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface_) {
    error_ = std::string("Could not create an off-screen surface: ") + SDL_GetError();
    return;
  }
  sdl_renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!sdl_renderer_) {
    error_ = std::string("Could not create the software renderer: ") + SDL_GetError();
    return;
  }
  renderer_ = std::make_unique<Renderer>(sdl_renderer_, std::move(fonts));
  renderer_->set_direct_target(surface_);
}

OffscreenTarget::~OffscreenTarget() {
  // Goes first, while the SDL renderer and surface it draws with still exist.
  renderer_.reset();
  if (sdl_renderer_) SDL_DestroyRenderer(sdl_renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenTarget::render(Engine& engine) {
  if (!renderer_) return;
  renderer_->draw(engine);
  // SDL may hold draw commands back in a batch. pixel() and snapshot() read the surface memory
  // directly, so the commands have to be carried out first.
  SDL_RenderFlush(sdl_renderer_);
}

std::array<std::uint8_t, 4> OffscreenTarget::pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  // Rows lie pitch bytes apart, which can be more than width * 4. The four bytes are then copied
  // out with memcpy, which needs no alignment.
  const auto* p = static_cast<const std::uint8_t*>(surface_->pixels) + static_cast<std::ptrdiff_t>(surface_->pitch) * y + x * 4;
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  std::array<std::uint8_t, 4> c;
  SDL_GetRGBA(v, surface_->format, &c[0], &c[1], &c[2], &c[3]);
  return c;
}

TexturePtr OffscreenTarget::snapshot() const {
  if (!surface_) return nullptr;
  // Four bytes per pixel in tightly packed rows: 540 x 960 takes 2,073,600 bytes. The surface's
  // own pitch applies only to the source side of the conversion.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  SDL_ConvertPixels(width_, height_, surface_->format->format, surface_->pixels, surface_->pitch,
                    SDL_PIXELFORMAT_RGBA32, rgba.data(), width_ * 4);
  return Texture::from_rgba(width_, height_, std::move(rgba));
}

std::string OffscreenTarget::save_png(const std::string& path) const {
  auto shot = snapshot();
  if (!shot) return error_.empty() ? "Nothing was drawn" : error_;
  return image::save_png(*shot, path);
}

std::string render_to_png(Engine& engine, const std::string& path, int width, int height) {
  OffscreenTarget target(width, height);
  if (!target.ok()) return target.error();
  target.render(engine);
  return target.save_png(path);
}

TexturePtr read_pixels(SDL_Renderer* renderer) {
  int w = 0, h = 0;
  // The output size is in pixels, so a high-DPI window is read in full, not at its smaller window
  // size. A missing renderer, a failed query or an empty size gives nullptr.
  if (!renderer || SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) != 0) return nullptr;
  return Texture::from_rgba(w, h, std::move(rgba));
}

}  // namespace engine::sdl
