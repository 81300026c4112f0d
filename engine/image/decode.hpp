#pragma once
// Picture decoding into engine textures. Works without a window: headless clients decode
// question pictures too. PNG and JPEG go through SDL2_image, WebP through libwebp so that a
// failure carries the decoder's own status name.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/ui/texture.hpp"

namespace engine::image {

struct DecodeResult {
  TexturePtr texture;  // set on success
  std::string error;   // set on failure, e.g. "WebP decode failed: BITSTREAM_ERROR"

  bool ok() const { return texture != nullptr; }
  explicit operator bool() const { return ok(); }
};

enum class Format { Unknown, Png, Jpeg, WebP, Gif, Bmp };

// Recognises the format from the first bytes.
Format sniff(std::span<const std::uint8_t> bytes);

// The size a picture declares, read from its header alone (no pixels are decoded).
struct Header {
  Format format = Format::Unknown;
  int width = 0;
  int height = 0;
};
// Empty when the header cannot be read.
std::optional<Header> read_header(std::span<const std::uint8_t> bytes);

// The largest picture a caller takes. A few bytes can declare a picture of gigabytes, so the
// header is checked against these before anything is decoded; the default suits any picture
// the game shows.
struct Limits {
  int max_width = 4096;
  int max_height = 4096;
  std::uint64_t max_pixels = std::uint64_t{4096} * 4096;
};

// Any supported format, chosen by its signature.
DecodeResult decode(std::span<const std::uint8_t> bytes, const Limits& limits = {});
DecodeResult decode_webp(std::span<const std::uint8_t> bytes, const Limits& limits = {});
// A picture given as base64 text (a "data:...;base64," prefix is allowed).
DecodeResult decode_base64(std::string_view text, const Limits& limits = {});
DecodeResult load_file(const std::string& path, const Limits& limits = {});

// libwebp's VP8StatusCode by name ("OK", "BITSTREAM_ERROR", "NOT_ENOUGH_DATA", ...).
std::string_view webp_status_name(int status);

// Standard base64 (padding optional, whitespace skipped); false on a character outside the
// alphabet.
bool base64_decode(std::string_view text, std::string& out);

// Writes RGBA pixels as a PNG file; empty on success, the reason otherwise.
std::string save_png(const Texture& texture, const std::string& path);

}  // namespace engine::image
