#pragma once
// The card material on the CPU: "_Saturation" 0 greyscale .. 1 full colour, then "_Tint" blended
// over the picture by "_Power" 0 .. 1 (times the tint's alpha). The picture's alpha is kept.
#include <cstdint>
#include <vector>

#include "engine/ui/drawables.hpp"

namespace engine::sdl {

// True when the material leaves every pixel as it is.
inline bool is_identity(const Material& m) { return m.saturation >= 1.0f && (m.power <= 0.0f || m.tint.a <= 0.0f); }

// RGBA in, RGBA out, the same size.
void apply_material(const std::uint8_t* rgba, std::size_t pixel_count, const Material& m, std::uint8_t* out);

}  // namespace engine::sdl
