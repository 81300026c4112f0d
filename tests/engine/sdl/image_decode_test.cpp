// Picture decoding: PNG, JPEG and WebP into textures, and failures named by the decoder.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/image/decode.hpp"
#include "engine/image/texture_cache.hpp"

namespace engine::image {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 4 x 2: a red, green, blue, white row above a half-transparent black row.
std::vector<std::uint8_t> sample_pixels() {
  // Four bytes a pixel in the order R, G, B, A, rows from the top with no padding: 4 * 2 * 4 = 32
  // bytes.
  return {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255,
          0,   0, 0, 128, 0, 0,   0, 128, 0, 0, 0,   128, 0,   0,   0,   128};
}

Bytes webp_bytes() {
  const auto px = sample_pixels();
  std::uint8_t* out = nullptr;
  // The 16 is the stride in bytes, 4 pixels of 4 bytes. The encoder allocates the output itself,
  // so it is copied into a vector and then given back with WebPFree.
  const std::size_t size = WebPEncodeLosslessRGBA(px.data(), 4, 2, 16, &out);
  Bytes bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

// The process id keeps test programs that run side by side off each other's files. It comes after
// the extension, so a reader of such a file has to go by its contents and not by its name.
std::filesystem::path temp(const std::string& name) {
  return std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
}

Bytes read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Goes through a file because save_png writes to a path; it returns an error text, empty on
// success. The check is an EXPECT since ASSERT cannot be used in a function that returns a value.
Bytes png_bytes() {
  const auto path = temp("sample.png");
  EXPECT_EQ(save_png(*Texture::from_rgba(4, 2, sample_pixels()), path.string()), "");
  Bytes b = read_all(path);
  std::filesystem::remove(path);
  return b;
}

Bytes jpeg_bytes() {
  // One flat colour, which JPEG's lossy coding hardly changes, so a test can compare it with a
  // small tolerance.
  std::vector<std::uint8_t> px(64 * 64 * 4, 0);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = 250;
    px[i + 3] = 255;
  }
  // The surface borrows these pixels without copying them, so the vector must outlive it; freeing
  // the surface leaves the vector alone.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), 64, 64, 32, 64 * 4, SDL_PIXELFORMAT_RGBA32);
  const auto path = temp("sample.jpg");
  EXPECT_EQ(IMG_SaveJPG(s, path.string().c_str(), 95), 0) << IMG_GetError();
  SDL_FreeSurface(s);
  Bytes b = read_all(path);
  std::filesystem::remove(path);
  return b;
}

// Packs three bytes into 24 bits and writes them as four 6-bit characters. Bytes past the end
// count as zero and their characters become '='. For "hi", 0x686900 splits into 26, 6, 36 and 0,
// which gives "aGk=".
std::string base64(const Bytes& b) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < b.size(); i += 3) {
    const unsigned n = (unsigned{b[i]} << 16) | (i + 1 < b.size() ? unsigned{b[i + 1]} << 8 : 0u) |
                       (i + 2 < b.size() ? unsigned{b[i + 2]} : 0u);
    out += abc[(n >> 18) & 63];
    out += abc[(n >> 12) & 63];
    out += i + 1 < b.size() ? abc[(n >> 6) & 63] : '=';
    out += i + 2 < b.size() ? abc[n & 63] : '=';
  }
  return out;
}

TEST(ImageDecode, LosslessFormatsKeepEveryPixel) {
  for (const auto& [name, bytes] : {std::pair{"webp", webp_bytes()}, std::pair{"png", png_bytes()}}) {
    auto r = decode(bytes);
    ASSERT_TRUE(r) << name << ": " << r.error;
    EXPECT_EQ(r.texture->width, 4) << name;
    EXPECT_EQ(r.texture->height, 2) << name;
    EXPECT_EQ(r.texture->rgba, sample_pixels()) << name;
  }
}

TEST(ImageDecode, JpegDecodesToOpaqueRgba) {
  auto r = decode(jpeg_bytes());
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.texture->width, 64);
  EXPECT_EQ(r.texture->rgba.size(), 64u * 64u * 4u);
  EXPECT_NEAR(r.texture->rgba[0], 250, 6);
  // JPEG carries no alpha, so the decoder has to fill it in as opaque.
  EXPECT_EQ(r.texture->rgba[3], 255);
}

TEST(ImageDecode, FormatsAreRecognisedBySignature) {
  EXPECT_EQ(sniff(webp_bytes()), Format::WebP);
  EXPECT_EQ(sniff(png_bytes()), Format::Png);
  EXPECT_EQ(sniff(jpeg_bytes()), Format::Jpeg);
  EXPECT_EQ(sniff(Bytes{'G', 'I', 'F', '8', '9', 'a'}), Format::Gif);
  EXPECT_EQ(sniff(Bytes{1, 2, 3}), Format::Unknown);
}

