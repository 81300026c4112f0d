/*
 * Counts bracket depth in one pass over the raw text and hands it to nlohmann only when it stays
 * within the limit; the stream reader drains its input and takes the same path.
 */
#include "server/json_guard.hpp"

#include <sstream>

namespace varnelo::server {

int json_depth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Unmatched closers are ignored here and left for the parser to reject.
      --depth;
    }
  }
  return deepest;
}

JsonRead read_json(std::string_view text) {
  JsonRead r;
  if (json_depth(text) > kMaxJsonDepth) {
    r.value = nlohmann::json::value_t::discarded;
    r.error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return r;
  }
  // With exceptions turned off, a syntax error comes back as a discarded value.
  r.value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (r.value.is_discarded()) r.error = "not valid JSON";
  return r;
}

JsonRead read_json(std::istream& in) {
  std::ostringstream text;
  text << in.rdbuf();
  return read_json(std::string_view(text.str()));
}

}  // namespace varnelo::server
