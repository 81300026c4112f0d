// Writes the overlay screenshots: ui_overlay_screenshots FOLDER [STYLE_JSON]
#include <cstdio>
#include <string>
#include <vector>

#include "screenshots/overlay_screenshots.hpp"
#include "ui/ui_style.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [STYLE_JSON]\n", argv[0]);
    return 2;
  }
  if (argc > 2) {
    // A style that fails to load is only reported; the screenshots are still made.
    if (std::string error = Varnelo::Utils::UiStyle::Load(argv[2]); !error.empty())
      std::fprintf(stderr, "style: %s\n", error.c_str());
  }
  std::vector<std::string> written;
  const std::string error = test_support::write_overlay_screenshots(argv[1], &written);
  // Paths are printed before the error is looked at, so shots finished ahead of a failure are
  // still listed. Exit code 1 means writing failed, 2 a missing folder argument.
  for (const auto& path : written) std::printf("%s\n", path.c_str());
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
