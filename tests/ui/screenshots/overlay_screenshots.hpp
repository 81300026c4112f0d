#pragma once
// A sample lobby-like screen with each shared overlay over it, rendered off-screen so the look
// can be checked by eye (PNG files) and by the tests (pixels).
#include <string>
#include <vector>

#include "engine/headless.hpp"

namespace test_support {

enum class Overlay { None, ErrorDialog, YesNoDialog, Toast, Loading };

struct OverlayShot {
  Overlay overlay;
  const char* file;
};
inline constexpr OverlayShot kOverlayShots[] = {
    {Overlay::None, "sample_screen.png"},   {Overlay::ErrorDialog, "error_dialog.png"},
    {Overlay::YesNoDialog, "yes_no_dialog.png"}, {Overlay::Toast, "toast.png"},
    {Overlay::Loading, "loading_indicator.png"},
};

// Builds the sample screen and the overlay on h's engine and runs its animation to rest.
void build_overlay_scene(engine::Headless& h, Overlay overlay);

// Writes one PNG per shot into folder (created if missing); empty on success, else the reason.
std::string write_overlay_screenshots(const std::string& folder, std::vector<std::string>* written = nullptr);

}  // namespace test_support
