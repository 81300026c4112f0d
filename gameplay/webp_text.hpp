#pragma once
// Pictures that the servers send as base64 text of WebP files.
#include <string>
#include <string_view>

#include "engine/ui/texture.hpp"

namespace Varnelo {

struct WebpText {
  engine::TexturePtr texture;  // set on success
  std::string error;           // the decoder's status name, or why the text is not base64
  bool notBase64 = false;
};

WebpText DecodeWebpText(std::string_view imageAsBase64String);

}  // namespace Varnelo
