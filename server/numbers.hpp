#pragma once
// Numbers from peers (ids, pages, counts) read with their range checked: a value that does
// not fit is refused, never wrapped or overflowed into another one.
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace varnelo::server {

// Whole decimal text ("-12", "42"), nothing else, within [lo, hi].
std::optional<std::int64_t> parse_int64(std::string_view text,
                                        std::int64_t lo = std::numeric_limits<std::int64_t>::min(),
                                        std::int64_t hi = std::numeric_limits<std::int64_t>::max());

// An integer member that a client may send as a number or as decimal text.
struct IntField {
  enum class State { Missing, Ok, Bad } state = State::Missing;
  std::int64_t value = 0;
  bool ok() const { return state == State::Ok; }
};
// Missing: absent, or not a number at all (null, text that is no number). Bad: a number or
// decimal text outside [lo, hi], or a number too large to be exact.
IntField int_field(const nlohmann::json& obj, const char* key,
                   std::int64_t lo = std::numeric_limits<std::int64_t>::min(),
                   std::int64_t hi = std::numeric_limits<std::int64_t>::max());

// The first of keys whose value is Bad within [lo, hi]; empty when none is.
std::string out_of_range(const nlohmann::json& obj, std::initializer_list<const char*> keys,
                         std::int64_t lo = std::numeric_limits<std::int64_t>::min(),
                         std::int64_t hi = std::numeric_limits<std::int64_t>::max());

constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

}  // namespace varnelo::server
