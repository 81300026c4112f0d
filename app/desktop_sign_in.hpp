#pragma once
// How the client started from the desktop (no host, no session record) gets one: it signs in
// to a game server (the one given by --server, else the last one used, else the local one) as
// a guest or as a new named member, and keeps the record it gets for the next start.
#include <functional>
#include <optional>
#include <string>

namespace engine {
class Prefs;
}

namespace varnelo_app {

inline constexpr const char* kDefaultServer = "http://127.0.0.1:8640";
// Stored preferences of the desktop start: the last server and the record it gave.
inline constexpr const char* kServerKey = "desktop.server";
inline constexpr const char* kRecordKey = "desktop.sessionRecord";

// "host:port" or "http://host:port/" as "http://host:port"; nullopt when it is no http(s)
// address.
std::optional<std::string> NormalizeServer(const std::string& text);

struct SignInAnswer {
  std::optional<std::string> record;  // the session record's JSON text
  std::string error;                  // for the player when there is no record
};

// POST {server}/session, once; `name` empty asks for a guest.
using SignInCall = std::function<SignInAnswer(const std::string& server, const std::string& name)>;
SignInAnswer SignInOverHttp(const std::string& server, const std::string& name);

// Puts a session record in place for the splash screen ("_USER_DATA_") unless one was handed
// over already: the stored record of the same server, else a new sign-in. Returns the message
// to show when there is none.
std::optional<std::string> PrepareDesktopSession(engine::Prefs& prefs, const std::optional<std::string>& server,
                                                 const std::string& name, const SignInCall& call);

}  // namespace varnelo_app
