/*
 * Draws the engine's node tree through SDL, walking it depth first from the sorted-out viewport
 * transform down to single rectangles, shapes, pictures and texts. A draw call sets the frame
 * number, the canvas-to-pixel transform and the clip stack first; the drawing methods rely on all
 * three, and eviction runs last. Turned or rounded content takes one of two ways: when a target
 * surface is set, pixels are written into its memory after SDL's queue is flushed, otherwise
 * cached textures are handed to SDL. The caches are stamped with the frame that used them, which
 * is what eviction goes by. The digest walks the same tree without drawing and sums up what the
 * picture depends on.
 */
#include "engine/sdl/renderer.hpp"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/console.hpp"
#include "engine/sdl/material.hpp"
#include "engine/widgets/text_metrics.hpp"

namespace engine::sdl {

namespace {

constexpr std::uint64_t kKeepFrames = 90;  // unused this long, a cached texture goes
constexpr float kPi = 3.14159265358979323846f;

// Clamps first and then rounds to the nearest step, so 0.5 gives 127.5 and becomes 128, and values
// outside 0..1 cannot wrap around.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f)); }

// Only the alpha takes the inherited opacity; the colour channels stay straight, which is what
// SDL's blend mode expects.
SDL_Color to_sdl(Color c, float alpha) { return {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a * alpha)}; }

// A zero scale fails the strict comparisons too, and so does a quarter or half turn, so these go
// the way of turned content.
bool axis_aligned(const Affine& m) {
  // Unrotated and unflipped on screen (y is already flipped by the canvas transform).
  return std::abs(m.b) < 1e-4f && std::abs(m.c) < 1e-4f && m.a > 0 && m.d < 0;
}

// Without an overlap the result is an all-zero rectangle, so callers need only test the width and
// height.
SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect r;
  if (!SDL_IntersectRect(&a, &b, &r)) return {0, 0, 0, 0};
  return r;
}

// From the first renderer on, a text field's caret, an icon beside a text and a row of texts are
// placed by the widths the glyphs are drawn with rather than the rough measure. The fonts are the
// default faces at the design size; they stay for the rest of the process.
void use_drawn_line_widths() {
  // A static initialised by a lambda runs its body once, however many renderers are made. The font
  // set is static as well because the installed callback goes on using it after this function has
  // returned.
  static const bool installed = [] {
    static FontSet fonts;
    TextMetrics::set_line_width([](std::string_view utf8, const TextMetrics::LineFont& font) {
      if (utf8.empty()) return 0.0f;
      TextStyle style;
      // Measuring needs a size of at least one pixel, so a tiny font is measured at 1 instead of
      // 0.
      style.pixel_size = std::max(1, static_cast<int>(std::lround(font.font_size)));
      style.bold = font.bold;
      style.weight = font.weight;
      style.face = std::string(font.face);
      style.uppercase = font.uppercase;
      style.wrap = false;
      return static_cast<float>(layout_text(fonts, utf8, style).width);
    });
    return true;
  }();
  (void)installed;
}

}  // namespace

// Without a font set from the caller the renderer makes its own, so fonts_ is set in either case.
Renderer::Renderer(SDL_Renderer* renderer, std::shared_ptr<FontSet> fonts)
    : renderer_(renderer), fonts_(fonts ? std::move(fonts) : std::make_shared<FontSet>()) {
  use_drawn_line_widths();
}

// The cached textures belong to the SDL renderer passed in, which is not destroyed here. It has to
// outlive this object, since destroying an SDL renderer frees its textures as well.
Renderer::~Renderer() {
  for (auto& [id, t] : textures_) SDL_DestroyTexture(t.texture);
  for (auto& [key, t] : materials_) SDL_DestroyTexture(t.texture);
  for (auto& [key, t] : texts_) SDL_DestroyTexture(t.texture);
  for (auto& [key, t] : shapes_) SDL_DestroyTexture(t.texture);
}

// Runs one frame. The frame number goes up before anything is drawn so that cache entries touched
// from here on carry the new stamp, and evict compares against that same number at the end.
void Renderer::draw(Engine& engine) {
  ++frame_;
  stats_ = {};
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  viewport_ = Viewport::fit(engine.canvas_size(), {static_cast<float>(w), static_cast<float>(h)});
  // covers, visible and the drawing calls below all build on this transform, so it is worked out
  // before the first node is looked at.
  to_pixels_ = viewport_.canvas_to_pixels();

  SDL_RenderSetClipRect(renderer_, nullptr);
  const SDL_Rect content = viewport_.content();
  const auto roots = engine.root_nodes();
  const bool letter_boxed = content.x > 0 || content.y > 0 || content.w < w || content.h < h;
  // Each full-screen pass costs the software renderer most of a millisecond: the letter-box
  // is cleared only when there is one, the canvas only when no opaque background covers it.
  if (letter_boxed) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  // Roots that draw nothing (the scene's logic) come first; the first that draws may hide all.
  bool hidden = false;
  // The search ends at the first root that draws something, whether it covers the canvas or not: a
  // covering root further back would leave what was drawn beneath it over stale pixels.
  for (Node* root : roots) {
    if (covers(*root, content)) {
      hidden = true;
      break;
    }
    if (draws_something(*root)) break;
  }
  if (!hidden) {
    const SDL_Color bg = to_sdl(clear_color, 1);
    // With a surface to write into, the background is filled in its memory; the alpha is forced to
    // 255 either way, so the canvas starts opaque whatever the clear colour's alpha.
    if (direct_) {
      fill_direct(content, {bg.r, bg.g, bg.b, 255});
    } else {
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
      SDL_RenderFillRect(renderer_, &content);
    }
  }
  // The canvas is the bottom of the clip stack and is never popped, so clips_.back() is valid
  // throughout the walk and nothing drawn through it spills into the letter-box.
  clips_.assign(1, content);
  SDL_RenderSetClipRect(renderer_, &content);

  for (Node* root : roots) draw_node(*root, Affine{}, 1.0f);

  SDL_RenderSetClipRect(renderer_, nullptr);
  evict();
}

namespace {

// A running hash over bytes: each byte is mixed in by an exclusive or and a multiplication, so the
// order of the values matters as well as the values.
struct Digest {
  std::uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  // Hashes the object's own memory, so it suits plain values only. Strings and texture pointers
  // have overloads below, because their bytes would describe an address rather than the content.
  template <class T>
  void add(const T& v) {
    bytes(&v, sizeof v);
  }
  void add(const Color& c) { bytes(&c, sizeof c); }
  void add(const std::string& text) {
    // The length goes in ahead of the characters; otherwise "ab" followed by "c" would hash like
    // "a" followed by "bc".
    add(text.size());
    bytes(text.data(), text.size());
  }
  // A texture counts by its id alone and a missing one as 0, which keeps the digest cheap; pixels
  // altered in place under the same id leave it as it was.
  void add(const TexturePtr& t) { add(t ? t->id : 0); }
};

// Adds a node, its components and then its children. The traversal follows draw_node's order, so
// swapping two siblings that look different changes the result just as it changes the picture.
void digest_node(const Node& node, Digest& d) {
  const bool shown = node.active_in_hierarchy() && !node.is_destroyed();
  d.add(shown);
  // A hidden node adds one false and nothing of its content, so changes beneath it do not alter
  // the digest until it is shown.
  if (!shown) return;
  const Affine m = node.local_to_parent();
  const Rect r = node.rect();
  d.add(m);
  d.add(r);
  // No opacity group is marked by -1, which tells it apart from a group whose opacity is 1 or 0.
  d.add(node.has_opacity_group() ? node.group_opacity() : -1.0f);
  d.add(node.clips_children());
  for (const auto& c : node.components()) {
    if (c->is_destroyed() || !c->is_active_and_enabled()) continue;
    if (auto* img = dynamic_cast<const Image*>(c.get())) {
      // The letter marks which kind of component follows, so that the fields of one kind are not
      // mistaken for those of another.
      d.add('i');
      d.add(img->texture);
      d.add(img->color);
      d.add(img->fill_method);
      d.add(img->fill_amount);
      d.add(img->fill_origin);
      d.add(img->fill_clockwise);
      d.add(img->preserve_aspect);
      d.add(img->corner_radius);
      d.add(img->ring_width);
    } else if (auto* raw = dynamic_cast<const RawImage*>(c.get())) {
      d.add('r');
      d.add(raw->texture);
      d.add(raw->color);
      d.add(raw->material);
    } else if (auto* text = dynamic_cast<const Text*>(c.get())) {
      d.add('t');
      d.add(text->text);
      d.add(text->font_size);
      d.add(text->color);
      d.add(text->align);
      d.add(text->valign);
      d.add(text->wrap);
      d.add(text->uppercase);
      d.add(text->bold);
      d.add(text->weight);
      d.add(text->face);
    } else if (auto* mask = dynamic_cast<const Mask*>(c.get())) {
      d.add('m');
      d.add(mask->show_graphic);
    }
  }
  // The child count separates the levels of the tree: a node's child and its next sibling would
  // otherwise add the same bytes in the same order.
  d.add(node.child_count());
  for (std::size_t i = 0; i < node.child_count(); ++i) digest_node(*node.child(i), d);
}

}  // namespace

// Sums up the output size, canvas size, clear colour and tree into one number that can be compared
// between frames. Nothing is drawn or cached, so it can be taken before deciding whether to call
// draw.
std::uint64_t Renderer::digest(const Engine& engine) const {
  Digest d;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  d.add(w);
  d.add(h);
  d.add(engine.canvas_size());
  d.add(clear_color);
  for (const Node* root : engine.root_nodes()) {
    d.add(root->sort_order());
    digest_node(*root, d);
  }
  return d.h;
}

