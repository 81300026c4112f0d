/*
 * Turns encoded pictures into RGBA textures and writes textures back as PNG. File and base64 input
 * both end in decode, which picks a decoder from the leading bytes, so file extensions and
 * declared media types play no part. Both decoders copy their rows into one tightly packed buffer
 * for the texture. Failures come back as text in the result, with a null texture.
 */
#include "engine/image/decode.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <webp/decode.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace engine::image {

namespace {

bool starts_with(std::span<const std::uint8_t> b, std::size_t at, std::string_view sig) {
  // The length check comes first, so input shorter than the signature is a mismatch and memcmp
  // stays inside the buffer.
  if (b.size() < at + sig.size()) return false;
  return std::memcmp(b.data() + at, sig.data(), sig.size()) == 0;
}

DecodeResult failure(std::string message) { return {nullptr, std::move(message)}; }

// Takes ownership of the loaded surface and frees it whether or not the conversion succeeds, so
// callers must not touch it afterwards.
DecodeResult from_surface(SDL_Surface* loaded) {
  // RGBA32 names a byte order, R, G, B, A in memory on any endianness, which is the layout the
  // texture buffer uses.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return failure(std::string("Picture conversion failed: ") + SDL_GetError());
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) * 4);
  const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
  SDL_LockSurface(rgba);
  // Copied row by row because the surface's pitch may exceed width * 4; one block copy would carry
  // the padding along and skew the picture.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(pixels.data() + row * static_cast<std::size_t>(y),
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(rgba->pitch) * y, row);
  SDL_UnlockSurface(rgba);
  auto texture = Texture::from_rgba(rgba->w, rgba->h, std::move(pixels));
  SDL_FreeSurface(rgba);
  return {std::move(texture), {}};
}

DecodeResult decode_with_sdl_image(std::span<const std::uint8_t> bytes) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return failure(std::string("Picture decode failed: ") + SDL_GetError());
  // The 1 makes SDL_image close rw itself, on failure too, so it must not be closed again here.
  SDL_Surface* surface = IMG_Load_RW(rw, 1);
  if (!surface) return failure(std::string("Picture decode failed: ") + IMG_GetError());
  return from_surface(surface);
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  // Accepts the URL-safe characters '-' and '_' alongside the standard '+' and '/', so either
  // alphabet decodes.
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

}  // namespace

Format sniff(std::span<const std::uint8_t> b) {
  if (starts_with(b, 0, "\x89PNG\r\n\x1a\n")) return Format::Png;
  if (starts_with(b, 0, "\xff\xd8\xff")) return Format::Jpeg;
  // A RIFF container can hold other media, so the tag at offset 8 is needed as well; the four
  // bytes between are the chunk size, which varies by file.
  if (starts_with(b, 0, "RIFF") && starts_with(b, 8, "WEBP")) return Format::WebP;
  if (starts_with(b, 0, "GIF8")) return Format::Gif;
  if (starts_with(b, 0, "BM")) return Format::Bmp;
  return Format::Unknown;
}

// Takes a plain int so that the header need not include libwebp's own.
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

DecodeResult decode_webp(std::span<const std::uint8_t> bytes) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return failure("WebP decode failed: library version mismatch");
  // Reads only the header into config.input, so bad data is rejected with a status before any
  // pixel buffer is allocated.
  auto status = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
  if (status != VP8_STATUS_OK)
    return failure("WebP decode failed: " + std::string(webp_status_name(status)));
  config.output.colorspace = MODE_RGBA;
  status = WebPDecode(bytes.data(), bytes.size(), &config);
  if (status != VP8_STATUS_OK) {
    // The output buffer belongs to libwebp, so both this path and the successful one release it,
    // the latter only after the rows are copied out.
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

DecodeResult decode(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return failure("Picture decode failed: no data");
  switch (sniff(bytes)) {
    case Format::WebP: return decode_webp(bytes);
    case Format::Unknown: return failure("Picture decode failed: unknown format");
    // PNG, JPEG, GIF and BMP all end up here.
    default: return decode_with_sdl_image(bytes);
  }
}

bool base64_decode(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size() / 4 * 3);
  // acc collects six bits per character and bits counts those not yet written out. For "TWFu", T
  // (19) and W (22) make 1238 with 12 bits; shifting right by 4 gives 77, 'M', and 4 bits wait for
  // the next character. Old high bits may fall off acc harmlessly, since just the low bits are
  // read.
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    // Padding ends the decoding: later text is not examined, and leftover bits short of a byte are
    // dropped.
    if (c == '=' ) break;
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    const int v = base64_value(c);
    // out keeps the bytes decoded so far, so callers should use it only when the result is true.
    if (v < 0) return false;
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return true;
}

DecodeResult decode_base64(std::string_view text) {
  if (text.starts_with("data:")) {
    // Everything up to the first comma is dropped unread; the format still comes from the decoded
    // bytes.
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return failure("Picture decode failed: malformed data address");
    text.remove_prefix(comma + 1);
  }
  std::string bytes;
  if (!base64_decode(text, bytes)) return failure("Picture decode failed: invalid base64 text");
  return decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

DecodeResult load_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return failure("Picture file not found: " + path);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto result = decode(bytes);
  if (!result) result.error += " (" + path + ")";
  return result;
}

std::string save_png(const Texture& texture, const std::string& path) {
  // The surface below reads width * height * 4 bytes straight from the texture, so a buffer of
  // another size must be refused first.
  if (texture.width <= 0 || texture.height <= 0 ||
      texture.rgba.size() != static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height) * 4)
    return "Picture has no pixels";
  // Borrows the texture's pixels without copying them, so the texture must outlive the surface,
  // and freeing the surface leaves the pixels alone.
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
