#pragma once
// Reading the members of a client's request body or socket message, shared by the rules' files.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "server/json_guard.hpp"
#include "server/numbers.hpp"
#include "server/wire.hpp"

namespace varnelo::server {

// Reads an integer member that a client may send as a number or as decimal text.
inline std::optional<std::int64_t> int_of(const json& obj, const char* key) {
  const auto f = int_field(obj, key);
  return f.ok() ? std::optional<std::int64_t>(f.value) : std::nullopt;
}

inline std::string str_of(const json& obj, const char* key) {
  if (!obj.is_object()) return {};
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

inline bool names_member(const json& data, const char* key, std::uint64_t member) {
  auto v = int_of(data, key);
  return v && *v >= 0 && static_cast<std::uint64_t>(*v) == member;
}

// Ids and counts beyond their type's range are refused rather than cut down to another value:
// small ones to int, member ids (and answers) to 64 bits. The text names the first bad one.
inline std::string bad_numbers(const json& obj, std::initializer_list<const char*> small,
                        std::initializer_list<const char*> wide = {}) {
  std::string bad = out_of_range(obj, small, kIntMin, kIntMax);
  if (bad.empty()) bad = out_of_range(obj, wide);
  if (bad.empty()) bad = out_of_range(obj, {"memberId", "answer"});
  return bad.empty() ? bad : bad + " is out of range.";
}

}  // namespace varnelo::server