// Tells whether a root's own image hides the area, so that draw can leave out the background fill.
// Children are not looked at, and a doubtful case answers false, which costs one fill and no wrong
// pixels.
bool Renderer::covers(const Node& root, const SDL_Rect& area) {
  if (!root.active_in_hierarchy() || root.is_destroyed()) return false;
  if (root.has_opacity_group() && root.group_opacity() < 1) return false;
  const Affine full = to_pixels_ * root.local_to_parent();
  if (!axis_aligned(full)) return false;
  for (const auto& c : root.components()) {
    if (c->is_destroyed() || !c->is_active_and_enabled()) continue;
    if (dynamic_cast<const Mask*>(c.get())) return false;
    auto* img = dynamic_cast<const Image*>(c.get());
    if (!img) continue;
    if (img->color.a < 1 || img->corner_radius > 0 || img->preserve_aspect ||
        (img->fill_method != FillMethod::None && img->fill_amount < 1))
      return false;
    // The upload is asked for here to learn whether the picture has transparent pixels. The work
    // is not lost: the texture stays cached for the drawing that follows.
    if (img->texture && !upload(img->texture).second) return false;
    const Rect r = root.rect();
    // With y flipped on screen, the local maximum y is the upper edge, hence the top left is made
    // of min.x and max.y.
    const Vec2 top_left = full.apply({r.min.x, r.max().y}), bottom_right = full.apply({r.max().x, r.min.y});
    // The edges are compared unrounded, so a background that stops 0.3 pixels short of the canvas
    // does not count as covering.
    return top_left.x <= static_cast<float>(area.x) && top_left.y <= static_cast<float>(area.y) &&
           bottom_right.x >= static_cast<float>(area.x + area.w) && bottom_right.y >= static_cast<float>(area.y + area.h);
  }
  return false;
}

// Looks for a drawable component in the whole subtree without asking whether it is transparent or
// off screen. Such a node ends draw's search for a covering root as well, and the background is
// then filled.
bool Renderer::draws_something(const Node& node) {
  if (!node.active_in_hierarchy() || node.is_destroyed()) return false;
  for (const auto& c : node.components()) {
    if (c->is_destroyed() || !c->is_active_and_enabled()) continue;
    if (dynamic_cast<const Image*>(c.get()) || dynamic_cast<const RawImage*>(c.get()) ||
        dynamic_cast<const Text*>(c.get()))
      return true;
  }
  for (std::size_t i = 0; i < node.child_count(); ++i)
    if (draws_something(*node.child(i))) return true;
  return false;
}

