/*
 * Reads integers out of text and JSON members, bringing each accepted form down to a 64-bit value
 * before one shared range check. out_of_range runs the same reading over several keys to name the
 * first bad one.
 */
#include "server/numbers.hpp"

#include <charconv>
#include <cmath>

namespace varnelo::server {

std::optional<std::int64_t> parse_int64(std::string_view text, std::int64_t lo, std::int64_t hi) {
  if (text.empty() || text.size() > 32) return std::nullopt;
  std::int64_t v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // Requiring ptr to reach the end refuses trailing characters, as in "12a".
  if (ec != std::errc() || ptr != end || v < lo || v > hi) return std::nullopt;
  return v;
}

namespace {

// Separates text that is no number, left as Missing, from digits that parse_int64 refuses, which
// are Bad.
bool decimal_text(const std::string& s) {
  std::size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

}  // namespace

IntField int_field(const nlohmann::json& obj, const char* key, std::int64_t lo, std::int64_t hi) {
  using State = IntField::State;
  IntField f;
  if (!obj.is_object()) return f;
  const auto it = obj.find(key);
  if (it == obj.end()) return f;
  auto in_range = [&](std::int64_t v) {
    f.value = v;
    f.state = v >= lo && v <= hi ? State::Ok : State::Bad;
    return f;
  };
  // is_number_integer() also holds for unsigned values, hence the second test.
  if (it->is_number_integer() && !it->is_number_unsigned()) return in_range(it->get<std::int64_t>());
  if (it->is_number_unsigned()) {
    const auto v = it->get<std::uint64_t>();
    // Checked before the cast, which would turn larger values negative.
    if (v > static_cast<std::uint64_t>(kInt64Max)) {
      f.state = State::Bad;
      return f;
    }
    return in_range(static_cast<std::int64_t>(v));
  }
  if (it->is_number_float()) {
    // Beyond 2^53 a double no longer names one integer.
    const double d = it->get<double>();
    if (!std::isfinite(d) || d < -9e15 || d > 9e15) {
      f.state = State::Bad;
      return f;
    }
    // The cast drops the fraction, so 2.7 is read as 2.
    return in_range(static_cast<std::int64_t>(d));
  }
  if (it->is_string()) {
    const auto& s = it->get_ref<const std::string&>();
    if (!decimal_text(s)) return f;
    const auto v = parse_int64(s);
    // Twenty nines pass decimal_text but overflow 64 bits, so they end up Bad.
    if (!v) {
      f.state = State::Bad;
      return f;
    }
    return in_range(*v);
  }
  return f;
}

std::string out_of_range(const nlohmann::json& obj, std::initializer_list<const char*> keys, std::int64_t lo,
                         std::int64_t hi) {
  for (const char* k : keys)
    if (int_field(obj, k, lo, hi).state == IntField::State::Bad) return k;
  return {};
}

}  // namespace varnelo::server
