// Writes one self-checking value over and over until killed, reporting on stdout each counter
// whose write has returned. Usage: engine_platform_prefs_writer PREFS_FILE
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/platform/prefs.hpp"
#include "tests/engine/platform/prefs_state.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PREFS_FILE\n", argv[0]);
    return 64;
  }
  bool damaged = false;
  engine::Prefs prefs(argv[1], [&](const std::string& message) {
    if (message.find("no stored preferences") == std::string::npos) damaged = true;
  });
  if (damaged) return 3;
  auto state = test_support::decode(prefs.get_string(test_support::kKey));
  if (!state) return 2;
  for (long n = *state + 1; n < *state + 1000000; ++n) {
    prefs.set_string(test_support::kKey, test_support::encode(n));
    std::string line = std::to_string(n) + "\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 4;
  }
  return 0;
}
