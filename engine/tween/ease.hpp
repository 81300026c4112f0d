#pragma once
// The Penner easings: pure functions from a 0..1 progress to an eased 0..1 value, in one table
// looked up by name. Back, Elastic and Flash take an overshoot (or amplitude, or flash count)
// and a period; the table's functions use the defaults, 1.70158 and 0.
#include <cstdint>
#include <span>
#include <string_view>

namespace engine {

enum class Ease : std::uint8_t {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
  Flash, InFlash, OutFlash, InOutFlash,
};

using EaseFn = float (*)(float);

inline constexpr float kDefaultOvershoot = 1.70158f;
inline constexpr float kDefaultPeriod = 0.0f;
// What a tween eases with unless told otherwise.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

struct EaseEntry {
  Ease ease;
  std::string_view name;
  EaseFn fn;
};

// Every easing, in the order of the enum.
std::span<const EaseEntry> ease_table();
// The function of that name ("OutBack"), or nullptr when there is none.
EaseFn ease_by_name(std::string_view name);
// The easing of that name; false when there is none.
bool ease_from_name(std::string_view name, Ease& out);
std::string_view ease_name(Ease ease);
EaseFn ease_function(Ease ease);

// With explicit parameters. For Back the overshoot; for Elastic the amplitude (below 1 counts as
// 1) and the period (0: 0.3, or 0.45 in-out); for Flash the number of flashes (odd ends on the
// end value, even on the start) and the power (0 none, positive fading out, negative fading in).
// The others ignore both.
float evaluate_ease(Ease ease, float t, float overshoot = kDefaultOvershoot, float period = kDefaultPeriod);

}  // namespace engine
