#pragma once
// A value that carries its own check: a counter, a payload derived from it, and a checksum of
// both. Any mix of two writes, or a cut, fails to decode.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace test_support {

inline constexpr std::string_view kKey = "durability.state";

inline std::uint32_t checksum(std::string_view text) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

// Big enough (several KiB) that a torn write has room to show.
inline std::string body(long n) {
  std::string text = std::to_string(n) + ":";
  for (int i = 0; i < 4000; ++i) text += static_cast<char>('a' + (n + i) % 26);
  text += "\t\n\\";  // escaped characters must survive too
  return text;
}

inline std::string encode(long n) {
  std::string text = body(n);
  return text + "#" + std::to_string(checksum(text));
}

// The counter; 0 for an empty value (nothing written yet); nothing when the value is damaged.
inline std::optional<long> decode(std::string_view value) {
  if (value.empty()) return 0;
  auto hash = value.rfind('#');
  if (hash == std::string_view::npos) return std::nullopt;
  std::string_view text = value.substr(0, hash);
  if (std::to_string(checksum(text)) != value.substr(hash + 1)) return std::nullopt;
  auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  long n = std::stol(std::string(text.substr(0, colon)));
  if (n <= 0 || body(n) != text) return std::nullopt;
  return n;
}

}  // namespace test_support
