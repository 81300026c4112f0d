/*
 * Produces small pictures as WebP bytes, either from flag PNG files or drawn from a number, and
 * keeps the encoded results in a cache limited by size. A request goes through get(), which looks
 * up the key and otherwise has make() pick the loader or generator and encode its pixels. The
 * generators use no random state, so a seed gives the same picture again after eviction. The cache
 * list, its index and the counters share one mutex, which is not held while a picture is made.
 */
#include "server/pictures.hpp"

#include <png.h>
#include <webp/encode.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace varnelo::server {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Spreads nearby inputs, such as seed and seed + 1, over unrelated values. Each step can be undone
// (a shift-xor or an odd multiplier), so different inputs never give the same result; 0 stays 0.
std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Expects h of 0 or more, in degrees, and wraps it at 360, so callers can add offsets freely. For
// h = 120, s = 1, v = 1: c = 1, hp = 2 and x = 0, which gives 0, 255, 0.
void hsv(float h, float s, float v, std::uint8_t* out) {
  const float c = v * s;
  const float hp = std::fmod(h, 360.f) / 60.f;
  const float x = c * (1 - std::fabs(std::fmod(hp, 2.f) - 1));
  float r = 0, g = 0, b = 0;
  if (hp < 1) { r = c; g = x; }
  else if (hp < 2) { r = x; g = c; }
  else if (hp < 3) { g = c; b = x; }
  else if (hp < 4) { g = x; b = c; }
  else if (hp < 5) { r = x; b = c; }
  else { r = c; b = x; }
  const float m = v - c;
  out[0] = static_cast<std::uint8_t>((r + m) * 255);
  out[1] = static_cast<std::uint8_t>((g + m) * 255);
  out[2] = static_cast<std::uint8_t>((b + m) * 255);
}

Image blank(int w, int h) {
  Image img;
  img.width = w;
  img.height = h;
  // Widened before multiplying, so that the product is not computed in int.
  img.rgb.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 0);
  return img;
}

// Points at the pixel's three bytes, rows running top to bottom; x and y are not checked, so
// callers stay within the image.
std::uint8_t* px(Image& img, int x, int y) {
  return &img.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)) * 3];
}

}  // namespace

bool load_png(const std::string& path, Image& out, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = "cannot open " + path;
    return false;
  }
  png_image image{};
  // libpng refuses the read unless the version is filled in first.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, f.get())) {
    error = path + ": " + image.message;
    return false;
  }
  // Asks libpng to convert palette, grey or alpha images to three bytes a pixel. It must be set
  // before PNG_IMAGE_SIZE, which works from the format.
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
  // Transparent parts of a flag go on white, as they are printed.
  png_color white{255, 255, 255};
  // A stride of 0 means rows packed without padding, the layout px and encode_webp count on.
  if (!png_image_finish_read(&image, &white, out.rgb.data(), 0, nullptr)) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

std::string encode_webp(const Image& img, float quality) {
  std::uint8_t* data = nullptr;
  const std::size_t size = WebPEncodeRGB(img.rgb.data(), img.width, img.height, img.width * 3, quality, &data);
  std::string out;
  // A failed encode returns size 0 and leaves the string empty, which make() takes as failure.
  if (size > 0 && data) out.assign(reinterpret_cast<const char*>(data), size);
  // The buffer comes from the WebP library and has to go back through its own free function.
  WebPFree(data);
  return out;
}

Image generate_card(std::uint32_t seed, int width, int height) {
  Image img = blank(width, height);
  const float h1 = static_cast<float>(mix(seed) % 360);
  // The second hue lies 40 to 119 degrees past the first, so the two ends of the gradient always
  // differ visibly.
  const float h2 = h1 + 40.f + static_cast<float>(mix(seed + 1) % 80);
  // Shifts the circle sideways by up to about a sixth of the width: at 320 the centre falls
  // between 160 - 53 = 107 and 160 + 106 - 53 = 213. The + 1 keeps the modulus above zero for tiny
  // widths.
  const int cx = width / 2 + static_cast<int>(mix(seed + 2) % static_cast<std::uint32_t>(width / 3 + 1)) - width / 6;
  const int cy = height / 2;
  const float radius = static_cast<float>(std::min(width, height)) * 0.3f;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float t = static_cast<float>(x + y) / static_cast<float>(width + height);
      const float d = std::hypot(static_cast<float>(x - cx), static_cast<float>(y - cy));
      // Brightens a band of 12% of the radius on either side of the circle; for 320 by 240 the
      // radius is 72 and the band reaches about 8.6 pixels each way.
      const float ring = std::fabs(d - radius) < radius * 0.12f ? 0.25f : 0.f;
      hsv(h1 + (h2 - h1) * t, 0.55f, std::min(1.f, 0.7f + ring), px(img, x, y));
    }
  return img;
}