TEST(ImageDecode, WebPFailuresNameTheDecoderStatus) {
  const Bytes good = webp_bytes();
  Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  Bytes corrupt = good;
  // Starts after the RIFF header, the chunk header and the 0x2f signature byte, so the data still
  // counts as lossless WebP and the failure comes from its contents. The flip also turns the
  // version, the top three bits of byte 24, from 0 into 2.
  for (std::size_t i = 21; i < corrupt.size(); ++i) corrupt[i] = static_cast<std::uint8_t>(corrupt[i] ^ 0x5A);
  // These 12 bytes are just enough to be recognised as WebP, with nothing of the picture behind
  // them.
  Bytes header_only(good.begin(), good.begin() + 12);
  struct Case {
    const char* name;
    Bytes bytes;
    const char* status;
  };
  for (const auto& c : {Case{"truncated", truncated, "NOT_ENOUGH_DATA"}, Case{"corrupt", corrupt, "BITSTREAM_ERROR"},
                        Case{"header only", header_only, "NOT_ENOUGH_DATA"}}) {
    auto r = decode(c.bytes);
    EXPECT_FALSE(r) << c.name;
    EXPECT_EQ(r.texture, nullptr);
    EXPECT_NE(r.error.find(c.status), std::string::npos) << c.name << ": " << r.error;
  }
  EXPECT_EQ(webp_status_name(VP8_STATUS_INVALID_PARAM), "INVALID_PARAM");
}

TEST(ImageDecode, OtherBadInputIsAClearError) {
  const Bytes png = png_bytes();
  struct Case {
    const char* name;
    Bytes bytes;
    const char* says;
  };
  // The 30 bytes of the cut PNG hold its signature and the whole size header, so it is recognised
  // and fails only in the decoder.
  for (const auto& c : {Case{"empty", {}, "no data"}, Case{"unknown", Bytes{'h', 'e', 'l', 'l', 'o'}, "unknown format"},
                        Case{"cut png", Bytes(png.begin(), png.begin() + 30), "decode failed"}}) {
    auto r = decode(c.bytes);
    EXPECT_FALSE(r) << c.name;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.name << ": " << r.error;
  }
}

TEST(ImageDecode, Base64TextWithOrWithoutADataPrefix) {
  const std::string text = base64(webp_bytes());
  for (const std::string& input : {text, "data:image/webp;base64," + text, text.substr(0, 10) + "\n" + text.substr(10)}) {
    auto r = decode_base64(input);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.texture->rgba, sample_pixels());
  }
  EXPECT_NE(decode_base64("not*base64").error.find("base64"), std::string::npos);
  // A data prefix with no comma has no place where the text could begin.
  EXPECT_NE(decode_base64("data:image/png;base64").error.find("malformed"), std::string::npos);
  std::string out;
  ASSERT_TRUE(base64_decode("aGk", out));  // padding left off
  EXPECT_EQ(out, "hi");
}