// Tests the bounding box of the four transformed corners against the current clip. For a turned
// area the box is larger than the area, so the answer may be true for something just outside, but
// an area that reaches into the clip is not rejected.
bool Renderer::visible(const Affine& full, Rect area) const {
  const Vec2 c[4] = {full.apply(area.min), full.apply({area.max().x, area.min.y}), full.apply(area.max()),
                     full.apply({area.min.x, area.max().y})};
  float x0 = c[0].x, x1 = x0, y0 = c[0].y, y1 = y0;
  for (const Vec2& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  const SDL_Rect& clip = clips_.back();
  // The comparisons are strict, so an area that only touches the clip's edge is skipped.
  return x1 > static_cast<float>(clip.x) && x0 < static_cast<float>(clip.x + clip.w) &&
         y1 > static_cast<float>(clip.y) && y0 < static_cast<float>(clip.y + clip.h);
}

// Draws a node's components in their order and then its children on top. The transform and opacity
// are handed down as arguments; the clip is shared state in clips_ and in SDL, and has to be put
// back before returning.
void Renderer::draw_node(const Node& node, const Affine& parent_world, float parent_alpha) {
  if (!node.active_in_hierarchy() || node.is_destroyed()) return;
  // Opacities multiply on the way down: a group at 0.5 inside another at 0.5 draws its content at
  // 0.25.
  const float alpha = parent_alpha * (node.has_opacity_group() ? clamp01(node.group_opacity()) : 1.0f);
  // A fully transparent group hides all it holds.
  if (alpha <= 0.0f) return;
  ++stats_.nodes;
  const Affine world = parent_world * node.local_to_parent();
  const Affine full = to_pixels_ * world;

  // The mask is looked up in a pass of its own because it may stand after the image in the
  // component list, yet decides whether that image is drawn.
  const Mask* mask = nullptr;
  for (const auto& c : node.components()) {
    if (c->is_destroyed() || !c->is_active_and_enabled()) continue;
    if (auto* m = dynamic_cast<const Mask*>(c.get())) mask = m;
  }
  for (const auto& c : node.components()) {
    if (c->is_destroyed() || !c->is_active_and_enabled()) continue;
    if (auto* img = dynamic_cast<const Image*>(c.get())) {
      // A mask with its graphic off hides the images of its own node only; texts on the node and
      // the children are still drawn.
      if (!mask || mask->show_graphic) draw_image(*img, node, full, alpha);
    } else if (auto* raw = dynamic_cast<const RawImage*>(c.get())) {
      if (!mask || mask->show_graphic) draw_raw_image(*raw, node, full, alpha);
    } else if (auto* text = dynamic_cast<const Text*>(c.get())) {
      draw_text(*text, node, full, alpha);
    }
  }
  if (node.child_count() == 0) return;

  const bool clips = node.clips_children();
  // The clip is narrowed after the node's own components are drawn, so it applies to the children
  // and not to the node itself.
  if (clips) {
    // Clip to the mask's bounds on screen (exact for unrotated masks).
    const Rect r = node.rect();
    const Vec2 corners[4] = {full.apply(r.min), full.apply({r.max().x, r.min.y}), full.apply(r.max()),
                             full.apply({r.min.x, r.max().y})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec2& p : corners) {
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
    // Both edges are rounded and the size is their difference. Edges at 10.4 and 20.6 give 10 and
    // 21, a width of 11, and the same edge in draw_rect rounds to the same pixel.
    const SDL_Rect bounds{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                          static_cast<int>(std::lround(x1) - std::lround(x0)),
                          static_cast<int>(std::lround(y1) - std::lround(y0))};
    const SDL_Rect clip = intersect(clips_.back(), bounds);
    // With nothing left to show the children are skipped, and the return comes before the push so
    // that the stack stays balanced.
    if (clip.w <= 0 || clip.h <= 0) return;
    clips_.push_back(clip);
    SDL_RenderSetClipRect(renderer_, &clips_.back());
  }
  for (std::size_t i = 0; i < node.child_count(); ++i) draw_node(*node.child(i), world, alpha);
  if (clips) {
    // The pop comes first, so that back() is again the parent's clip when SDL is told.
    clips_.pop_back();
    SDL_RenderSetClipRect(renderer_, &clips_.back());
  }
}

// Sorts an image into one of the drawing paths: a sector, a picture cut to a rounded shape or
// ring, a plain colour shape, or a rectangle. The cheap rejections come before the upload, so an
// image out of sight causes none.
void Renderer::draw_image(const Image& image, const Node& node, const Affine& full, float alpha) {
  Rect r = node.rect();
  if (r.size.x <= 0 || r.size.y <= 0 || image.color.a * alpha <= 0 || !visible(full, r)) return;
  SDL_Texture* tex = nullptr;
  bool opaque = false;
  if (image.texture) {
    std::tie(tex, opaque) = upload(image.texture);
    if (!tex) return;
    if (image.preserve_aspect && image.texture->width > 0 && image.texture->height > 0) {
      const float aspect = static_cast<float>(image.texture->width) / static_cast<float>(image.texture->height);
      // Shrinks the frame to the picture's proportions. A square picture in a frame of 200 by 100
      // has aspect 1 against 2, so the width becomes 100 and the result sits in the middle.
      Vec2 fitted = r.size;
      if (r.size.x / r.size.y > aspect) fitted.x = r.size.y * aspect;
      else fitted.y = r.size.x / aspect;
      r = {r.center() - fitted * 0.5f, fitted};
    }
  }
  const SDL_Color color = to_sdl(image.color, alpha);
  const float amount = clamp01(image.fill_amount);
  if (image.fill_method != FillMethod::None && amount <= 0) return;

  // `area` is the part that gets drawn and `r` stays the whole frame, which is what the texture is
  // laid over; a partly filled picture is therefore cropped and not squeezed.
  Rect area = r;
  if (image.fill_method == FillMethod::Horizontal && amount < 1) {
    // At an amount of 0.25 a frame 200 wide leaves an area 50 wide, at the left for origin 0 and
    // moved to the right edge for origin 1.
    area.size.x = r.size.x * amount;
    if (image.fill_origin == 1) area.min.x = r.max().x - area.size.x;
  } else if (image.fill_method == FillMethod::Vertical && amount < 1) {
    area.size.y = r.size.y * amount;
    // Local y runs up, so origin 1 fills from the top and the untouched minimum fills from the
    // bottom.
    if (image.fill_origin == 1) area.min.y = r.max().y - area.size.y;
  } else if (image.fill_method == FillMethod::Radial360 && amount < 1) {
    // A sector of the shape about its centre. Origin 0 bottom, 1 right, 2 top, 3 left;
    // clockwise runs with decreasing angle (y up).
    static constexpr float kStart[4] = {-kPi / 2, 0, kPi / 2, kPi};
    // An amount of 0.25 clockwise from the top starts at pi/2 and sweeps -pi/2, which ends at 0,
    // the right. The origin is clamped because it indexes the table, and the radius because a
    // shape allows at most half the shorter side.
    const RoundedShape shape{r, std::min({image.corner_radius, r.size.x * 0.5f, r.size.y * 0.5f}),
                             std::max(0.0f, image.ring_width), kStart[std::clamp(image.fill_origin, 0, 3)],
                             amount * 2 * kPi * (image.fill_clockwise ? -1.0f : 1.0f)};
    if (!tex) {
      fill_shape(shape, full, color);
    } else if (spans_into_surface()) {
      PixelsPtr pixels;
      // The second upload finds the cached entry and only adds the premultiplied pixels the span
      // path reads.
      upload(image.texture, &pixels);
      if (pixels) draw_picture_spans(*pixels, shape, r, full, color);
    } else {
      draw_picture_in_shape(image.texture, shape, r, full, color, image.texture->id);
    }
    return;
  }

  // The node is passed on and not the fitted `r`, because here preserve_aspect means filling the
  // shape and the place of the picture is worked out afresh from the node's rectangle.
  if (tex && (image.corner_radius > 0 || image.ring_width > 0) && image.fill_method == FillMethod::None) {
    draw_clipped_picture(image, node, full, color);
    return;
  }
  // A ring is kept only when the whole frame is drawn; a bar cropped by its fill amount is drawn
  // solid.
  const float ring = area.size.x == r.size.x && area.size.y == r.size.y ? std::max(0.0f, image.ring_width) : 0.0f;
  if (!tex && (image.corner_radius > 0 || ring > 0 || !axis_aligned(full))) {
    // The radius is limited by the cropped area. A bar of 100 by 20 with radius 10, filled to a
    // tenth, is 10 by 20 and gets radius 5.
    const float rad = std::min({image.corner_radius, area.size.x * 0.5f, area.size.y * 0.5f});
    fill_shape({area, rad, ring}, full, color);
    return;
  }
  // The pixels are fetched just for a turned picture going into the surface; left empty, they make
  // draw_rect use the texture.
  PixelsPtr pixels;
  if (tex && !axis_aligned(full) && spans_into_surface()) upload(image.texture, &pixels);
  // A plain colour has no transparent pixels of its own, so it counts as opaque and draw_rect
  // decides by the colour's alpha alone.
  draw_rect(tex, area, r, full, color, tex ? opaque : true, pixels);
}

// Draws a picture with its material. An identity material goes straight through, an opaque picture
// gets its tint mixed in while drawing, and the rest is drawn from a cached variant with the
// material worked into the pixels.
void Renderer::draw_raw_image(const RawImage& image, const Node& node, const Affine& full, float alpha) {
  const Rect r = node.rect();
  if (r.size.x <= 0 || r.size.y <= 0 || image.color.a * alpha <= 0 || !visible(full, r)) return;
  SDL_Texture* tex = nullptr;
  bool opaque = true;
  const SDL_Color color = to_sdl(image.color, alpha);
  // A turned picture drawn by spans needs its pixels.
  PixelsPtr pixels;
  // A null pointer tells upload and with_material not to build the premultiplied copy, which would
  // cost memory for a picture that SDL draws.
  PixelsPtr* want = image.texture && !axis_aligned(full) && spans_into_surface() ? &pixels : nullptr;
  if (image.texture && !is_identity(image.material)) {
    const Material& m = image.material;
    // Saturation in steps of 1/32: an animated one makes a few cached variants, not one a frame.
    auto step = [](float v) { return std::round(clamp01(v) * 32.0f) / 32.0f; };
    // The plain picture is uploaded first because its opacity decides which of the two ways below
    // is open.
    std::tie(tex, opaque) = upload(image.texture, want);
    if (!tex) return;
    // A translucent picture cannot take this way: a quad on top would also colour the places where
    // the picture lets the background through.
    if (opaque && color.a == 255) {
      // Over an opaque picture the tint is a quad drawn on top: picture * (1 - power) + tint *
      // power is what blending at the power's alpha gives, with no pixels computed.
      if (m.saturation < 1)
        std::tie(tex, opaque) = with_material(image.texture, Material{step(m.saturation), {}, 0}, want);
      if (!tex) return;
      // A power of 0.5 with a tint alpha of 0.8 gives 0.4, so the tint is drawn with an alpha of
      // 102 out of 255.
      const float strength = clamp01(m.power) * clamp01(m.tint.a);
      // The image's colour multiplies the picture when it is copied, so the tint has to be
      // multiplied by it as well; otherwise the quad on top would escape the colouring.
      const Color tint{m.tint.r * image.color.r, m.tint.g * image.color.g, m.tint.b * image.color.b, strength};
      if (pixels) {
        // Turned, the tint is mixed in as the picture is sampled: one pass, one edge.
        draw_picture_spans(*pixels, {r, 0}, r, full, color, strength > 0 ? to_sdl(tint, 1) : SDL_Color{0, 0, 0, 0});
        return;
      }
      // The picture goes first and the tint is blended over it, both with the same rectangle, so
      // their rounded edges agree.
      draw_rect(tex, r, r, full, color, opaque);
      if (strength > 0) draw_rect(nullptr, r, r, full, to_sdl(tint, 1), false);
      return;
    }
    // The power is stepped like the saturation, so a fading tint ends up sharing cached variants
    // too.
    std::tie(tex, opaque) = with_material(image.texture, Material{step(m.saturation), m.tint, step(m.power)}, want);
    if (!tex) return;
  } else if (image.texture) {
    std::tie(tex, opaque) = upload(image.texture, want);
    if (!tex) return;
  }
  draw_rect(tex, r, r, full, color, opaque, pixels);
}

// Lays out and renders the text at screen size, cached by its content and style, then places the
// block inside the node's rectangle by its alignment.
void Renderer::draw_text(const Text& text, const Node& node, const Affine& full, float alpha) {
  if (text.text.empty() || text.color.a * alpha <= 0) return;
  const Rect r = node.rect();
  // Rendered at the size it appears on screen, so it stays sharp at any scale.
  const float sx = std::hypot(full.a, full.b), sy = std::hypot(full.c, full.d);
  if (sx <= 0 || sy <= 0) return;
  TextStyle style;
  // The size follows the vertical scale: a font size of 24 at a scale of 1.5 is rendered at 36
  // pixels. A text that rounds to less than one pixel is left out.
  style.pixel_size = static_cast<int>(std::lround(text.font_size * sy));
  if (style.pixel_size < 1) return;
  style.bold = text.bold;
  style.weight = text.weight;
  style.face = text.face;
  style.uppercase = text.uppercase;
  style.wrap = text.wrap;
  // The wrapping width is in pixels and rounded down, so lines do not run past the rectangle;
  // without wrapping the field is 0.
  style.max_width = text.wrap ? std::max(1, static_cast<int>(std::floor(r.size.x * sx))) : 0;
  style.align = text.align;
  const CachedText* t = text_texture(text.text, style);
  if (!t) return;
  // The texture's size is taken back to local units, since draw_rect applies the scale again: a
  // block 72 pixels wide at a scale of 1.5 counts as 48 units.
  const float lw = static_cast<float>(t->width) / sx, lh = static_cast<float>(t->height) / sy;
  // Left and bottom are the defaults; the branches below move the block for the other alignments,
  // with the top at the largest y.
  Vec2 min{r.min.x, r.min.y};
  if (text.align == HAlign::Center) min.x = r.center().x - lw * 0.5f;
  else if (text.align == HAlign::Right) min.x = r.max().x - lw;
  if (text.valign == VAlign::Top) min.y = r.max().y - lh;
  else if (text.valign == VAlign::Middle) min.y = r.center().y - lh * 0.5f;
  const Rect area{min, {lw, lh}};
  // The block's own area is tested and not the node's rectangle, because a text may be larger than
  // its node and reach into view from outside.
  if (!visible(full, area)) return;
  draw_rect(t->texture, area, area, full, to_sdl(text.color, alpha), false, t->pixels);
}

// Draws the part `area` of something laid out over `frame`, in one colour or from a texture.
// Upright content goes to whole pixels; turned content goes to a shape, to spans, to a rotated
// copy or, as the last resort, to two triangles.
void Renderer::draw_rect(SDL_Texture* texture, Rect area, Rect frame, const Affine& full, SDL_Color color,
                         bool opaque, const PixelsPtr& pixels) {
  // Blending costs the software renderer most of a frame; opaque work goes without it.
  const SDL_BlendMode blend = opaque && color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  if (area.size.x <= 0 || area.size.y <= 0) return;
  ++stats_.draws;
  if (axis_aligned(full)) {
    const Vec2 p0 = full.apply({area.min.x, area.max().y});  // top left on screen
    const Vec2 p1 = full.apply({area.max().x, area.min.y});
    // Whole pixels: edges that meet leave no seam, and a picture shown at its own size is
    // copied rather than stretched (a stretched blend is several times slower).
    const int x0 = static_cast<int>(std::lround(p0.x)), y0 = static_cast<int>(std::lround(p0.y));
    SDL_Rect dst{x0, y0, static_cast<int>(std::lround(p1.x)) - x0, static_cast<int>(std::lround(p1.y)) - y0};
    if (dst.w <= 0 || dst.h <= 0) return;
    // A dst whose rounded edges coincide was dropped above, so a very thin rectangle may vanish
    // between two pixel positions.
    if (!texture) {
      if (direct_ && blend == SDL_BLENDMODE_NONE) {
        // The direct fill writes memory and knows nothing of SDL's clip rectangle, so the clip is
        // applied here by hand.
        fill_direct(intersect(dst, clips_.back()), color);
        return;
      }
      SDL_SetRenderDrawBlendMode(renderer_, blend);
      SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
      SDL_RenderFillRect(renderer_, &dst);
      return;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    // The area's place in the frame as 0..1. The right quarter of a frame runs from 0.75 to 1,
    // which on a texture 64 wide is a source starting at 48 with a width of 16.
    const float u0 = (area.min.x - frame.min.x) / frame.size.x, u1 = (area.max().x - frame.min.x) / frame.size.x;
    // Texture rows run down while local y runs up, hence the 1 minus and the maximum y for the
    // upper row.
    const float v0 = 1 - (area.max().y - frame.min.y) / frame.size.y, v1 = 1 - (area.min.y - frame.min.y) / frame.size.y;
    const SDL_Rect src{static_cast<int>(std::lround(u0 * static_cast<float>(tw))),
                       static_cast<int>(std::lround(v0 * static_cast<float>(th))),
                       std::max(1, static_cast<int>(std::lround((u1 - u0) * static_cast<float>(tw)))),
                       std::max(1, static_cast<int>(std::lround((v1 - v0) * static_cast<float>(th))))};
    // Rounding may leave the two sizes one pixel apart. Taking over the source's size then turns a
    // stretch into a plain copy, at the price of one pixel in width or height.
    if (std::abs(dst.w - src.w) <= 1 && std::abs(dst.h - src.h) <= 1) {
      dst.w = src.w;
      dst.h = src.h;
    }
    // The mods and the blend mode stay on the texture, and a cached one may be shared by nodes of
    // different colours, so they are set anew before a copy.
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    SDL_SetTextureBlendMode(texture, blend);
    SDL_RenderCopy(renderer_, texture, &src, &dst);
    return;
  }
  if (!texture) {
    // A turned rectangle is a shape with radius 0, which gives it smooth edges.
    fill_shape({area, 0}, full, color);
    return;
  }
  // SDL's triangle filler is the slow way: spans into the surface, or a rotated copy.
  if (pixels && spans_into_surface()) {
    draw_picture_spans(*pixels, {area, 0}, frame, full, color);
    return;
  }
  // Tried only without a target surface. It answers false for a sheared quad or when SDL refuses,
  // and the triangles below then take over.
  if (!direct_ && copy_turned(texture, area, frame, full, color, blend)) return;
  const std::vector<Vec2> pts{area.min, {area.max().x, area.min.y}, area.max(), {area.min.x, area.max().y}};
  // A quad as a fan from its first corner.
  vertices_.clear();
  indices_.clear();
  for (const Vec2& p : pts) {
    const Vec2 s = full.apply(p);
    // u and v are the corner's place in the whole frame, so a cropped area shows the matching part
    // of the texture.
    const float u = (p.x - frame.min.x) / frame.size.x, v = 1 - (p.y - frame.min.y) / frame.size.y;
    // The colour goes into the vertices because SDL_RenderGeometry does not look at the texture's
    // colour and alpha mods.
    vertices_.push_back({{s.x, s.y}, color, {u, v}});
  }
  indices_ = {0, 1, 2, 0, 2, 3};
  if (texture) SDL_SetTextureBlendMode(texture, blend);
  else SDL_SetRenderDrawBlendMode(renderer_, blend);
  SDL_RenderGeometry(renderer_, texture, vertices_.data(), 4, indices_.data(), 6);
}

namespace {

// Source over, in place, on ARGB8888 pixels, for an opaque source; `alpha` is 0..256. Red and
// blue, then alpha and green, are blended two at a time in one word.
inline void blend_pixel(std::uint32_t& px, std::uint32_t src, std::uint32_t alpha) {
  // The two weights add up to 256, so a channel's sum is at most 255 * 256 = 65280 and stays in
  // its 16 bits without spilling into its neighbour. White at 128 over black gives 255 * 128 >> 8
  // = 127.
  const std::uint32_t keep = 256 - alpha;
  const std::uint32_t d = px;
  const std::uint32_t rb = (((d & 0x00FF00FFu) * keep + (src & 0x00FF00FFu) * alpha) >> 8) & 0x00FF00FFu;
  // Alpha and green are shifted down before the multiplication and their results already lie in
  // the upper bytes, so masking replaces a shift back.
  const std::uint32_t ag = (((d >> 8) & 0x00FF00FFu) * keep + ((src >> 8) & 0x00FF00FFu) * alpha) & 0xFF00FF00u;
  px = rb | ag;
}

// The same blending as blend_pixel for a run in one colour; the source's products do not change
// along the run and are worked out once.
inline void blend_span(std::uint32_t* px, int n, std::uint32_t src, std::uint32_t alpha) {
  const std::uint32_t keep = 256 - alpha;
  const std::uint32_t srb = (src & 0x00FF00FFu) * alpha, sag = ((src >> 8) & 0x00FF00FFu) * alpha;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t d = px[i];
    px[i] = ((((d & 0x00FF00FFu) * keep + srb) >> 8) & 0x00FF00FFu) | ((((d >> 8) & 0x00FF00FFu) * keep + sag) & 0xFF00FF00u);
  }
}

// Turns a float into a whole number of steps so that it can be compared exactly as part of a key:
// in steps of 64, both 0.5 and 0.501 become 32.
std::int64_t quantize(float v, float steps) { return static_cast<std::int64_t>(std::llround(static_cast<double>(v) * steps)); }

}  // namespace

// The current clip as half-open edges, the form the rasterizer takes.
PixelBox Renderer::screen_box() const {
  const SDL_Rect& clip = clips_.back();
  return {clip.x, clip.y, clip.x + clip.w, clip.y + clip.h};
}

// Builds the cache key from the transform, the shape and the box. Close values fall on the same
// step, so rounding noise between frames does not force a new render. The matrix has finer steps
// than the positions because its errors grow with the distance from the origin.
Renderer::ShapeKey Renderer::shape_key(const RoundedShape& shape, const Affine& full, const PixelBox& box,
                                       std::uint64_t extra) const {
  // Relative to its box, a shape that moves by whole pixels (a scroll, a slide) keeps its key.
  const Affine rel = Affine::translate({static_cast<float>(-box.x0), static_cast<float>(-box.y0)}) * full;
  // The box's size is part of the key since a shape cut off at the screen's edge has different
  // rows or pixels; `extra` separates uses that the geometry cannot tell apart.
  return {quantize(rel.a, 4096),           quantize(rel.b, 4096),           quantize(rel.c, 4096),
          quantize(rel.d, 4096),           quantize(rel.tx, 64),            quantize(rel.ty, 64),
          quantize(shape.rect.min.x, 64),  quantize(shape.rect.min.y, 64),  quantize(shape.rect.size.x, 64),
          quantize(shape.rect.size.y, 64), quantize(shape.radius, 64),      box.x1 - box.x0,
          box.y1 - box.y0,                 static_cast<std::int64_t>(extra),
          quantize(shape.ring, 64),        quantize(shape.start, 4096),     quantize(shape.sweep, 4096)};
}

// Fills an anti-aliased shape in one colour. Both ways cache coverage and not colour, so a shape
// that only changes its colour or fades is not rasterized again.
void Renderer::fill_shape(const RoundedShape& shape, const Affine& full, SDL_Color color) {
  if (color.a == 0) return;
  const PixelBox clip = screen_box();
  ++stats_.draws;
  if (direct_ && direct_->format->BytesPerPixel == 4) {
    // Straight into the surface: full runs as fills, only the edge pixels blended. The rows are
    // kept while the shape stays where it is on the pixel grid.
    SDL_RenderFlush(renderer_);
    // The box is cut to the surface and not to the current clip, so the cached rows stay usable
    // when the clip changes; the clip is applied row by row further down.
    PixelBox box = CoverageRasterizer::bounds(shape, full);
    box = {std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, direct_->w), std::min(box.y1, direct_->h)};
    if (box.empty()) return;
    const ShapeKey key = shape_key(shape, full, box, 1);
    auto it = coverage_.find(key);
    if (it == coverage_.end()) {
      CachedCoverage rows;
      raster_.rasterize(shape, full, box, [&](const CoverageRow& row) {
        // Only the edge pixels' shares are kept: those left of the full run, then those right of it.
        const int f0 = row.full1 > row.full0 ? row.full0 : row.x0, f1 = row.full1 > row.full0 ? row.full1 : row.x0;
        // Positions are stored relative to the box, so the rows fit wherever it moves by whole
        // pixels. For a row from 10 to 20 with a full run from 12 to 18, the shares of 10, 11, 18
        // and 19 are kept, four numbers in place of ten; without a full run the left part is empty
        // and the right part holds the whole row.
        rows.rows.push_back({row.y - box.y0, row.x0 - box.x0, row.x1 - box.x0, f0 - box.x0, f1 - box.x0, rows.cover.size()});
        rows.cover.insert(rows.cover.end(), row.cover, row.cover + (f0 - row.x0));
        rows.cover.insert(rows.cover.end(), row.cover + (f1 - row.x0), row.cover + (row.x1 - row.x0));
      });
      it = coverage_.emplace(key, std::move(rows)).first;
    }
    // The stamp is renewed on a hit as well, otherwise evict would drop rows that are in use.
    it->second.used = frame_;
    const PixelBox c{std::max(clip.x0, 0), std::max(clip.y0, 0), std::min(clip.x1, direct_->w),
                     std::min(clip.y1, direct_->h)};
    // The colour is packed with full alpha; its real alpha enters through the weights below, as
    // blend_pixel wants an opaque source.
    const std::uint32_t solid = SDL_MapRGBA(direct_->format, color.r, color.g, color.b, 255);
    // Rescaled from 0..255 to 0..256, so that an alpha of 255 becomes exactly 256 and covered
    // pixels are replaced outright.
    const float alpha = static_cast<float>(color.a) * (256.0f / 255.0f);
    const auto full_alpha = static_cast<std::uint32_t>(std::lround(alpha));
    for (const CoverageSpan& row : it->second.rows) {
      const int y = box.y0 + row.y;
      if (y < c.y0 || y >= c.y1) continue;
      auto* line = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(direct_->pixels) +
                                                    static_cast<std::ptrdiff_t>(direct_->pitch) * y);
      const float* left = it->second.cover.data() + row.cover;
      // The right-hand shares follow directly on the left-hand ones, whose number is the distance
      // from the row's start to its full run.
      const float* right = left + (row.full0 - row.x0);
      const int x0 = std::max(box.x0 + row.x0, c.x0), x1 = std::min(box.x0 + row.x1, c.x1);
      const int f0 = std::clamp(box.x0 + row.full0, x0, x1), f1 = std::clamp(box.x0 + row.full1, f0, x1);
      // `cover_x` is the pixel the first share belongs to. Indexing from there and not from `from`
      // keeps pixel and share together when the clip cuts off the row's beginning.
      auto edge = [&](int from, int to, const float* cover, int cover_x) {
        for (int x = from; x < to; ++x) {
          // Half coverage of an opaque colour gives 256 * 0.5 = 128; the added 0.5 rounds to the
          // nearest weight.
          const auto a = static_cast<std::uint32_t>(alpha * cover[x - cover_x] + 0.5f);
          if (a >= 256) line[x] = solid;
          else if (a > 0) blend_pixel(line[x], solid, a);
        }
      };
      edge(x0, f0, left, box.x0 + row.x0);
      // An opaque run needs no reading of what lies beneath, so it is a plain fill; a translucent
      // one is blended at a single weight.
      if (color.a == 255) std::fill(line + f0, line + f1, solid);
      else blend_span(line + f0, f1 - f0, solid, full_alpha);
      edge(f1, x1, right, box.x0 + row.full1);
    }
    return;
  }
  // Through the renderer: the coverage as a white texture's alpha, tinted when drawn, kept while
  // the shape stays where it is on the pixel grid.
  PixelBox box = CoverageRasterizer::bounds(shape, full);
  const SDL_Rect content = viewport_.content();
  // Cut to the canvas and not to the current clip: SDL applies the clip when copying, and the
  // cached texture serves any clip.
  box = {std::max(box.x0, content.x), std::max(box.y0, content.y), std::min(box.x1, content.x + content.w),
         std::min(box.y1, content.y + content.h)};
  if (box.empty()) return;
  const ShapeKey key = shape_key(shape, full, box, 0);
  auto it = shapes_.find(key);
  if (it == shapes_.end()) {
    const std::vector<float> mask = raster_.mask(shape, full, box);
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    // The pixels start out white and opaque, and only the alpha is then replaced by the coverage.
    // The colour mod multiplies white, so one texture serves all colours.
    std::vector<std::uint8_t> rgba(mask.size() * 4, 255);
    for (std::size_t i = 0; i < mask.size(); ++i) rgba[i * 4 + 3] = to_byte(mask[i]);
    SDL_Texture* t = make_texture(w, h, rgba.data());
    if (!t) return;
    ++stats_.shape_renders;
    // The tallest block of rows with the same fully covered run: it is filled without the
    // texture, so only the rim is blended (blending is what costs a software GL most).
    SDL_Rect solid{0, 0, 0, 0};
    int run_start = 0, prev_a = -1, prev_b = -1;
    // The loop runs one row past the end. That row has no run, so it differs from a last row that
    // has one and closes the block still open.
    for (int y = 0; y <= h; ++y) {
      int a = -1, b = -1;
      if (y < h) {
        const float* row = mask.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        // Finds the row's first run of fully covered pixels, as [a, b), and stops at the first gap
        // after it.
        for (int x = 0; x < w; ++x)
          if (row[x] >= 1.0f) {
            if (a < 0) a = x;
            b = x + 1;
          } else if (a >= 0) {
            break;
          }
      }
      if (a != prev_a || b != prev_b) {
        // For a rectangle 100 by 40 with radius 8 lying on the pixel grid, rows 8 to 31 are
        // covered from 0 to 100, which makes the block {0, 8, 100, 24}.
        if (prev_a >= 0 && y - run_start > solid.h) solid = {prev_a, run_start, prev_b - prev_a, y - run_start};
        run_start = y;
        prev_a = a;
        prev_b = b;
      }
    }
    it = shapes_.emplace(key, CachedTexture{t, false, {}, frame_, solid, nullptr}).first;
  }
  it->second.used = frame_;
  SDL_Texture* t = it->second.texture;
  SDL_SetTextureColorMod(t, color.r, color.g, color.b);
  SDL_SetTextureAlphaMod(t, color.a);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  const int w = box.x1 - box.x0, h = box.y1 - box.y0;
  const SDL_Rect& m = it->second.solid;
  // Copies a part of the coverage texture to the same place in the box, unscaled; empty parts are
  // left out.
  auto copy = [&](SDL_Rect part) {
    if (part.w <= 0 || part.h <= 0) return;
    const SDL_Rect dst{box.x0 + part.x, box.y0 + part.y, part.w, part.h};
    SDL_RenderCopy(renderer_, t, &part, &dst);
  };
  // A shape with no fully covered pixel, such as a hairline, has no block and is copied whole.
  if (m.w <= 0 || m.h <= 0) {
    copy({0, 0, w, h});
    return;
  }
  // Four strips around the block: above, below, left and right of it. They neither overlap nor
  // leave a gap, which matters for a translucent colour, where a pixel drawn twice would come out
  // darker or denser.
  copy({0, 0, w, m.y});
  copy({0, m.y + m.h, w, h - m.y - m.h});
  copy({0, m.y, m.x, m.h});
  copy({m.x + m.w, m.y, w - m.x - m.w, m.h});
  const SDL_Rect block{box.x0 + m.x, box.y0 + m.y, m.w, m.h};
  // The block has no texture, so the full colour including its alpha goes into the draw colour;
  // opaque, it needs no blending.
  SDL_SetRenderDrawBlendMode(renderer_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
  SDL_RenderFillRect(renderer_, &block);
}

// Draws a turned quad as one rotated texture copy. It answers false, leaving the work to the
// caller, when the transform is sheared or flat, since a rotated rectangle cannot show that.
bool Renderer::copy_turned(SDL_Texture* texture, Rect area, Rect frame, const Affine& full, SDL_Color color,
                           SDL_BlendMode blend) {
  // The local x and y axes on screen; at right angles the quad is a turned rectangle.
  const Vec2 ex{full.a, full.b}, ey{full.c, full.d};
  const float lx = std::hypot(ex.x, ex.y), ly = std::hypot(ey.x, ey.y);
  // The dot product over both lengths is the cosine of the angle between the axes; more than 0.001
  // away from a right angle is taken as sheared.
  if (lx <= 0 || ly <= 0 || std::abs(ex.x * ey.x + ex.y * ey.y) > 1e-3f * lx * ly) return false;
  int tw = 0, th = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
  const float u0 = (area.min.x - frame.min.x) / frame.size.x, u1 = (area.max().x - frame.min.x) / frame.size.x;
  const float v0 = 1 - (area.max().y - frame.min.y) / frame.size.y, v1 = 1 - (area.min.y - frame.min.y) / frame.size.y;
  const SDL_FRect src_f{u0 * static_cast<float>(tw), v0 * static_cast<float>(th), (u1 - u0) * static_cast<float>(tw),
                        (v1 - v0) * static_cast<float>(th)};
  // The source has to be in whole texels, at least one each way, while the target keeps its
  // fractions so that a slow turn or slide stays smooth.
  const SDL_Rect src{static_cast<int>(std::lround(src_f.x)), static_cast<int>(std::lround(src_f.y)),
                     std::max(1, static_cast<int>(std::lround(src_f.w))), std::max(1, static_cast<int>(std::lround(src_f.h)))};
  // SDL turns the target about its own middle when no other point is given, so the rectangle is
  // built around the transformed centre.
  const Vec2 centre = full.apply(area.center());
  const float w = area.size.x * lx, h = area.size.y * ly;
  const SDL_FRect dst{centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
  // Screen y runs down: the picture's rows follow -ey, unless the node is mirrored.
  const float angle = std::atan2(ex.y, ex.x) * 180.0f / kPi;
  // For an upright node the x axis is (a, 0) and the y axis (0, d) with d below 0, so this product
  // is negative; a positive one means that one axis is flipped. The angle follows the x axis,
  // which leaves the flip to the vertical.
  const bool mirrored = ex.x * ey.y - ex.y * ey.x > 0;
  SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
  SDL_SetTextureAlphaMod(texture, color.a);
  SDL_SetTextureBlendMode(texture, blend);
  ++stats_.draws;
  return SDL_RenderCopyExF(renderer_, texture, &src, &dst, angle, nullptr,
                           mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE) == 0;
}

// The span code reads and writes the surface as 32-bit words with red in bits 16 to 23 and blue in
// the lowest byte, the layout of the premultiplied pixels, so only surfaces laid out that way
// qualify.
bool Renderer::spans_into_surface() const {
  return span_pictures && direct_ &&
         (direct_->format->format == SDL_PIXELFORMAT_ARGB8888 || direct_->format->format == SDL_PIXELFORMAT_RGB888);
}

namespace {

// Two premultiplied ARGB pixels mixed, `f` 0..256 of the second.
inline std::uint32_t mix(std::uint32_t p, std::uint32_t q, std::uint32_t f) {
  // As in blend_pixel, weights that add up to 256 keep a channel inside its 16 bits. Premultiplied
  // colours can be averaged channel by channel, alpha included, without fringes around transparent
  // texels.
  const std::uint32_t g = 256 - f;
  const std::uint32_t rb = (((p & 0x00FF00FFu) * g + (q & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  const std::uint32_t ag = (((p >> 8) & 0x00FF00FFu) * g + ((q >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
  return rb | ag;
}

// Every channel times k, 0..256.
inline std::uint32_t scale(std::uint32_t p, std::uint32_t k) {
  // A factor of 256 gives the pixel back unchanged and 128 takes 255 to 127. Scaling the alpha
  // along with the colours keeps the pixel premultiplied.
  return ((((p & 0x00FF00FFu) * k) >> 8) & 0x00FF00FFu) | ((((p >> 8) & 0x00FF00FFu) * k) & 0xFF00FF00u);
}

// The four texels around a point mixed by the point's place between them (fu, fv 0..255):
// a b on the upper row, c d on the lower.
// The four texels around a point mixed by the point's place between them (fu, fv 0..255):
// a b on the upper row, c d on the lower; then `over` (an opaque colour) mixed in, `weight` 0..256.
inline std::uint32_t bilinear(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t fu,
                              std::uint32_t fv, std::uint32_t over = 0, std::uint32_t weight = 0) {
#if defined(__SSE2__)
  // Both rows at once in 16-bit lanes: [a c] * (256 - fu) + [b d] * fu, then the rows by fv.
  const __m128i zero = _mm_setzero_si128();
  // The bytes are widened to 16 bits with the upper row's texel in the low half and the lower
  // row's in the high half, so one multiplication serves both rows.
  const __m128i ac = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(c))), zero);
  const __m128i bd = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(b)), _mm_cvtsi32_si128(static_cast<int>(d))), zero);
  // The sums reach at most 65280, which fits 16 bits without a sign; that is why the shift has to
  // be the logical one.
  const __m128i rows = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(ac, _mm_set1_epi16(static_cast<short>(256 - fu))),
                                                    _mm_mullo_epi16(bd, _mm_set1_epi16(static_cast<short>(fu)))), 8);
  const __m128i wv = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fv)), _mm_set1_epi16(static_cast<short>(fv)));
  const __m128i weighted = _mm_mullo_epi16(rows, wv);
  // Folds the high half onto the low one, adding the weighted lower row to the upper row, and
  // brings the sum back to 0..255.
  __m128i sum = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
  if (weight > 0) {
    const __m128i tint = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(over)), zero);
    sum = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sum, _mm_set1_epi16(static_cast<short>(256 - weight))),
                                       _mm_mullo_epi16(tint, _mm_set1_epi16(static_cast<short>(weight)))),
                         8);
  }
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
#else
  // The same steps without SSE2: across both rows first, then between them, with the same rounding
  // down after each.
  const std::uint32_t p = mix(mix(a, b, fu), mix(c, d, fu), fv);
  return weight > 0 ? mix(p, over, weight) : p;
