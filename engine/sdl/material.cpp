/*
 * Passes each RGBA pixel through two integer steps, a pull towards its grey value and then a blend
 * towards the tint, with the weights worked out once before the loop. A pixel's colours are read
 * before its output is written, so `in` and `out` may be the same buffer.
 */
#include "engine/sdl/material.hpp"

#include <algorithm>
#include <cmath>

namespace engine::sdl {

void apply_material(const std::uint8_t* in, std::size_t pixel_count, const Material& m, std::uint8_t* out) {
  // Fixed point (x256) keeps a 512 x 512 card under a millisecond.
  const int sat = static_cast<int>(std::lround(std::clamp(m.saturation, 0.0f, 1.0f) * 256));
  const int pow = static_cast<int>(std::lround(std::clamp(m.power, 0.0f, 1.0f) * std::clamp(m.tint.a, 0.0f, 1.0f) * 256));
  // The tint is multiplied by its weight in advance. Power 0.5 at alpha 1 gives pow = 128, so full
  // red adds 255 * 128 = 32640, and a black pixel ends at 32640 >> 8 = 127.
  const int tr = static_cast<int>(std::lround(std::clamp(m.tint.r, 0.0f, 1.0f) * 255)) * pow;
  const int tg = static_cast<int>(std::lround(std::clamp(m.tint.g, 0.0f, 1.0f) * 255)) * pow;
  const int tb = static_cast<int>(std::lround(std::clamp(m.tint.b, 0.0f, 1.0f) * 255)) * pow;
  const int keep = 256 - pow;
  for (std::size_t i = 0; i < pixel_count; ++i) {
    const std::uint8_t* p = in + i * 4;
    std::uint8_t* q = out + i * 4;
    const int r = p[0], g = p[1], b = p[2];
    // Rec. 601 luma, as greyscale shaders use.
    const int grey = (r * 77 + g * 150 + b * 29) >> 8;
    // sat = 256 gives the channel back unchanged and 0 leaves plain grey. The luma weights add up
    // to 256, so white stays 255.
    const int sr = grey + (((r - grey) * sat) >> 8);
    const int sg = grey + (((g - grey) * sat) >> 8);
    const int sb = grey + (((b - grey) * sat) >> 8);
    q[0] = static_cast<std::uint8_t>(std::clamp((sr * keep + tr) >> 8, 0, 255));
    q[1] = static_cast<std::uint8_t>(std::clamp((sg * keep + tg) >> 8, 0, 255));
    q[2] = static_cast<std::uint8_t>(std::clamp((sb * keep + tb) >> 8, 0, 255));
    q[3] = p[3];
  }
}

}  // namespace engine::sdl
