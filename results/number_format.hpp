#pragma once
// Numbers and placeholders as the lobby's texts show them: thousands separators and the
// shortest decimal form, both independent of the device's locale.
#include <charconv>
#include <cstdint>
#include <string>

namespace Varnelo::BattleRoyal {

// 1024 -> "1,024"; -1234567 -> "-1,234,567".
inline std::string ThousandsSeparated(std::int64_t value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(negative ? -(value + 1) + 1ull : static_cast<unsigned long long>(value));
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

// Every "{{name}}" in a translated text replaced by value.
inline std::string ReplacePlaceholder(std::string text, const std::string& name, const std::string& value) {
  const std::string token = "{{" + name + "}}";
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
    text.replace(at, token.size(), value);
  return text;
}

// 12.5f -> "12.5", 100.f -> "100": the shortest text that reads back as the same float.
inline std::string ShortestDecimal(float value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return std::to_string(value);
  return std::string(buf, end);
}

}  // namespace Varnelo::BattleRoyal
