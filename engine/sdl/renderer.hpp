#pragma once
// Draws the engine's node tree with an SDL renderer: roots in drawing order, each node's
// drawables and then its children in sibling order, opacity groups multiplied down the tree,
// masks clipping their children. Uploaded pictures, material variants and laid-out texts are
// cached and dropped once nothing has drawn them for a while.
#include <SDL_render.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/engine.hpp"
#include "engine/sdl/coverage.hpp"
#include "engine/sdl/text_layout.hpp"
#include "engine/sdl/viewport.hpp"
#include "engine/ui/drawables.hpp"

namespace engine::sdl {

class Renderer {
 public:
  // A picture's pixels kept beside its texture for drawing by spans: premultiplied ARGB.
  struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
    bool opaque = false;
  };
  using PixelsPtr = std::shared_ptr<const Pixels>;

  struct Stats {
    int nodes = 0;
    int draws = 0;
    int uploads = 0;           // pictures sent to the renderer this frame
    int material_renders = 0;  // material variants computed this frame
    int text_renders = 0;      // texts laid out and rendered this frame
    int shape_renders = 0;     // shape or clipped-picture textures made this frame
  };

  // The renderer is not owned. Fonts may be shared between renderers.
  explicit Renderer(SDL_Renderer* renderer, std::shared_ptr<FontSet> fonts = nullptr);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // For a software renderer on a surface: opaque fills are written straight into it, several
  // times faster than SDL's own fill.
  void set_direct_target(SDL_Surface* surface) { direct_ = surface; }

  // Clears the output and draws the tree fitted into it; does not present.
  void draw(Engine& engine);

  // A digest of all that the tree would draw, and of the output's size: a frame whose digest is
  // the last drawn one's would show the same picture. A walk over plain fields, a small fraction
  // of what drawing the frame costs.
  std::uint64_t digest(const Engine& engine) const;

  const Viewport& viewport() const { return viewport_; }
  FontSet& fonts() { return *fonts_; }
  const Stats& stats() const { return stats_; }
  Color clear_color = Color::black();
  // Into a surface, turned pictures and texts are sampled span by span; off, they go through
  // SDL's triangle path (kept to compare the two).
  bool span_pictures = true;

 private:
  struct CachedTexture {
    SDL_Texture* texture = nullptr;
    bool opaque = false;  // every pixel fully opaque: drawn without blending when it can be
    std::weak_ptr<const Texture> source;
    std::uint64_t used = 0;
    SDL_Rect solid{0, 0, 0, 0};  // for a shape: the block it covers completely, relative to its box
    PixelsPtr pixels;            // made when first drawn by spans
  };
  struct MaterialKey {
    std::uint64_t texture;
    std::uint8_t saturation, r, g, b, a, power;
    bool operator<(const MaterialKey& o) const {
      return std::tie(texture, saturation, r, g, b, a, power) <
             std::tie(o.texture, o.saturation, o.r, o.g, o.b, o.a, o.power);
    }
  };
  // A shape or a clipped picture as it lands on the pixel grid: the transform relative to its
  // pixel box (quantized), the shape, the box size and, for pictures, the texture's id.
  using ShapeKey = std::array<std::int64_t, 17>;
  // A shape's coverage rows relative to its pixel box, for drawing straight into a surface.
  struct CoverageSpan {
    int y, x0, x1, full0, full1;
    std::size_t cover;  // where the row's x0 is in `cover`
  };
  struct CachedCoverage {
    std::vector<CoverageSpan> rows;
    std::vector<float> cover;
    std::uint64_t used = 0;
  };
  struct CachedText {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    std::uint64_t used = 0;
    PixelsPtr pixels;  // kept when drawing into a surface
  };

  void draw_node(const Node& node, const Affine& parent_world, float parent_alpha);
  void draw_image(const Image& image, const Node& node, const Affine& full, float alpha);
  void draw_raw_image(const RawImage& image, const Node& node, const Affine& full, float alpha);
  void draw_text(const Text& text, const Node& node, const Affine& full, float alpha);

  // A rectangle of the node, textured or plain, with uv taken from `frame` (the whole picture's
  // place in local units).
  void draw_rect(SDL_Texture* texture, Rect area, Rect frame, const Affine& full, SDL_Color color,
                 bool opaque = false, const PixelsPtr& pixels = nullptr);
  // A turned picture through the renderer: a rotated copy when the transform keeps right angles.
  bool copy_turned(SDL_Texture* texture, Rect area, Rect frame, const Affine& full, SDL_Color color, SDL_BlendMode blend);
  // Whether pictures can be drawn by spans into the surface.
  bool spans_into_surface() const;
  // The picture sampled bilinearly inside the shape (its smooth edge included) straight into the
  // surface; `place` is where the whole picture lies in local units.
  // `over` is mixed into the picture by its alpha (the card's tint).
  void draw_picture_spans(const Pixels& pixels, const RoundedShape& shape, Rect place, const Affine& full,
                          SDL_Color color, SDL_Color over = {0, 0, 0, 0});
  // A rounded rectangle (any radius, any transform) with anti-aliased edges.
  void fill_shape(const RoundedShape& shape, const Affine& full, SDL_Color color);
  // A picture clipped to the node's rounded shape with a smooth edge; with preserve_aspect it
  // fills the shape and is cropped rather than letter-boxed.
  void draw_clipped_picture(const Image& image, const Node& node, const Affine& full, SDL_Color color);
  // A picture inside any shape (a clip, a sector), as a texture kept while the shape stays put.
  void draw_picture_in_shape(const TexturePtr& picture, const RoundedShape& shape, Rect place, const Affine& full,
                             SDL_Color color, std::uint64_t extra);
  ShapeKey shape_key(const RoundedShape& shape, const Affine& full, const PixelBox& box, std::uint64_t extra) const;
  PixelBox screen_box() const;
  // The root's own picture hides the whole area (so the canvas need not be cleared).
  bool covers(const Node& root, const SDL_Rect& area);
  static bool draws_something(const Node& node);
  // Some of the area lands inside the current clip.
  bool visible(const Affine& full, Rect area) const;

  // The texture and whether it is fully opaque.
  // With `pixels`, also the picture's pixels for drawing by spans.
  std::pair<SDL_Texture*, bool> upload(const TexturePtr& texture, PixelsPtr* pixels = nullptr);
  std::pair<SDL_Texture*, bool> with_material(const TexturePtr& texture, const Material& material,
                                              PixelsPtr* pixels = nullptr);
  const CachedText* text_texture(const std::string& text, const TextStyle& style);
  SDL_Texture* make_texture(int w, int h, const std::uint8_t* rgba);
  void evict();

  void fill_direct(const SDL_Rect& rect, SDL_Color color);

  SDL_Renderer* renderer_;
  SDL_Surface* direct_ = nullptr;
  std::shared_ptr<FontSet> fonts_;
  Viewport viewport_;
  Affine to_pixels_;
  std::vector<SDL_Rect> clips_;
  std::uint64_t frame_ = 0;
  Stats stats_;
  std::unordered_map<std::uint64_t, CachedTexture> textures_;
  std::map<MaterialKey, CachedTexture> materials_;
  std::unordered_map<std::string, CachedText> texts_;
  std::map<ShapeKey, CachedTexture> shapes_;
  std::map<ShapeKey, CachedCoverage> coverage_;
  CoverageRasterizer raster_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
};

}  // namespace engine::sdl
