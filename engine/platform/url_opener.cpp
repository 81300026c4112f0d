/*
 * Decides whether an address may be handed to the desktop and, if so, starts xdg-open on it as a
 * separate process. open() asks refusal() first and launches nothing when a reason comes back.
 * Otherwise the argument list goes to the injected launcher or, without one, through
 * spawn_detached() to spawn(). The process helpers touch no object state and report through their
 * return value and an optional error string, which open() turns into a single warning.
 */
#include "engine/platform/url_opener.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/console.hpp"

extern char** environ;

namespace engine {
namespace {

// Only `a` is lowered, and only for ASCII letters, so `b` must already be lower case: "HTTP"
// matches "http", but not the other way round.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

UrlOpener::UrlOpener(Launcher launcher, WarningSink warn) : launcher_(std::move(launcher)), warn_(std::move(warn)) {}

std::optional<std::string> UrlOpener::refusal(std::string_view address) {
  if (address.empty()) return "empty address";
  for (std::size_t i = 0; i < address.size(); ++i) {
    // Where plain char is signed, the bytes of an accented letter would be negative and count as
    // below 0x20; the cast prevents that.
    auto byte = static_cast<unsigned char>(address[i]);
    // C0 controls and DEL, and the C1 controls as UTF-8 (U+0080..U+009F).
    bool control = byte < 0x20 || byte == 0x7F ||
                   (byte == 0xC2 && i + 1 < address.size() && static_cast<unsigned char>(address[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(address[i + 1]) <= 0x9F);
    if (control) return "control character in address";
  }
  auto colon = address.find(':');
  if (colon == std::string_view::npos) return "address has no scheme";
  std::string_view scheme = address.substr(0, colon);
  std::string_view rest = address.substr(colon + 1);
  if (iequals(scheme, "http") || iequals(scheme, "https")) {
    if (rest.size() < 3 || rest.substr(0, 2) != "//" || rest[2] == '/') return "web address has no host";
    return std::nullopt;
  }
  if (iequals(scheme, "mailto")) {
    if (rest.empty()) return "mail address is empty";
    return std::nullopt;
  }
  return "only http, https and mailto addresses are opened";
}

bool UrlOpener::open(std::string_view address) const {
  auto report = [&](const std::string& message) {
    if (warn_) {
      warn_(message);
    } else {
      Console::warning(message);
    }
  };
  if (auto why = refusal(address)) {
    report("url opener: refused (" + *why + ")");
    return false;
  }
  // A string_view need not end in a null byte, so the address is copied into a string whose
  // c_str() spawn() can pass on.
  std::vector<std::string> argv{"xdg-open", std::string(address)};
  if (launcher_) {
    if (launcher_(argv)) return true;
    report("url opener: could not start xdg-open");
    return false;
  }
  std::string error;
  if (spawn_detached(argv, &error)) return true;
  report("url opener: " + error);
  return false;
}

std::optional<pid_t> UrlOpener::spawn(const std::vector<std::string>& argv, std::string* error) {
  if (argv.empty() || argv.front().empty()) {
    if (error != nullptr) *error = "nothing to start";
    return std::nullopt;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // These pointers borrow from argv, which must stay unchanged until posix_spawnp returns. The
  // terminating nullptr takes the extra reserved place.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // The opener may become a long-lived browser: it gets none of our descriptors (an inherited
  // socket would keep a connection open after we close it) and a clean signal state.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The empty mask unblocks signals in the child, and the full default set undoes ignored ones,
  // which would otherwise survive the exec. Neither set has an effect without its flag.
  sigset_t none;
  sigset_t all;
  ::sigemptyset(&none);
  ::sigfillset(&all);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &all);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int err = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns the error number instead of setting errno, so the text is made from
  // `err`.
  if (err != 0) {
    if (error != nullptr) *error = "cannot start " + argv.front() + ": " + std::strerror(err);
    return std::nullopt;
  }
  return pid;
}

bool UrlOpener::spawn_detached(const std::vector<std::string>& argv, std::string* error) {
  auto pid = spawn(argv, error);
  if (!pid) return false;
  // xdg-open hands over to the browser and exits; wait for it off the caller's thread.
  std::thread([child = *pid] {
    // The thread owns a copy of the pid and nothing else, so it can outlive the caller and argv.
    // An interrupted wait is repeated; any other result ends the thread.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace engine
