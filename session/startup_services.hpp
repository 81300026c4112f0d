#pragma once
// What the start-up flow needs from other subsystems, reached through these hooks so that the
// shell depends on no subsystem's internals. The scene set-up points them at the translations,
// the REST endpoints and the logger; unit tests point them at fakes.
#include <functional>
#include <string>

namespace Varnelo::Utils {

struct StartupServices {
  using UpdateUsernameFn = std::function<void(const std::string& userName, std::function<void(bool)> done)>;

  // True once the translations have settled their versions for this run.
  static inline std::function<bool()> TranslationsReady;
  // Asks the member service to take the new user name; done(false) when it is refused.
  static inline UpdateUsernameFn UpdateUsername;
  // Starts the logger, once, before the lobby loads.
  static inline std::function<void()> StartLogger;

  static bool IsTranslationReady();
  static void RequestUsernameUpdate(const std::string& userName, std::function<void(bool)> done);
  static void RunStartLogger();
  static void Reset();
};

}  // namespace Varnelo::Utils