#endif
}

}  // namespace

namespace {

// A fully covered run of an opaque picture: texels straight into the row, the tint mixed in.
void opaque_run(std::uint32_t* out, int n, std::int64_t u, std::int64_t v, std::int64_t du, std::int64_t dv,
                const Renderer::Pixels& pixels, std::uint32_t over, std::uint32_t weight) {
  // The last texel's centre in 16.16 fixed point; beyond it the edge texel is repeated.
  const std::int64_t max_u = static_cast<std::int64_t>(pixels.width - 1) << 16;
  const std::int64_t max_v = static_cast<std::int64_t>(pixels.height - 1) << 16;
  const std::uint32_t* src = pixels.argb.data();
  const auto stride = static_cast<std::size_t>(pixels.width);
  for (int i = 0; i < n; ++i, u += du, v += dv) {
    // Clamped copies are used for reading while u and v run on unclamped, so a run that starts
    // outside the picture enters it at the right place.
    const std::int64_t cu = std::clamp<std::int64_t>(u, 0, max_u), cv = std::clamp<std::int64_t>(v, 0, max_v);
    const std::uint32_t* r0 = src + static_cast<std::size_t>(cv >> 16) * stride + static_cast<std::size_t>(cu >> 16);
    // In the last column and the last row the neighbour is the texel itself, so nothing beyond the
    // array is read.
    const std::size_t right = cu < max_u ? 1 : 0;
    const std::uint32_t* r1 = cv < max_v ? r0 + stride : r0;
    // The fraction's upper eight bits are the weight: 1.5 is 0x18000, which means texel 1 and a
    // weight of 0x80, halfway to the next.
    out[i] = bilinear(r0[0], r0[right], r1[0], r1[right], static_cast<std::uint32_t>(cu >> 8) & 0xFFu,
                      static_cast<std::uint32_t>(cv >> 8) & 0xFFu, over, weight);
  }
}

}  // namespace

