#pragma once
// Scanning JSON text that may be broken: what the secret maskers need to find a member's value
// without parsing.
#include <cctype>
#include <cstddef>
#include <string_view>

namespace Varnelo::Network::json_text {

// End of the string literal whose opening quote is at `open` (the index of its closing quote),
// or npos when the text ends first.
inline std::size_t LiteralEnd(std::string_view text, std::size_t open) {
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i;
    }
  }
  return std::string_view::npos;
}

// The first index from `i` that is not white space; any white space, since broken text is
// exactly when a secret must still be found.
inline std::size_t SkipSpace(std::string_view text, std::size_t i) {
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

}  // namespace Varnelo::Network::json_text
