/*
 * Turns picture bytes into RGBA textures, and a texture back into a PNG file. decode picks the
 * format from the first bytes, not from a file name; WebP goes through libwebp, the other formats
 * through SDL_image. On both routes the size in the header is checked against the limits before
 * pixels are decoded, and the rows are then packed without gaps for Texture::from_rgba.
 * decode_base64 and load_file gather bytes and hand them to decode, so they share its checks.
 * Failures come back as text in the result.
 */
#include "engine/image/decode.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <limits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace engine::image {

namespace {

// The size test comes first because memcmp must not read past the span. An input shorter than the
// signature does not match, so sniff can run on one byte or none.
bool starts_with(std::span<const std::uint8_t> b, std::size_t at, std::string_view sig) {
  if (b.size() < at + sig.size()) return false;
  return std::memcmp(b.data() + at, sig.data(), sig.size()) == 0;
}

DecodeResult failure(std::string message) { return {nullptr, std::move(message)}; }

// Takes ownership of loaded and frees it on both outcomes, so the caller must not touch it
// afterwards.
DecodeResult from_surface(SDL_Surface* loaded) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return failure(std::string("Picture conversion failed: ") + SDL_GetError());
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) * 4);
  const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
  SDL_LockSurface(rgba);
  // Copied row by row because a surface's pitch may exceed its pixels: a 3-pixel row is 12 bytes,
  // but padding may follow it, and one block copy would then shift the later rows.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(pixels.data() + row * static_cast<std::size_t>(y),
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(rgba->pitch) * y, row);
  SDL_UnlockSurface(rgba);
  auto texture = Texture::from_rgba(rgba->w, rgba->h, std::move(pixels));
  SDL_FreeSurface(rgba);
  return {std::move(texture), {}};
}

DecodeResult decode_with_sdl_image(std::span<const std::uint8_t> bytes, Format format) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return failure("Picture decode failed: too many bytes");
  // The stream borrows the bytes instead of copying them, so the span must stay alive until the
  // load returns.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return failure(std::string("Picture decode failed: ") + SDL_GetError());
  // The decoder of the format the header was read for, not whichever SDL_image guesses.
  const char* type = format == Format::Png ? "PNG" : format == Format::Jpeg ? "JPG" : format == Format::Gif ? "GIF" : "BMP";
  // The 1 makes SDL_image close rw on success and failure alike; closing it here too would free it
  // twice.
  SDL_Surface* surface = IMG_LoadTyped_RW(rw, 1, type);
  if (!surface) return failure(std::string("Picture decode failed: ") + IMG_GetError());
  return from_surface(surface);
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

// These four readers do no bounds check, so callers test the size first. Bytes 01 02 read as 258
// here and as 513 in le16, whatever the machine's own byte order.
std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t at) { return (b[at] << 8u) | b[at + 1]; }
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) { return (be16(b, at) << 16u) | be16(b, at + 2); }
std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | (b[at + 1] << 8u); }
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16u); }

// Takes 64-bit values so that a 32-bit width above the int range is refused instead of turning
// negative in the cast. A Header made here has both sides at least 1.
std::optional<Header> sized(Format format, std::uint64_t w, std::uint64_t h) {
  if (w == 0 || h == 0 || w > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ||
      h > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
    return std::nullopt;
  return Header{format, static_cast<int>(w), static_cast<int>(h)};
}

// The frame size of the first start-of-frame segment.
std::optional<Header> jpeg_header(std::span<const std::uint8_t> b) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      // Moves by one byte only, since the next 0xFF may be the prefix of the real marker.
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    const std::size_t length = be16(b, at + 2);
    if (length < 2) return std::nullopt;
    // C4, C8 and CC lie inside the frame range but are not frame headers (Huffman tables, a
    // reserved code, arithmetic coding tables), so their bytes must not be read as a size.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > b.size()) return std::nullopt;
      // Height precedes width: after the marker (2 bytes), length (2) and precision (1), height is
      // at offset 5 and width at 7.
      return sized(Format::Jpeg, be16(b, at + 7), be16(b, at + 5));
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // scan or end before any frame
    // The length counts its own two bytes but not the marker's, so a segment of length 16 moves on
    // by 18.
    at += 2 + length;
  }
  return std::nullopt;
}