// Writes a picture, cut to a shape, into the target surface. The rasterizer delivers the rows, and
// for each pixel the place in the picture is found by stepping through texel space. `place` is
// where the whole picture lies in local units and may differ from the shape's rectangle; `over` is
// a tint mixed in by its alpha. Callers check spans_into_surface first, since the surface and its
// layout are taken for granted here.
void Renderer::draw_picture_spans(const Pixels& pixels, const RoundedShape& shape, Rect place, const Affine& full,
                                  SDL_Color color, SDL_Color over) {
  if (color.a == 0 || pixels.width <= 0 || pixels.height <= 0 || place.size.x <= 0 || place.size.y <= 0) return;
  ++stats_.draws;
  // SDL may still hold queued drawing for this surface; run later, it would land on top of the
  // pixels written now.
  SDL_RenderFlush(renderer_);
  const PixelBox clip = screen_box();
  const PixelBox box{std::max(clip.x0, 0), std::max(clip.y0, 0), std::min(clip.x1, direct_->w), std::min(clip.y1, direct_->h)};
  // Screen to texel space (texel centres at whole numbers); rows of the picture run down.
  const float tw = static_cast<float>(pixels.width), th = static_cast<float>(pixels.height);
  // A local point is first scaled into the picture and then moved by half a texel. With a place
  // 100 wide from 0 and a picture 50 wide, local x = 1 gives 0.5 - 0.5 = 0, the centre of the
  // first texel.
  const Affine to_texels = Affine{tw / place.size.x, 0, 0, -th / place.size.y,
                                  -place.min.x * tw / place.size.x - 0.5f, (place.min.y + place.size.y) * th / place.size.y - 0.5f} *
                           full.inverse();
  constexpr float kFix = 65536.0f;
  // Steps and places in 16.16 texels, held far from overflow whatever the transform.
  auto fixed = [](float texels) { return static_cast<std::int64_t>(std::llround(std::clamp(texels, -1e6f, 1e6f) * kFix)); };
  // Along a row only the screen x changes, so the transform's x column is the whole step from one
  // pixel to the next and no per-pixel matrix product is needed.
  const std::int64_t du = fixed(to_texels.a), dv = fixed(to_texels.b);
  const std::int64_t max_u = static_cast<std::int64_t>(pixels.width - 1) << 16;
  const std::int64_t max_v = static_cast<std::int64_t>(pixels.height - 1) << 16;
  const std::uint32_t* src = pixels.argb.data();
  const auto stride = static_cast<std::size_t>(pixels.width);
  // Adding the top bit stretches 0..255 to 0..256: 255 becomes 256 and, after the shift by 8,
  // leaves a channel as it was.
  const std::uint32_t mr = color.r + (color.r >> 7), mg = color.g + (color.g >> 7), mb = color.b + (color.b >> 7);
  const bool tinted = color.r != 255 || color.g != 255 || color.b != 255;
  const std::uint32_t ka = color.a + (color.a >> 7);  // 0..256
  const std::uint32_t over_k = over.a + (over.a >> 7);
  const std::uint32_t over_px = 0xFF000000u | (static_cast<std::uint32_t>(over.r) << 16) |
                                (static_cast<std::uint32_t>(over.g) << 8) | over.b;
  // An opaque picture drawn as it is replaces what is under its fully covered run.
  const bool plain = !tinted && ka == 256 && pixels.opaque;
  // Gives the premultiplied colour of the picture at a texel position, with the image's colour and
  // the tint applied but not yet its alpha or the coverage.
  auto sample = [&](std::int64_t u, std::int64_t v) __attribute__((always_inline)) {
    // Bilinear, the edge texels repeated beyond the picture.
    const std::int64_t cu = std::clamp<std::int64_t>(u, 0, max_u), cv = std::clamp<std::int64_t>(v, 0, max_v);
    const auto x0 = static_cast<std::size_t>(cu >> 16), y0 = static_cast<std::size_t>(cv >> 16);
    const std::size_t x1 = x0 + (cu < max_u ? 1 : 0);
    const std::uint32_t* r0 = src + y0 * stride;
    const std::uint32_t* r1 = cv < max_v ? r0 + stride : r0;
    const std::uint32_t a = r0[x0], b = r0[x1], c = r1[x0], d = r1[x1];
    if ((a | b | c | d) == 0) return 0u;  // the empty parts of a text
    const auto fu = static_cast<std::uint32_t>(cu >> 8) & 0xFFu, fv = static_cast<std::uint32_t>(cv >> 8) & 0xFFu;
    // Over an opaque, untinted picture the tint is mixed in with the texels.
    if (!tinted && pixels.opaque) return bilinear(a, b, c, d, fu, fv, over_px, over_k);
    std::uint32_t p = bilinear(a, b, c, d, fu, fv);
    if (tinted) {
      // Only the colour channels are multiplied. Since the factors are at most 256, no channel can
      // exceed its alpha and the pixel stays premultiplied.
      const std::uint32_t r = (((p >> 16) & 0xFF) * mr) >> 8, g = (((p >> 8) & 0xFF) * mg) >> 8, bl = ((p & 0xFF) * mb) >> 8;
      p = (p & 0xFF000000u) | (r << 16) | (g << 8) | bl;
    }
    // On a translucent texel the tint is first scaled by the texel's alpha, so the picture's alpha
    // is kept and its transparent parts stay transparent.
    if (over_k) p = mix(p, pixels.opaque ? over_px : scale(over_px, (p >> 24) + ((p >> 24) >> 7)), over_k);
    return p;
  };
  auto blend = [](std::uint32_t& dst, std::uint32_t p) __attribute__((always_inline)) {
    // Source over for premultiplied colours: the source is added as it is and only the pixel
    // beneath is scaled. For an alpha of 128 the rest is 256 - 128 - 1 = 127.
    const std::uint32_t a = p >> 24;
    if (p == 0) return;
    dst = a >= 255 ? p : p + scale(dst, 256 - a - (a >> 7));
  };
  raster_.rasterize(shape, full, box, [&](const CoverageRow& row) {
    auto* line = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(direct_->pixels) +
                                                  static_cast<std::ptrdiff_t>(direct_->pitch) * row.y);
    // Sampled at the pixel's centre, hence the halves. Each row starts from the transform again,
    // so rounding errors of the fixed-point steps do not add up down the picture.
    const Vec2 start = to_texels.apply({static_cast<float>(row.x0) + 0.5f, static_cast<float>(row.y) + 0.5f});
    std::int64_t u = fixed(start.x), v = fixed(start.y);
    // u and v advance in the loop header, so an uncovered pixel that is skipped still moves the
    // position on and the next one samples the right texel.
    auto edge = [&](int from, int to) {
      for (int x = from; x < to; ++x, u += du, v += dv) {
        const auto k = static_cast<std::uint32_t>(static_cast<float>(ka) * row.cover[x - row.x0] + 0.5f);
        if (k == 0) continue;
        std::uint32_t p = sample(u, v);
        // Coverage and the image's alpha are combined in k, and scaling a premultiplied pixel by
        // it fades colour and alpha together.
        if (k < 256) p = scale(p, k);
        blend(line[x], p);
      }
    };
    // A row without a full run gets f1 equal to f0, an empty middle, and the edge calls then deal
    // with its pixels.
    const int f0 = std::max(row.full0, row.x0), f1 = std::max(row.full1, f0);
    edge(row.x0, f0);
    if (plain) {
      opaque_run(line + f0, f1 - f0, u, v, du, dv, pixels, over_px, over_k);
      // opaque_run stepped through copies of u and v, so they are moved past the run here for the
      // right edge to continue from.
      u += du * (f1 - f0);
      v += dv * (f1 - f0);
    } else {
      for (int x = f0; x < f1; ++x, u += du, v += dv) {
        std::uint32_t p = sample(u, v);
        if (ka < 256) p = scale(p, ka);
        blend(line[x], p);
      }
    }
    edge(f1, row.x1);
  });
}

