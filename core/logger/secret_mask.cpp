/*
 * Replaces access tokens in a text with a short prefix and a marker. Apply makes two passes:
 * MaskSecret replaces the current token wherever it occurs, then MaskTokenMembers looks for JSON
 * string members named "token", whatever their value. The token is shared between threads, so it
 * is copied under g_tokenMutex and the passes work on the copy.
 */
#include "core/logger/secret_mask.hpp"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "core/json/json_text.hpp"
#include "engine/console.hpp"

namespace Varnelo::Network {
namespace {

std::mutex g_tokenMutex;
std::string g_token;

std::string CurrentToken() {
  std::lock_guard lock(g_tokenMutex);
  return g_token;
}

using json_text::LiteralEnd;
using json_text::SkipSpace;

bool IsTokenName(std::string_view name) {
  static constexpr std::string_view kName = "token";
  // Sizes are compared first, which keeps std::equal within kName; "Token" and "TOKEN" match as
  // well.
  return name.size() == kName.size() && std::equal(name.begin(), name.end(), kName.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

}  // namespace

std::string SecretMask::Masked(std::string_view secret) {
  // A quarter of the length, capped at 4: 10 characters show 2, 16 or more show 4, and fewer than
  // 4 show none.
  const std::size_t keep = std::min<std::size_t>(4, secret.size() / 4);
  std::string out(secret.substr(0, keep));
  out += kMarker;
  return out;
}

std::string SecretMask::MaskSecret(std::string_view text, std::string_view secret) {
  // An empty needle is found at every position without moving forward, so the loop below would not
  // end.
  if (secret.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find(secret); at != std::string_view::npos; at = text.find(secret, from)) {
    out.append(text.substr(from, at - from));
    out += Masked(secret);
    from = at + secret.size();
  }
  out.append(text.substr(from));
  return out;
}

std::string SecretMask::MaskTokenMembers(std::string_view text) {
  if (text.find('"') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      out += text[i++];
      continue;
    }
    const std::size_t end = LiteralEnd(text, i);
    // An unclosed literal leaves no complete name to test, so the rest is copied as it stands.
    if (end == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    out.append(text.substr(i, end - i + 1));
    i = end + 1;
    if (!IsTokenName(name)) continue;
    const std::size_t colon = SkipSpace(text, i);
    if (colon >= text.size() || text[colon] != ':') continue;
    const std::size_t value = SkipSpace(text, colon + 1);
    if (value >= text.size() || text[value] != '"') continue;
    const std::size_t valueEnd = LiteralEnd(text, value);
    // A cut-off value is masked to the end of the line: it is still the secret.
    const std::size_t stop = valueEnd == std::string_view::npos ? text.size() : valueEnd;
    const std::string_view secret = text.substr(value + 1, stop - value - 1);
    out.append(text.substr(i, value + 1 - i));
    // A value that already ends with the marker is kept. Masking "abcd…(masked)" again, 15 bytes,
    // would keep 15 / 4 = 3 characters and shorten the prefix.
    out += secret.ends_with(kMarker) ? std::string(secret) : Masked(secret);
    if (valueEnd != std::string_view::npos) out += '"';
    i = valueEnd == std::string_view::npos ? text.size() : valueEnd + 1;
  }
  return out;
}

std::string SecretMask::Apply(std::string_view text) {
  // The token copy and the first pass's result both live until the end of this expression, so the
  // views into them stay valid.
  return MaskTokenMembers(MaskSecret(text, CurrentToken()));
}

void SecretMask::SetCurrentToken(std::string token) {
  std::lock_guard lock(g_tokenMutex);
  g_token = std::move(token);
}

void SecretMask::InstallConsoleFilter() {
  engine::Console::set_filter([](std::string_view line) { return Apply(line); });
}

}  // namespace Varnelo::Network
