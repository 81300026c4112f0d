#pragma once
// Shapes cut out of downloaded pictures: the renderer rounds only plain panels, so avatars and
// cards get their round shape in their own pixels, once, when they arrive.
#include <algorithm>
#include <cmath>

#include "engine/ui/texture.hpp"

namespace Varnelo::BattleRoyal {

// A copy with rounded corners; radius as a share of the shorter side (0.5 gives a circle).
inline engine::TexturePtr RoundedCopy(const engine::TexturePtr& source, float radiusShare) {
  if (!source || source->width <= 0 || source->height <= 0 ||
      source->rgba.size() < static_cast<std::size_t>(source->width) * static_cast<std::size_t>(source->height) * 4)
    return source;
  auto out = engine::Texture::from_rgba(source->width, source->height, source->rgba);
  const float w = static_cast<float>(source->width), h = static_cast<float>(source->height);
  const float r = std::min(w, h) * std::clamp(radiusShare, 0.f, 0.5f);
  for (int y = 0; y < source->height; ++y) {
    for (int x = 0; x < source->width; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float cx = std::clamp(px, r, w - r), cy = std::clamp(py, r, h - r);
      const float d = std::hypot(px - cx, py - cy);
      // One pixel of soft edge keeps the outline smooth.
      const float keep = std::clamp(r - d + 0.5f, 0.f, 1.f);
      if (keep >= 1.f) continue;
      auto& a = out->rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(source->width) + static_cast<std::size_t>(x)) * 4 + 3];
      a = static_cast<std::uint8_t>(static_cast<float>(a) * keep);
    }
  }
  return out;
}

}  // namespace Varnelo::BattleRoyal