// The larger of the logical screen and the first image's own size.
std::optional<Header> gif_header(std::span<const std::uint8_t> b) {
  if (b.size() < 13) return std::nullopt;
  std::uint64_t w = le16(b, 6), h = le16(b, 8);
  std::size_t at = 13;
  // A set top bit means a global colour table follows, with 2^(n+1) entries of three bytes, n
  // being the low three bits: n = 0 skips 6 bytes, n = 7 skips 768.
  if (b[10] & 0x80) at += 3u * (2u << (b[10] & 7));
  while (at < b.size()) {
    if (b[at] == 0x2C) {
      if (at + 9 > b.size()) return std::nullopt;
      w = std::max<std::uint64_t>(w, le16(b, at + 5));
      h = std::max<std::uint64_t>(h, le16(b, at + 7));
      return sized(Format::Gif, w, h);
    }
    if (b[at] != 0x21 || at + 2 > b.size()) return std::nullopt;
    at += 2;  // introducer and label, then sub-blocks up to an empty one
    while (at < b.size() && b[at] != 0) at += 1u + b[at];
    // Steps over the empty block that ends the extension. If the data ran out first, at is already
    // at or past the end and the outer loop stops.
    ++at;
  }
  return std::nullopt;
}

std::optional<Header> bmp_header(std::span<const std::uint8_t> b) {
  // 26 bytes cover the size fields of both header forms: the 12-byte core header with unsigned
  // 16-bit sides, and the longer ones with signed 32-bit sides.
  if (b.size() < 26) return std::nullopt;
  if (le32(b, 14) == 12) return sized(Format::Bmp, le16(b, 18), le16(b, 20));
  const auto height = static_cast<std::int32_t>(le32(b, 22));  // negative: rows top to bottom
  const auto width = static_cast<std::int32_t>(le32(b, 18));
  // The smallest int32 has no positive counterpart, so negating it for the size would overflow.
  if (width <= 0 || height == std::numeric_limits<std::int32_t>::min()) return std::nullopt;
  return sized(Format::Bmp, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height < 0 ? -height : height));
}

// Empty when the picture fits the limits; the reason otherwise.
std::string over_limits(const Header& header, const Limits& limits) {
  // Multiplied in 64 bits because two int sides can overflow an int: 65536 x 65536 is already
  // 2^32.
  const auto pixels = static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height);
  if (header.width <= limits.max_width && header.height <= limits.max_height && pixels <= limits.max_pixels) return {};
  return "Picture too large (" + std::to_string(header.width) + " x " + std::to_string(header.height) + ")";
}

}  // namespace

std::optional<Header> read_header(std::span<const std::uint8_t> b) {
  switch (sniff(b)) {
    case Format::Png:
      if (b.size() < 24 || !starts_with(b, 12, "IHDR")) return std::nullopt;
      return sized(Format::Png, be32(b, 16), be32(b, 20));
    case Format::Jpeg: return jpeg_header(b);
    case Format::WebP: {
      int w = 0, h = 0;
      if (!WebPGetInfo(b.data(), b.size(), &w, &h)) return std::nullopt;
      return sized(Format::WebP, static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h));
    }
    case Format::Gif: return gif_header(b);
    case Format::Bmp: return bmp_header(b);
    case Format::Unknown: break;
  }
  return std::nullopt;
}

Format sniff(std::span<const std::uint8_t> b) {
  if (starts_with(b, 0, "\x89PNG\r\n\x1a\n")) return Format::Png;
  if (starts_with(b, 0, "\xff\xd8\xff")) return Format::Jpeg;
  // RIFF also wraps sound and video files, so the form name at byte 8 has to match as well.
  if (starts_with(b, 0, "RIFF") && starts_with(b, 8, "WEBP")) return Format::WebP;
  if (starts_with(b, 0, "GIF8")) return Format::Gif;
  if (starts_with(b, 0, "BM")) return Format::Bmp;
  return Format::Unknown;
}

std::string_view webp_status_name(int status) {
  switch (status) {
    case VP8_STATUS_OK: return "OK";
    case VP8_STATUS_OUT_OF_MEMORY: return "OUT_OF_MEMORY";
    case VP8_STATUS_INVALID_PARAM: return "INVALID_PARAM";
    case VP8_STATUS_BITSTREAM_ERROR: return "BITSTREAM_ERROR";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "UNSUPPORTED_FEATURE";
    case VP8_STATUS_SUSPENDED: return "SUSPENDED";
    case VP8_STATUS_USER_ABORT: return "USER_ABORT";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "NOT_ENOUGH_DATA";
    default: return "UNKNOWN_STATUS";
  }
}

