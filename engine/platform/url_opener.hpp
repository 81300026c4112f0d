#pragma once
// Opens a web or mail address in the user's own programs. The address is handed to xdg-open as
// one argument of a spawned process, never through a shell, so nothing in it is interpreted;
// only http, https and mailto addresses without control characters are accepted.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace engine {

class UrlOpener {
 public:
  // Starts the program argv[0] (searched on PATH) with the given arguments; true when started.
  using Launcher = std::function<bool(const std::vector<std::string>& argv)>;
  using WarningSink = std::function<void(std::string)>;

  // An empty launcher means spawn_detached(); an empty sink means the console's warnings.
  explicit UrlOpener(Launcher launcher = {}, WarningSink warn = {});

  // False, with a message, when the address is refused or the opener could not be started.
  bool open(std::string_view address) const;

  // Why an address is refused, or nothing when it is acceptable.
  static std::optional<std::string> refusal(std::string_view address);

  // posix_spawnp of argv, with no shell; the pid, or nothing with `error` set.
  static std::optional<pid_t> spawn(const std::vector<std::string>& argv, std::string* error = nullptr);
  // spawn(), with the child reaped in the background so no zombie is left.
  static bool spawn_detached(const std::vector<std::string>& argv, std::string* error = nullptr);

 private:
  Launcher launcher_;
  WarningSink warn_;
};

}  // namespace engine