Image generate_avatar(std::uint64_t member_id, int size) {
  Image img = blank(size, size);
  // Folds both halves of the id together, so ids that differ only in the upper 32 bits still get
  // different seeds.
  const std::uint32_t seed = mix(static_cast<std::uint32_t>(member_id) ^ static_cast<std::uint32_t>(member_id >> 32));
  std::uint8_t fg[3], bg[3] = {240, 240, 240};
  hsv(static_cast<float>(seed % 360), 0.6f, 0.8f, fg);
  const int cell = size / 5;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Pixels left over by the division join the last cell: at size 128 a cell is 25 wide, and x
      // = 125 gives 5, cut to 4. The max avoids dividing by zero below size 5.
      const int cxi = std::min(x / std::max(cell, 1), 4), cyi = std::min(y / std::max(cell, 1), 4);
      const int col = cxi < 3 ? cxi : 4 - cxi;  // mirrored, as identicons are
      // Each of the 15 cells in the left three columns takes one bit of its own hash; columns 3
      // and 4 reuse those of 1 and 0.
      const bool on = (mix(seed + static_cast<std::uint32_t>(cyi * 3 + col)) & 1) != 0;
      std::uint8_t* p = px(img, x, y);
      const std::uint8_t* c = on ? fg : bg;
      p[0] = c[0]; p[1] = c[1]; p[2] = c[2];
    }
  return img;
}

Image generate_icon(std::uint32_t seed, int size) {
  Image img = blank(size, size);
  std::uint8_t fg[3];
  hsv(static_cast<float>(mix(seed) % 360), 0.7f, 0.9f, fg);
  const float r = static_cast<float>(size) * 0.4f;
  // Three to six sides.
  const int sides = 3 + static_cast<int>(mix(seed + 7) % 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = static_cast<float>(x) - static_cast<float>(size) / 2, dy = static_cast<float>(y) - static_cast<float>(size) / 2;
      const float a = std::atan2(dy, dx);
      const float sector = 6.2831853f / static_cast<float>(sides);
      // Distance from the centre to the polygon's side in this direction. It is r at a corner and
      // r * cos(sector / 2) halfway along a side, so a square with r = 40 reaches about 28.3
      // there. The full turn is added because atan2 can be negative and fmod would keep the sign.
      const float edge = r * std::cos(sector / 2) / std::cos(std::fmod(a + 6.2831853f, sector) - sector / 2);
      std::uint8_t* p = px(img, x, y);
      if (std::hypot(dx, dy) <= edge) { p[0] = fg[0]; p[1] = fg[1]; p[2] = fg[2]; }
      else { p[0] = p[1] = p[2] = 255; }
    }
  return img;
}

Image generate_countdown(std::uint32_t seed, int size) {
  Image img = blank(size, size);
  const float hue = static_cast<float>(mix(seed) % 360);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float d = std::hypot(static_cast<float>(x - size / 2), static_cast<float>(y - size / 2)) / static_cast<float>(size);
      // Rings are a fourteenth of the size wide; d reaches about 0.71 in the corners, so some ten
      // rings alternate while the hue drifts by about 64 degrees.
      const bool band = static_cast<int>(d * 14) % 2 == 0;
      hsv(hue + d * 90.f, band ? 0.65f : 0.45f, band ? 0.95f : 0.75f, px(img, x, y));
    }
  return img;
}

std::string base64_encode(const std::string& bytes) {
  static const char* tbl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for short input.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to unsigned char keep bytes from 0x80 up from spreading sign bits over their
    // neighbours.
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += tbl[v >> 18]; out += tbl[(v >> 12) & 63]; out += tbl[(v >> 6) & 63]; out += tbl[v & 63];
  }
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    // One byte left gives two characters and two pads: "A" is 0x41, both six-bit groups are 16,
    // and the result is "QQ==".
    out += tbl[v >> 18]; out += tbl[(v >> 12) & 63]; out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += tbl[v >> 18]; out += tbl[(v >> 12) & 63]; out += tbl[(v >> 6) & 63]; out += '=';
  }
  return out;
}

