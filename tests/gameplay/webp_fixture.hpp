#pragma once
// Real WebP pictures for tests, encoded with libwebp.
#include <string>

namespace gameplay_test {

// A w x h picture of one colour (0xRRGGBB) with a lighter diagonal, as base64 WebP text.
std::string WebpBase64(int w, int h, unsigned rgb);
// Valid base64 whose bytes are not a WebP picture the decoder can read.
std::string BrokenWebpBase64();

}  // namespace gameplay_test
