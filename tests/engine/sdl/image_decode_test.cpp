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

namespace engine::image {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 4 x 2: a red, green, blue, white row above a half-transparent black row.
std::vector<std::uint8_t> sample_pixels() {
  return {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255,
          0,   0, 0, 128, 0, 0,   0, 128, 0, 0, 0,   128, 0,   0,   0,   128};
}

Bytes webp_bytes() {
  const auto px = sample_pixels();
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(px.data(), 4, 2, 16, &out);
  Bytes bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

std::filesystem::path temp(const std::string& name) {
  return std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
}

Bytes read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes png_bytes() {
  const auto path = temp("sample.png");
  EXPECT_EQ(save_png(*Texture::from_rgba(4, 2, sample_pixels()), path.string()), "");
  Bytes b = read_all(path);
  std::filesystem::remove(path);
  return b;
}

Bytes jpeg_bytes() {
  std::vector<std::uint8_t> px(64 * 64 * 4, 0);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = 250;
    px[i + 3] = 255;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), 64, 64, 32, 64 * 4, SDL_PIXELFORMAT_RGBA32);
  const auto path = temp("sample.jpg");
  EXPECT_EQ(IMG_SaveJPG(s, path.string().c_str(), 95), 0) << IMG_GetError();
  SDL_FreeSurface(s);
  Bytes b = read_all(path);
  std::filesystem::remove(path);
  return b;
}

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
  for (std::size_t i = 21; i < corrupt.size(); ++i) corrupt[i] = static_cast<std::uint8_t>(corrupt[i] ^ 0x5A);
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
  EXPECT_NE(decode_base64("data:image/png;base64").error.find("malformed"), std::string::npos);
  std::string out;
  ASSERT_TRUE(base64_decode("aGk", out));  // padding left off
  EXPECT_EQ(out, "hi");
}

TEST(ImageDecode, FilesLoadAndMissingOnesSaySo) {
  const auto path = temp("file.webp");
  {
    const Bytes b = webp_bytes();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  auto r = load_file(path.string());
  std::filesystem::remove(path);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.texture->width, 4);
  EXPECT_NE(load_file("/nonexistent/picture.png").error.find("not found"), std::string::npos);
}

}  // namespace
}  // namespace engine::image
