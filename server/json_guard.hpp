#pragma once
// Every JSON text the server reads goes through here. nlohmann parses without recursion, but
// copying, comparing and writing a value back to text recurse once per level, so a small
// body of deeply nested arrays would overflow the stack long after the parse succeeded.
// Texts nested deeper than kMaxJsonDepth are refused before they are parsed.
#include <istream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace varnelo::server {

constexpr int kMaxJsonDepth = 64;

// The deepest nesting of arrays and objects in the text, counting no further than limit + 1;
// brackets inside strings do not count.
int json_depth(std::string_view text, int limit = kMaxJsonDepth);

struct JsonRead {
  nlohmann::json value;  // discarded when error is set
  std::string error;     // empty on success: "not valid JSON" or "nested deeper than 64 levels"
  bool ok() const { return error.empty(); }
};

JsonRead read_json(std::string_view text);
JsonRead read_json(std::istream& in);

}  // namespace varnelo::server