PictureCache::PictureCache(std::string flags_dir, std::size_t budget_bytes)
    : flags_dir_(std::move(flags_dir)), budget_(budget_bytes) {}

bool PictureCache::has_flag(const std::string& alpha2_lower) const {
  if (alpha2_lower.size() != 2) return false;
  std::error_code ec;
  // With the error code passed in, a file system failure reads as no flag instead of throwing.
  return std::filesystem::is_regular_file(flags_dir_ + "/" + alpha2_lower + ".png", ec);
}

std::size_t PictureCache::made() const {
  std::lock_guard lock(mu_);
  return made_;
}

std::size_t PictureCache::bytes() const {
  std::lock_guard lock(mu_);
  return bytes_;
}

// Takes keys of the form kind:argument, such as "card:7", and returns null for a malformed key, an
// unknown kind, or a picture that cannot be loaded or encoded.
std::shared_ptr<const std::string> PictureCache::make(const std::string& key) const {
  const auto colon = key.find(':');
  if (colon == std::string::npos || colon + 1 >= key.size() || key.size() > 64) return nullptr;
  const std::string kind = key.substr(0, colon), arg = key.substr(colon + 1);
  Image img;
  try {
    if (kind == "flag") {
      // Only two lower-case letters reach the file system.
      if (arg.size() != 2 || !std::islower(static_cast<unsigned char>(arg[0])) ||
          !std::islower(static_cast<unsigned char>(arg[1])))
        return nullptr;
      std::string err;
      if (!load_png(flags_dir_ + "/" + arg + ".png", img, err)) return nullptr;
    } else {
      std::size_t used = 0;
      // Throws on text without a leading number or on overflow, which the catch below turns into
      // null; the check of used refuses a tail, as in "12x".
      const unsigned long long n = std::stoull(arg, &used);
      if (used != arg.size()) return nullptr;
      if (kind == "card") img = generate_card(static_cast<std::uint32_t>(n), 320, 240);
      else if (kind == "avatar") img = generate_avatar(n);
      else if (kind == "icon") img = generate_icon(static_cast<std::uint32_t>(n));
      else if (kind == "countdown") img = generate_countdown(static_cast<std::uint32_t>(n));
      else if (kind == "club") img = generate_countdown(static_cast<std::uint32_t>(n * 2654435761u), 256);
      else return nullptr;
    }
  } catch (const std::exception&) {
    return nullptr;
  }
  auto bytes = std::make_shared<const std::string>(encode_webp(img));
  if (bytes->empty()) return nullptr;
  return bytes;
}

// Two threads missing the same key may both make the picture; the later one drops its copy and
// returns the cached one. Callers share ownership of the bytes, so eviction does not take them
// away from a reply in progress.
std::shared_ptr<const std::string> PictureCache::get(const std::string& key) {
  {
    std::lock_guard lock(mu_);
    if (auto it = index_.find(key); it != index_.end()) {
      // Moves the entry to the front by relinking it, so the iterator held in index_ stays valid.
      lru_.splice(lru_.begin(), lru_, it->second);
      return it->second->second;
    }
  }
  auto bytes = make(key);
  if (!bytes) return nullptr;
  std::lock_guard lock(mu_);
  ++made_;
  if (auto it = index_.find(key); it != index_.end()) return it->second->second;  // made twice at once
  // Caching a picture larger than the whole budget would evict everything else and then itself, so
  // it is handed out uncached.
  if (bytes->size() > budget_) return bytes;
  lru_.emplace_front(key, bytes);
  index_.emplace(key, lru_.begin());
  bytes_ += bytes->size();
  // Evicts the least recently used first. The new entry fits the budget alone, so the loop ends
  // before reaching it.
  while (bytes_ > budget_) {
    bytes_ -= lru_.back().second->size();
    // The index entry goes before pop_back, since the key is read from the node about to be
    // destroyed.
    index_.erase(lru_.back().first);
    lru_.pop_back();
  }
  return bytes;
}

}  // namespace varnelo::server
