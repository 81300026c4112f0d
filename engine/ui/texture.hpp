#pragma once
// A picture in memory: RGBA pixels, shared by whatever draws it. Backends upload it on first
// use and keep their copy keyed by the texture's id.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct Texture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4, rows top to bottom
  std::uint64_t id = next_id();

  static std::shared_ptr<Texture> from_rgba(int w, int h, std::vector<std::uint8_t> pixels) {
    auto t = std::make_shared<Texture>();
    t->width = w;
    t->height = h;
    t->rgba = std::move(pixels);
    return t;
  }
  // Pictures are decoded on worker threads too.
  static std::uint64_t next_id() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
  }
};

using TexturePtr = std::shared_ptr<const Texture>;

}  // namespace engine
