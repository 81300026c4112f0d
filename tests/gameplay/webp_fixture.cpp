/*
 * Makes pictures in memory as base64 text, the form in which the stage options take their images.
 * WebpBase64 paints RGBA pixels, encodes them with libwebp and hands the bytes to Base64.
 * BrokenWebpBase64 sends fixed bytes through the same Base64, so its text is well formed and only
 * the picture inside is bad.
 */
#include "gameplay/webp_fixture.hpp"

#include <webp/encode.h>

#include <cstdint>
#include <vector>

namespace gameplay_test {

namespace {
std::string Base64(const std::uint8_t* data, std::size_t n) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < n; i += 3) {
    // Packs up to three bytes into 24 bits and emits four characters of six bits each. Missing
    // bytes count as zero and become '=': the single byte 0x4D gives "TQ==".
    const std::uint32_t b = (std::uint32_t{data[i]} << 16) | (i + 1 < n ? std::uint32_t{data[i + 1]} << 8 : 0u) |
                            (i + 2 < n ? std::uint32_t{data[i + 2]} : 0u);
    out += kAlphabet[(b >> 18) & 63];
    out += kAlphabet[(b >> 12) & 63];
    out += i + 1 < n ? kAlphabet[(b >> 6) & 63] : '=';
    out += i + 2 < n ? kAlphabet[b & 63] : '=';
  }
  return out;
}
}  // namespace

std::string WebpBase64(int w, int h, unsigned rgb) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
      // Four of every 16 diagonals are striped. The OR sets one bit, so 0x80 becomes 0xC0, while a
      // channel that already has the bit, such as 0xFF, does not change.
      const bool stripe = (x + y) % 16 < 4;
      p[0] = static_cast<std::uint8_t>(((rgb >> 16) & 0xFF) | (stripe ? 0x40 : 0));
      p[1] = static_cast<std::uint8_t>(((rgb >> 8) & 0xFF) | (stripe ? 0x40 : 0));
      p[2] = static_cast<std::uint8_t>((rgb & 0xFF) | (stripe ? 0x40 : 0));
      p[3] = 255;
    }
  // libwebp allocates this buffer, so it is released with WebPFree, after Base64 has copied its
  // contents into text.
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeRGBA(px.data(), w, h, w * 4, 80, &out);
  std::string text = Base64(out, size);
  WebPFree(out);
  return text;
}

std::string BrokenWebpBase64() {
  const std::uint8_t bytes[] = {'R', 'I', 'F', 'F', 0x20, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' ',
                                0x10, 0, 0, 0, 0xde, 0xad, 0xbe, 0xef, 1, 2, 3, 4, 5, 6, 7, 8};
  return Base64(bytes, sizeof bytes);
}

}  // namespace gameplay_test