// Works out the shape and where the picture lies, then leaves the drawing to
// draw_picture_in_shape.
void Renderer::draw_clipped_picture(const Image& image, const Node& node, const Affine& full, SDL_Color color) {
  const Texture& pic = *image.texture;
  const Rect frame = node.rect();
  if (pic.width <= 0 || pic.height <= 0) return;
  // The picture's place in local units: the frame, or with preserve_aspect the frame's middle
  // widened to the picture's proportions so it fills the shape.
  Rect place = frame;
  if (image.preserve_aspect) {
    const float aspect = static_cast<float>(pic.width) / static_cast<float>(pic.height);
    Vec2 size = frame.size;
    // A square picture in a frame of 200 by 100 is widened to 200 by 200, so the top and bottom 50
    // are cut off by the shape; draw_image without corners would shrink it to 100 by 100.
    if (frame.size.x / frame.size.y > aspect) size.y = frame.size.x / aspect;
    else size.x = frame.size.y * aspect;
    place = {frame.center() - size * 0.5f, size};
  }
  const RoundedShape shape{frame, std::min({image.corner_radius, frame.size.x * 0.5f, frame.size.y * 0.5f}),
                           std::max(0.0f, image.ring_width)};
  // The key describes the shape but not the picture's place, so the last bit tells a picture that
  // fills the shape from one stretched to the frame.
  draw_picture_in_shape(image.texture, shape, place, full, color, pic.id * 2 + (image.preserve_aspect ? 1 : 0));
}