// The checksum PNG puts after each chunk, computed bit by bit. 0 - (c & 1) is all ones when the
// low bit is set and zero otherwise, so the polynomial is mixed in without a branch.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= data[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// The sample pictures with a size of our choosing written into their headers: a few bytes that
// declare a picture of gigabytes, as a hostile server would send.
Bytes png_declaring(std::uint32_t w, std::uint32_t h) {
  Bytes b = png_bytes();
  for (int i = 0; i < 4; ++i) {
    // The width is at byte 16, after 8 of signature, 4 of length and 4 of type, and the height
    // follows at 20, both big-endian: 10000 is written as 00 00 27 10.
    b[16 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
    b[20 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
  }
  // 4 bytes of type and 13 of data make 17, and the checksum is stored right after them at 12 + 17
  // = 29. Left as it was, it would no longer match the changed size.
  const std::uint32_t crc = crc32(b.data() + 12, 17);  // type and data of IHDR
  for (int i = 0; i < 4; ++i) b[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return b;
}

Bytes webp_declaring(std::uint32_t w, std::uint32_t h) {
  Bytes b = webp_bytes();  // lossless: "VP8L", then 0x2f and 14 bits each of width - 1, height - 1
  EXPECT_EQ(b[20], 0x2f);
  std::uint32_t bits = b[21] | (b[22] << 8) | (b[23] << 16) | (static_cast<std::uint32_t>(b[24]) << 24);
  // Replaces the low 28 bits and keeps the top four, which hold the alpha flag and the version.
  // Sizes from 1 to 16384 fit; 16383 is stored as 0x3FFE.
  bits = (bits & ~0x0FFFFFFFu) | ((w - 1) & 0x3FFF) | (((h - 1) & 0x3FFF) << 14);
  for (int i = 0; i < 4; ++i) b[21 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return b;
}

TEST(ImageDecode, HeadersAreReadBeforeAnyPixel) {
  struct Case {
    const char* name;
    Bytes bytes;
    Format format;
    int w, h;
  };
  for (const auto& c : {Case{"png", png_bytes(), Format::Png, 4, 2}, Case{"webp", webp_bytes(), Format::WebP, 4, 2},
                        Case{"jpeg", jpeg_bytes(), Format::Jpeg, 64, 64},
                        Case{"png bomb", png_declaring(10000, 10000), Format::Png, 10000, 10000},
                        Case{"webp bomb", webp_declaring(16383, 16383), Format::WebP, 16383, 16383}}) {
    SCOPED_TRACE(c.name);
    auto header = read_header(c.bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->format, c.format);
    EXPECT_EQ(header->width, c.w);
    EXPECT_EQ(header->height, c.h);
  }
  EXPECT_FALSE(read_header(Bytes{'G', 'I', 'F', '8', '9', 'a'}));
  const Bytes png = png_bytes();
  // Cut at byte 20, where the height starts: a width alone is not a header.
  EXPECT_FALSE(read_header(Bytes(png.begin(), png.begin() + 20)));
}

TEST(ImageDecode, PicturesPastTheLimitsAreRefusedUndecoded) {
  // Width, height and total pixels. 100 x 31 keeps within both sides but has 3100 pixels, over the
  // 3000 allowed.
  const Limits small{100, 50, 3000};
  struct Case {
    const char* name;
    Bytes bytes;
    Limits limits;
    bool decoded;
  };
  for (const auto& c : {Case{"png bomb", png_declaring(10000, 10000), {}, false},
                        Case{"webp bomb", webp_declaring(16383, 16383), {}, false},
                        Case{"too wide", png_declaring(101, 1), small, false},
                        Case{"too high", png_declaring(1, 51), small, false},
                        Case{"too many pixels", png_declaring(100, 31), small, false},
                        Case{"jpeg too many pixels", jpeg_bytes(), Limits{64, 64, 64 * 63}, false},
                        Case{"webp at the limits", webp_bytes(), Limits{4, 2, 8}, true},
                        Case{"png at the limits", png_bytes(), Limits{4, 2, 8}, true}}) {
    SCOPED_TRACE(c.name);
    auto r = decode(c.bytes, c.limits);
    EXPECT_EQ(r.ok(), c.decoded) << r.error;
    if (!c.decoded) {
      // The altered files hold pixel data for 4 x 2 only and could fail to decode anyway, so the
      // message has to show that the size was the reason.
      EXPECT_NE(r.error.find("too large"), std::string::npos) << r.error;
    }
  }
  EXPECT_NE(decode_base64(base64(webp_declaring(16383, 16383))).error.find("too large"), std::string::npos);
}

TEST(TextureCache, HeldToItsByteBudgetLeastRecentlyUsedFirstOut) {
  auto picture = [](int w) { return Texture::from_rgba(w, 1, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * 4)); };
  TextureCache cache(100);  // bytes of pixels: a picture of width w takes 4 w
  cache.put("a", picture(10));
  cache.put("b", picture(10));
  cache.put("c", picture(4));
  EXPECT_EQ(cache.bytes(), 96u);
  EXPECT_TRUE(cache.find("a"));  // a is now the most recent: b goes first
  // 96 + 20 = 116 is over the budget; dropping b's 40 brings it to 76.
  cache.put("d", picture(5));
  EXPECT_FALSE(cache.find("b"));
  EXPECT_TRUE(cache.find("a") && cache.find("c") && cache.find("d"));
  EXPECT_EQ(cache.bytes(), 76u);
  cache.put("a", picture(2));  // replacing frees the old picture's bytes
  EXPECT_EQ(cache.bytes(), 44u);
  // 26 * 4 = 104 bytes, more than the budget of 100.
  cache.put("huge", picture(26));  // larger than the whole budget: not kept, nothing else lost
  EXPECT_FALSE(cache.find("huge"));
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_LE(cache.bytes(), cache.budget());
}

TEST(ImageDecode, FilesLoadAndMissingOnesSaySo) {
  const auto path = temp("file.webp");
  {
    const Bytes b = webp_bytes();
    // The stream is a temporary, flushed and closed at the end of this statement, so the file is
    // complete before it is loaded.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  auto r = load_file(path.string());
  // Removed before the first ASSERT, which would return early and leave the file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.texture->width, 4);
  EXPECT_NE(load_file("/nonexistent/picture.png").error.find("not found"), std::string::npos);
}

}  // namespace
}  // namespace engine::image
