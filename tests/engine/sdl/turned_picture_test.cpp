// Turned pictures: drawn by spans into the surface, by SDL's triangles and by a rotated copy
// through the renderer, each must show the same picture; the spans give it a smooth edge.
#include <SDL.h>

#include <cmath>
#include <functional>

#include "render_fixture.hpp"

namespace test_support {
namespace {

// Four quadrants of 32 x 32 texels: red, green / blue, white (rows top to bottom).
TexturePtr quadrants() {
  std::vector<std::uint8_t> px;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const Rgba c = y < 32 ? (x < 32 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255})
                            : (x < 32 ? Rgba{0, 0, 255, 255} : Rgba{255, 255, 255, 255});
      px.insert(px.end(), c.begin(), c.end());
    }
  return Texture::from_rgba(64, 64, std::move(px));
}

enum class Way { Spans, Triangles, RotatedCopy };

// The frame as RGBA, 540 x 960, drawn the given way.
std::vector<Rgba> draw_frame(Engine& engine, Way way) {
  std::vector<Rgba> out(540 * 960);
  if (way == Way::RotatedCopy) {
    // Through the renderer alone, as in a window with an accelerated renderer.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    {
      Renderer r(sdl);
      r.draw(engine);
      SDL_RenderFlush(sdl);
    }
    SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA32, out.data(), 540 * 4);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    return out;
  }
  OffscreenTarget target(540, 960);
  target.renderer().span_pictures = way == Way::Spans;
  target.render(engine);
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 540; ++x) out[static_cast<std::size_t>(y * 540 + x)] = target.pixel(x, y);
  return out;
}

struct TurnedCase {
  const char* name;
  std::function<void(Node&)> attach;
  std::function<Rgba(Rgba)> expected;  // from the picture's own colour
};

TEST(TurnedPicture, EveryWayShowsThePictureAndSpansSmoothTheEdge) {
  const TurnedCase cases[] = {
      {"plain",
       [](Node& n) { n.add_component<Image>()->texture = quadrants(); },
       [](Rgba c) { return c; }},
      {"tinted and translucent",
       [](Node& n) {
         auto* img = n.add_component<Image>();
         img->texture = quadrants();
         img->color = Color{1, 0.5f, 1, 0.6f};
       },
       [](Rgba c) {
         auto f = [](int v, float k) { return static_cast<std::uint8_t>(std::lround(v * k * 0.6f)); };
         return Rgba{f(c[0], 1), f(c[1], 0.5f), f(c[2], 1), 255};
       }},
      {"card material's tint",
       [](Node& n) {
         auto* raw = n.add_component<RawImage>();
         raw->texture = quadrants();
         raw->material = Material{1, Color{1, 0, 0, 1}, 0.4f};
       },
       [](Rgba c) {
         auto f = [](int v, int t) { return static_cast<std::uint8_t>(std::lround(v * 0.6f + t * 0.4f)); };
         return Rgba{f(c[0], 255), f(c[1], 0), f(c[2], 0), 255};
       }},
  };
  for (const TurnedCase& c : cases) {
    for (bool mirrored : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (mirrored ? ", mirrored" : ""));
      Headless headless;
      Node* n = headless.engine().create_node("picture");
      n->place({30, -20}, {600, 400});
      n->set_rotation(25);
      if (mirrored) n->set_scale({-1, 1});
      c.attach(*n);
      const Affine to_local = (Affine::translate({30, -20}) * Affine::rotate_degrees(25) *
                               Affine::scale({mirrored ? -1.0f : 1.0f, 1}))
                                  .inverse();
      for (Way way : {Way::Spans, Way::Triangles, Way::RotatedCopy}) {
        SCOPED_TRACE(way == Way::Spans ? "spans" : way == Way::Triangles ? "triangles" : "rotated copy");
        const std::vector<Rgba> frame = draw_frame(headless.engine(), way);
        int smoothed = 0;
        for (int py = 0; py < 960; ++py)
          for (int px = 0; px < 540; ++px) {
            const Vec2 local = to_local.apply({(px + 0.5f - 270) * 2, (480 - py - 0.5f) * 2});
            const float ax = std::abs(local.x), ay = std::abs(local.y);
            const Rgba got = frame[static_cast<std::size_t>(py * 540 + px)];
            if (ax > 308 || ay > 208) {
              ASSERT_EQ(got, kBlack) << "outside at " << px << "," << py;
              continue;
            }
            // Picture x runs with local x, its rows down as local y falls.
            const Rgba own = local.y > 0 ? (local.x < 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255})
                                         : (local.x < 0 ? Rgba{0, 0, 255, 255} : kWhite);
            const Rgba want = c.expected(own);
            if (ax < 292 && ay < 192 && ax > 16 && ay > 16) {
              ASSERT_TRUE(near(got, want, 4)) << str(got) << " for " << str(want) << " at " << px << "," << py;
            } else if ((ax > 300 || ay > 200) && ax < 301 && ay < 201) {
              // The centre is just outside: a smooth edge covers the pixel in part.
              const int sum = got[0] + got[1] + got[2], full = want[0] + want[1] + want[2];
              if (sum * 20 > full && sum * 20 < full * 17) ++smoothed;
            }
          }
        if (way == Way::Spans) {
          EXPECT_GT(smoothed, 300) << "the edge is smooth";
        }
      }
    }
  }
}

}  // namespace
}  // namespace test_support
