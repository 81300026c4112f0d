/*
 * Turns Base64 text into a texture in two steps, text to bytes and bytes to picture, and returns
 * either the texture or the reason for the failure.
 */
#include "gameplay/webp_text.hpp"

#include "engine/image/decode.hpp"
#include "network/api/api_client.hpp"

namespace Varnelo {

WebpText DecodeWebpText(std::string_view imageAsBase64String) {
  WebpText out;
  std::string bytes;
  if (!engine::image::base64_decode(imageAsBase64String, bytes)) {
    out.notBase64 = true;
    out.error = "The input is not a valid Base-64 string.";
    return out;
  }
  auto result = engine::image::decode_webp({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                                           Network::PictureLimits(Network::PictureKind::Question));
  if (result) {
    out.texture = result.texture;
    return out;
  }
  // "WebP decode failed: BITSTREAM_ERROR" -> "BITSTREAM_ERROR"
  out.error = result.error;
  // The last separator counts, so "a: b: c" becomes "c", and an error without one stays whole.
  if (auto colon = out.error.rfind(": "); colon != std::string::npos) out.error = out.error.substr(colon + 2);
  return out;
}

}  // namespace Varnelo
