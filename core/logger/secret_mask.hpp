#pragma once
// Keeps the session's access token out of every line that leaves the client: the console (as a
// filter every console line passes), the daily log file and the monitoring records.
#include <string>
#include <string_view>

namespace Varnelo::Network {

struct SecretMask {
  static constexpr std::string_view kMarker = "\xE2\x80\xA6(masked)";  // "…(masked)"

  // What a secret is shown as: at most its first 4 characters (fewer for short ones), then the marker.
  static std::string Masked(std::string_view secret);
  // Every occurrence of `secret` in `text` masked; the text unchanged for an empty secret.
  static std::string MaskSecret(std::string_view text, std::string_view secret);
  // The string value of every JSON member named "token" masked: the raw session record is
  // logged before it is parsed, when the current token is not known yet.
  static std::string MaskTokenMembers(std::string_view text);
  // Both of the above, with the session's current token.
  static std::string Apply(std::string_view text);
  // The token Apply masks; the session sets it whenever the identity changes. Empty: none.
  static void SetCurrentToken(std::string token);

  // Installs Apply as the engine console's filter. Idempotent.
  static void InstallConsoleFilter();
};

}  // namespace Varnelo::Network