// Bakes the picture, sampled under the transform and cut by the shape's coverage, into a texture
// the size of its box on screen. The texture is kept while the shape stays put, so later frames
// cost one blended copy.
void Renderer::draw_picture_in_shape(const TexturePtr& picture, const RoundedShape& shape, Rect place,
                                     const Affine& full, SDL_Color color, std::uint64_t extra) {
  const Texture& pic = *picture;
  PixelBox box = CoverageRasterizer::bounds(shape, full);
  const SDL_Rect content = viewport_.content();
  box = {std::max(box.x0, content.x), std::max(box.y0, content.y), std::min(box.x1, content.x + content.w),
         std::min(box.y1, content.y + content.h)};
  // The number of bytes is checked before sampling, because the texel reads below rely on width
  // and height alone.
  if (box.empty() || pic.width <= 0 || pic.height <= 0 || place.size.x <= 0 || place.size.y <= 0 ||
      pic.rgba.size() != static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height) * 4)
    return;
  const ShapeKey key = shape_key(shape, full, box, extra);
  auto it = shapes_.find(key);
  // An entry whose picture is gone or is another object under the same key is dropped, so an old
  // picture does not show up in place of the new one.
  if (it != shapes_.end() && it->second.source.lock() != picture) {
    SDL_DestroyTexture(it->second.texture);
    shapes_.erase(it);
    it = shapes_.end();
  }
  if (it == shapes_.end()) {
    const std::vector<float> mask = raster_.mask(shape, full, box);
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    // The bake works backwards, from pixels to picture, so that every pixel of the box gets a
    // value whatever the scale.
    const Affine inv = full.inverse();
    std::vector<std::uint8_t> rgba(mask.size() * 4, 0);
    // Clamping the coordinates repeats the edge texels, which the samples up to half a texel
    // outside the picture need.
    auto texel = [&](int x, int y, int ch) {
      x = std::clamp(x, 0, pic.width - 1);
      y = std::clamp(y, 0, pic.height - 1);
      return static_cast<float>(pic.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) +
                                           static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(ch)]);
    };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
        // Pixels outside the shape stay at the zeros the buffer was filled with and skip the
        // costly sampling.
        if (mask[i] <= 0) continue;
        // Bilinear, at the pixel's centre; rows of the picture run top to bottom, y runs up.
        const Vec2 p = inv.apply({static_cast<float>(box.x0 + x) + 0.5f, static_cast<float>(box.y0 + y) + 0.5f});
        const float u = (p.x - place.min.x) / place.size.x * static_cast<float>(pic.width) - 0.5f;
        const float v = (1 - (p.y - place.min.y) / place.size.y) * static_cast<float>(pic.height) - 0.5f;
        const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
        const float fu = u - static_cast<float>(u0), fv = v - static_cast<float>(v0);
        for (int ch = 0; ch < 4; ++ch) {
          const float top = texel(u0, v0, ch) * (1 - fu) + texel(u0 + 1, v0, ch) * fu;
          const float bottom = texel(u0, v0 + 1, ch) * (1 - fu) + texel(u0 + 1, v0 + 1, ch) * fu;
          float value = top * (1 - fv) + bottom * fv;
          // The coverage goes into the alpha only, since the texture is blended with straight
          // alpha; scaling the colours too would darken the rim.
          if (ch == 3) value *= mask[i];
          rgba[i * 4 + static_cast<std::size_t>(ch)] = static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
        }
      }
    SDL_Texture* t = make_texture(w, h, rgba.data());
    if (!t) return;
    ++stats_.shape_renders;
    it = shapes_.emplace(key, CachedTexture{t, false, picture, frame_, {}, nullptr}).first;
  }
  it->second.used = frame_;
  ++stats_.draws;
  const SDL_Rect dst{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
  // Colour and opacity are applied at the copy and are not in the key, so a fading picture reuses
  // its texture.
  SDL_SetTextureColorMod(it->second.texture, color.r, color.g, color.b);
  SDL_SetTextureAlphaMod(it->second.texture, color.a);
  SDL_SetTextureBlendMode(it->second.texture, SDL_BLENDMODE_BLEND);
  SDL_RenderCopy(renderer_, it->second.texture, nullptr, &dst);
}

// Overwrites a rectangle in the surface's memory without blending, so callers use it for opaque
// colours only. It cuts to the surface but not to the current clip; that is the caller's part.
void Renderer::fill_direct(const SDL_Rect& rect, SDL_Color color) {
  SDL_Rect r;
  const SDL_Rect whole{0, 0, direct_->w, direct_->h};
  if (!SDL_IntersectRect(&rect, &whole, &r) || direct_->format->BytesPerPixel != 4) return;
  // What was queued before must land first.
  SDL_RenderFlush(renderer_);
  const std::uint32_t value = SDL_MapRGBA(direct_->format, color.r, color.g, color.b, color.a);
  for (int y = r.y; y < r.y + r.h; ++y) {
    // Rows are stepped by the pitch in bytes, as a surface may pad its rows beyond the width.
    auto* row = static_cast<std::uint8_t*>(direct_->pixels) + static_cast<std::ptrdiff_t>(direct_->pitch) * y;
    std::uint32_t* start = reinterpret_cast<std::uint32_t*>(row) + r.x;
    std::fill(start, start + r.w, value);
  }
}