DecodeResult decode_webp(std::span<const std::uint8_t> bytes, const Limits& limits) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return failure("WebP decode failed: library version mismatch");
  // Fills config.input from the header alone, which lets the limits refuse a picture before
  // WebPDecode allocates its pixels.
  auto status = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
  if (status != VP8_STATUS_OK)
    return failure("WebP decode failed: " + std::string(webp_status_name(status)));
  if (auto refused = over_limits({Format::WebP, config.input.width, config.input.height}, limits); !refused.empty())
    return failure(refused);
  // Must be set before decoding: it decides that the output is read through the u.RGBA member
  // below.
  config.output.colorspace = MODE_RGBA;
  status = WebPDecode(bytes.data(), bytes.size(), &config);
  if (status != VP8_STATUS_OK) {
    WebPFreeDecBuffer(&config.output);
    return failure("WebP decode failed: " + std::string(webp_status_name(status)));
  }
  const auto& out = config.output.u.RGBA;
  const int w = config.output.width, h = config.output.height;
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    std::memcpy(pixels.data() + row * static_cast<std::size_t>(y), out.rgba + static_cast<std::ptrdiff_t>(out.stride) * y, row);
  WebPFreeDecBuffer(&config.output);
  return {Texture::from_rgba(w, h, std::move(pixels)), {}};
}

DecodeResult decode(std::span<const std::uint8_t> bytes, const Limits& limits) {
  if (bytes.empty()) return failure("Picture decode failed: no data");
  const Format format = sniff(bytes);
  if (format == Format::Unknown) return failure("Picture decode failed: unknown format");
  if (format == Format::WebP) return decode_webp(bytes, limits);
  const auto header = read_header(bytes);
  if (!header) return failure("Picture decode failed: unreadable header");
  if (auto refused = over_limits(*header, limits); !refused.empty()) return failure(refused);
  return decode_with_sdl_image(bytes, format);
}

bool base64_decode(std::string_view text, std::string& out) {
  // Emptied first, so the old content is gone even when the result is false; out may then hold the
  // bytes decoded before the bad character.
  out.clear();
  out.reserve(text.size() / 4 * 3);
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    // The first '=' ends the text: what follows is not looked at, and leftover bits are dropped.
    if (c == '=' ) break;
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    const int v = base64_value(c);
    if (v < 0) return false;
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    // A byte leaves as soon as eight bits are waiting. For "QUI=", Q (16) and U (20) make 1044 in
    // 12 bits; shifted right by 4 that is 65, 'A'. The 4 bits left and I (8) then give 66, 'B'.
    // Older bits stay in acc, and the mask removes them.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return true;
}

DecodeResult decode_base64(std::string_view text, const Limits& limits) {
  if (text.starts_with("data:")) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return failure("Picture decode failed: malformed data address");
    // Moves only the view, so the caller's string is unchanged. The part before the comma is
    // dropped without being examined.
    text.remove_prefix(comma + 1);
  }
  std::string bytes;
  if (!base64_decode(text, bytes)) return failure("Picture decode failed: invalid base64 text");
  return decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), limits);
}

DecodeResult load_file(const std::string& path, const Limits& limits) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return failure("Picture file not found: " + path);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto result = decode(bytes, limits);
  // Only decode's reasons need the path added; the message for a file that did not open names it
  // already.
  if (!result) result.error += " (" + path + ")";
  return result;
}

std::string save_png(const Texture& texture, const std::string& path) {
  if (texture.width <= 0 || texture.height <= 0 ||
      texture.rgba.size() != static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height) * 4)
    return "Picture has no pixels";
  // The surface borrows the texture's pixels, so freeing it leaves them in place. The size check
  // above keeps SDL's reads, width * 4 bytes a row, inside the vector.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(texture.rgba.data()), texture.width, texture.height, 32, texture.width * 4,
      SDL_PIXELFORMAT_RGBA32);
  if (!surface) return SDL_GetError();
  const int rc = IMG_SavePNG(surface, path.c_str());
  SDL_FreeSurface(surface);
  if (rc != 0) return std::string("Could not write ") + path + ": " + IMG_GetError();
  return {};
}

}  // namespace engine::image
