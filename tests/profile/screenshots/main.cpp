// Writes the lobby chrome's screenshots: menu_screenshots FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "screenshots/menu_screenshots.hpp"

// Exits with 2 when the folder argument is missing, 1 when a shot fails and 0 on success.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  std::vector<std::string> written;
  const std::string error = menu_shots::WriteMenuScreenshots(argv[1], &written);
  // Files written before a failure are listed too.
  for (const auto& path : written) std::printf("%s\n", path.c_str());
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