// Makes a texture from tightly packed RGBA bytes. The caller owns it and puts it in a cache; on
// failure it gets a null pointer and a warning is logged.
SDL_Texture* Renderer::make_texture(int w, int h, const std::uint8_t* rgba) {
  // Textures in the renderer's own layout blit without a per-pixel conversion.
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!t) {
    Console::warning(std::string("Could not create a texture: ") + SDL_GetError());
    return nullptr;
  }
  std::vector<std::uint8_t> argb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  // The pitch is w * 4 on both sides, since neither buffer has padding.
  SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, rgba, w * 4, SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4);
  SDL_UpdateTexture(t, nullptr, argb.data(), w * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

namespace {
// Looks at the fourth byte of each pixel and stops at the first that is not 255. An empty buffer
// counts as opaque, but the callers have turned empty pictures away by then.
bool all_opaque(const std::vector<std::uint8_t>& rgba) {
  for (std::size_t i = 3; i < rgba.size(); i += 4)
    if (rgba[i] != 255) return false;
  return true;
}
}  // namespace

namespace {
// Straight RGBA bytes to premultiplied ARGB words.
Renderer::PixelsPtr premultiplied(int w, int h, const std::uint8_t* rgba) {
  // Texel positions are 16.16 fixed point.
  if (w <= 0 || h <= 0 || w >= 32768 || h >= 32768) return nullptr;
  auto out = std::make_shared<Renderer::Pixels>();
  out->width = w;
  out->height = h;
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  out->argb.resize(n);
  // Starts out true and is cleared by the first texel with an alpha below 255; the span code uses
  // it to skip blending.
  out->opaque = true;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2], a = rgba[i * 4 + 3];
    out->opaque = out->opaque && a == 255;
    // Adding 127 rounds to the nearest value: 200 at an alpha of 128 is (25600 + 127) / 255 = 100.
    auto pm = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    out->argb[i] = (a << 24) | (pm(r) << 16) | (pm(g) << 8) | pm(b);
  }
  return out;
}
}  // namespace

// Returns the picture's texture and whether it is opaque, uploading on first use. With `pixels`
// given it also hands out the premultiplied copy the span code reads, which is made on first
// demand and kept with the entry.
std::pair<SDL_Texture*, bool> Renderer::upload(const TexturePtr& texture, PixelsPtr* pixels) {
  auto it = textures_.find(texture->id);
  // The id alone is not enough: the entry must also still belong to this very object, or the
  // pixels would be those of an earlier picture.
  if (it != textures_.end() && it->second.source.lock() == texture) {
    it->second.used = frame_;
    if (pixels) {
      if (!it->second.pixels) it->second.pixels = premultiplied(texture->width, texture->height, texture->rgba.data());
      *pixels = it->second.pixels;
    }
    return {it->second.texture, it->second.opaque};
  }
  const std::size_t expected = static_cast<std::size_t>(std::max(texture->width, 0)) *
                               static_cast<std::size_t>(std::max(texture->height, 0)) * 4;
  // A picture with no pixels or the wrong number of them is not drawn.
  if (expected == 0 || texture->rgba.size() != expected) return {nullptr, false};
  SDL_Texture* t = make_texture(texture->width, texture->height, texture->rgba.data());
  if (!t) return {nullptr, false};
  ++stats_.uploads;
  // An outdated texture is destroyed only once its replacement exists, and before the assignment
  // below overwrites the last pointer to it.
  if (it != textures_.end()) SDL_DestroyTexture(it->second.texture);
  const bool opaque = all_opaque(texture->rgba);
  auto& entry = textures_[texture->id] = {t, opaque, texture, frame_, {}, nullptr};
  if (pixels) *pixels = entry.pixels = premultiplied(texture->width, texture->height, texture->rgba.data());
  return {t, opaque};
}

// Like upload, but for a picture with a material worked into its pixels; one texture is kept per
// picture and material setting.
std::pair<SDL_Texture*, bool> Renderer::with_material(const TexturePtr& texture, const Material& m, PixelsPtr* kept) {
  // Bytes make the key comparable exactly and limit the variants, as settings that round to the
  // same bytes share one texture.
  const MaterialKey key{texture->id,  to_byte(m.saturation), to_byte(m.tint.r), to_byte(m.tint.g),
                        to_byte(m.tint.b), to_byte(m.tint.a), to_byte(m.power)};
  const std::size_t pixels = static_cast<std::size_t>(std::max(texture->width, 0)) *
                             static_cast<std::size_t>(std::max(texture->height, 0));
  Material q = m;  // the quantized values, so that the key says what was drawn
  q.saturation = key.saturation / 255.0f;
  q.power = key.power / 255.0f;
  auto it = materials_.find(key);
  if (it != materials_.end() && it->second.source.lock() == texture) {
    it->second.used = frame_;
    if (kept && !it->second.pixels) {
      // First drawn turned: the variant's pixels once more, kept this time.
      std::vector<std::uint8_t> out(pixels * 4);
      // The variant's bytes were not kept after the first upload, so they are computed again from
      // the picture with the same quantized values.
      apply_material(texture->rgba.data(), pixels, q, out.data());
      it->second.pixels = premultiplied(texture->width, texture->height, out.data());
    }
    if (kept) *kept = it->second.pixels;
    return {it->second.texture, it->second.opaque};
  }
  if (pixels == 0 || texture->rgba.size() != pixels * 4) return {nullptr, false};
  std::vector<std::uint8_t> out(pixels * 4);
  apply_material(texture->rgba.data(), pixels, q, out.data());
  SDL_Texture* t = make_texture(texture->width, texture->height, out.data());
  if (!t) return {nullptr, false};
  ++stats_.material_renders;
  if (it != materials_.end()) SDL_DestroyTexture(it->second.texture);
  // Opacity is read from the source picture, because a material leaves the alpha as it is.
  const bool opaque = all_opaque(texture->rgba);
  auto& entry = materials_[key] = {t, opaque, texture, frame_, {}, nullptr};
  if (kept) *kept = entry.pixels = premultiplied(texture->width, texture->height, out.data());
  return {t, opaque};
}

// Returns the rendered text from the cache, or null when it has no texture. The pointer leads into
// the cache and is meant for use within the current frame; evict does not drop an entry stamped in
// this one.
const Renderer::CachedText* Renderer::text_texture(const std::string& text, const TextStyle& style) {
  std::string key = text;
  // A zero byte ends the text, so a text that finishes in digits does not run together with the
  // size that follows.
  key += '\0';
  // Whatever changes the layout or the glyphs has to be in the key. The colour is absent because
  // it is applied when the texture is drawn.
  key += std::to_string(style.pixel_size) + ',' + std::to_string(style.max_width) + ',' +
         std::to_string(static_cast<int>(style.align)) + (style.bold ? 'b' : '-') + (style.uppercase ? 'u' : '-') +
         (style.wrap ? 'w' : '-') + std::to_string(weight_of(style)) + style.face;
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.used = frame_;
    // A text that could not be rendered stays in the cache without a texture, so it is not
    // attempted again on each frame.
    return it->second.texture ? &it->second : nullptr;
  }
  ++stats_.text_renders;
  const TextBlock block = layout_text(*fonts_, text, style);
  CachedText entry;
  entry.used = frame_;
  if (SDL_Surface* s = render_text(*fonts_, block, style)) {
    entry.texture = SDL_CreateTextureFromSurface(renderer_, s);
    if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    entry.width = s->w;
    entry.height = s->h;
    // Premultiplied pixels are needed only for turned text drawn into a surface, so without one
    // the conversion is saved.
    if (direct_ && s->w > 0 && s->h > 0) {
      std::vector<std::uint8_t> rgba(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h) * 4);
      if (SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGBA32, rgba.data(),
                            s->w * 4) == 0)
        entry.pixels = premultiplied(s->w, s->h, rgba.data());
    }
    // The texture and the pixels are copies by now, so the surface can go.
    SDL_FreeSurface(s);
  }
  auto& stored = texts_[key] = entry;
  return stored.texture ? &stored : nullptr;
}

// Drops cache entries that are no longer used, at the end of a frame when the stamps are up to
// date. The shape caches and materials are checked on each frame, pictures and texts only now and
// then.
void Renderer::evict() {
  // Material variants come in steps; those of an animation that ended go soon.
  for (auto it = materials_.begin(); it != materials_.end();) {
    if (it->second.source.expired() || frame_ - it->second.used > 30) {
      SDL_DestroyTexture(it->second.texture);
      it = materials_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = coverage_.begin(); it != coverage_.end();) {
    // An age of 1 is still kept, so rows last used in frame 10 survive frame 11 and go in frame
    // 12.
    if (frame_ - it->second.used > 1) it = coverage_.erase(it);
    else ++it;
  }
  // A shape that moved has a new key; the old one goes at once.
  for (auto it = shapes_.begin(); it != shapes_.end();) {
    if (frame_ - it->second.used > 1) {
      SDL_DestroyTexture(it->second.texture);
      it = shapes_.erase(it);
    } else {
      ++it;
    }
  }
  // The larger caches are scanned every 30th frame. With a limit of 90 frames an unused entry goes
  // between 91 and 120 frames after its last use.
  if (frame_ % 30 != 0) return;
  auto stale = [&](std::uint64_t used) { return frame_ - used > kKeepFrames; };
  for (auto it = textures_.begin(); it != textures_.end();) {
    // A picture that no longer exists cannot be asked for again, so its texture goes at this pass
    // whatever its age.
    if (it->second.source.expired() || stale(it->second.used)) {
      SDL_DestroyTexture(it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (stale(it->second.used)) {
      // Entries of texts that could not be rendered hold no texture, hence the check.
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine::sdl
