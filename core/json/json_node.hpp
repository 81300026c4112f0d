#pragma once
// A compact parsed JSON value. The reader builds it with nlohmann's SAX parser (objects are
// plain member vectors, so big objects parse in linear time and keep the sender's order) and
// the typed reader then moves strings out of it into records.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace Varnelo::Network {

class JsonNode {
 public:
  using Array = std::vector<JsonNode>;
  using Member = std::pair<std::string, JsonNode>;
  using Object = std::vector<Member>;
  enum class Kind : std::uint8_t { Null, Bool, Int, UInt, Float, String, Array, Object };

  JsonNode() = default;
  template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, JsonNode>)
  explicit JsonNode(T&& value) : value_(std::forward<T>(value)) {}

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  bool is_null() const { return kind() == Kind::Null; }

  bool as_bool() const { return std::get<bool>(value_); }
  std::int64_t as_int() const { return std::get<std::int64_t>(value_); }
  std::uint64_t as_uint() const { return std::get<std::uint64_t>(value_); }
  double as_float() const { return std::get<double>(value_); }
  std::string& as_string() { return std::get<std::string>(value_); }
  const std::string& as_string() const { return std::get<std::string>(value_); }
  Array& as_array() { return std::get<Array>(value_); }
  const Array& as_array() const { return std::get<Array>(value_); }
  Object& as_object() { return std::get<Object>(value_); }
  const Object& as_object() const { return std::get<Object>(value_); }

  // The member of an object with exactly this name, or null when absent or not an object.
  const JsonNode* member(std::string_view name) const;

 private:
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object>
      value_;
};

const char* KindName(JsonNode::Kind kind);

// Nesting deeper than this is refused: no record of the game goes past a handful of levels,
// and a hostile message must not cost stack or time.
inline constexpr std::size_t kMaxJsonDepth = 64;

// Parses one JSON text. On failure returns false and sets error to the parser's message.
bool ParseJson(std::string_view text, JsonNode& out, std::string& error);

}  // namespace Varnelo::Network
