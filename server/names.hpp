#pragma once
// The one rule for a member's name, wherever a name comes in (sign-in, lobby join, rename):
// other players see it, so it must look like what it is.
#include <string>
#include <string_view>

namespace varnelo::server {

constexpr int kMaxNameChars = 32;

struct NameCheck {
  std::string name;   // trimmed and composed (NFC), when accepted
  std::string error;  // why not, as a sentence naming userName
  bool ok() const { return error.empty(); }
};

// Valid UTF-8 of 1 to kMaxNameChars characters once spaces at either end are trimmed, with
// no control, line-break, direction-changing or invisible characters, and no space other
// than a plain one.
NameCheck check_name(std::string_view raw);

// The form two names are compared in, so that "BOB", "bob" and "ｂｏｂ" are one name.
std::string name_key(std::string_view name);

}  // namespace varnelo::server
