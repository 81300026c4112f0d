/*
 * Maps a progress t, normally 0 to 1, to an eased value that may overshoot that range for the back
 * and elastic curves. eval() holds the formulas and takes two shape parameters; evaluate_ease()
 * passes the caller's values to it. A compile-time table ties each listed ease to its name and to
 * a plain function of t with default parameters. The lookups by enum index that table directly, so
 * its order must match the enum.
 */
#include "engine/tween/ease.hpp"

#include <array>
#include <cmath>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi / 2;
constexpr float kTwoPi = kPi * 2;

float in_bounce(float t);
float out_bounce(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}
float in_bounce(float t) { return 1 - out_bounce(1 - t); }
// Each half runs a full bounce at double speed and half height: t = 0.25 gives in_bounce(0.5) *
// 0.5 = 0.234375 * 0.5, about 0.117.
float in_out_bounce(float t) { return t < 0.5f ? in_bounce(t * 2) * 0.5f : out_bounce(t * 2 - 1) * 0.5f + 0.5f; }

// Returns the phase shift s for which amplitude * sin(s * 2pi / period) is 1, so the wave meets
// the curve's end values. An amplitude below 1 could not reach that and would put asin out of its
// domain, so it is raised to 1 in the caller's variable too; the shift is then a quarter period.
float elastic_shift(float& amplitude, float period) {
  if (amplitude < 1) {
    amplitude = 1;
    return period / 4;
  }
  return period / kTwoPi * std::asin(1 / amplitude);
}

float in_elastic(float t, float amplitude, float period) {
  // The ends are returned exactly, because the decaying power is still 2^-10 at the far end, not
  // 0.
  if (t == 0) return 0;
  if (t == 1) return 1;
  if (period == 0) period = 0.3f;
  const float s = elastic_shift(amplitude, period);
  t -= 1;
  return -(amplitude * std::pow(2.0f, 10 * t) * std::sin((t - s) * kTwoPi / period));
}

float out_elastic(float t, float amplitude, float period) {
  if (t == 0) return 0;
  if (t == 1) return 1;
  if (period == 0) period = 0.3f;
  const float s = elastic_shift(amplitude, period);
  return amplitude * std::pow(2.0f, -10 * t) * std::sin((t - s) * kTwoPi / period) + 1;
}

float in_out_elastic(float t, float amplitude, float period) {
  if (t == 0) return 0;
  t *= 2;
  if (t == 2) return 1;
  if (period == 0) period = 0.3f * 1.5f;
  const float s = elastic_shift(amplitude, period);
  t -= 1;
  // The halves meet at 0.5: with t now 0, the sine term times amplitude is -1, giving 0.5 on
  // either side.
  if (t < 0) return -0.5f * (amplitude * std::pow(2.0f, 10 * t) * std::sin((t - s) * kTwoPi / period));
  return amplitude * std::pow(2.0f, -10 * t) * std::sin((t - s) * kTwoPi / period) * 0.5f + 1;
}

// Flashes: the progress runs to the end and back `count` times, each run shaped as named;
// `period` weights later runs (positive: they shrink towards the start, negative: they grow).
enum class FlashShape { Linear, In, Out, InOut };

float weighted_flash(float count, float period, int step, float dir, float res) {
  float eased = 0, final_decimals = 0;
  const int whole = static_cast<int>(count);
  // Moves both runs of a flash to the same step number, so they share one weight. With count 4 and
  // period 1, runs 1 and 2 both use step 2 and peak at 0.5, while runs 3 and 4 use step 4 and stay
  // at 0.
  if (dir > 0 && whole % 2 == 0) ++step;
  else if (dir < 0 && whole % 2 != 0) ++step;
  if (period > 0) {
    const float truncated = std::trunc(count);
    final_decimals = count - truncated;
    // An even whole count adds no offset. For count 3 the offset is 1/3 in the first run and 1 in
    // the other two, so the curve still finishes at 1.
    if (std::fmod(truncated, 2.0f) > 0) final_decimals = 1 - final_decimals;
    final_decimals = final_decimals * static_cast<float>(step) / count;
    eased = res * (count - static_cast<float>(step)) / count;
  } else if (period < 0) {
    eased = res * static_cast<float>(step) / count;
  }
  res += (eased - res) * period + final_decimals;
  return res > 1 ? 1 : res;
}

float flash(FlashShape shape, float t, float count, float period) {
  // The negated test also replaces a NaN count.
  if (!(count > 0)) count = 1;  // no flashes at all would divide by zero
  // Runs are numbered from 1; odd ones rise and even ones fall. For count 4 and t = 0.3, step is
  // 2, the local t goes 0.05, then -0.2, then 0.2 after the sign flip, and u is 0.8. At t = 0 step
  // is 0, which counts as falling and yields u = 0.
  const int step = static_cast<int>(std::ceil(t * count));
  const float step_duration = 1 / count;
  t -= step_duration * static_cast<float>(step - 1);
  const float dir = step % 2 != 0 ? 1.0f : -1.0f;
  if (dir < 0) t -= step_duration;
  t *= dir;
  const float u = t / step_duration;
  float res = 0;
  switch (shape) {
    case FlashShape::Linear: res = u; break;
    case FlashShape::In: res = u * u; break;
    case FlashShape::Out: res = -u * (u - 2); break;
    case FlashShape::InOut: {
      const float v = u * 2;
      res = v < 1 ? 0.5f * v * v : -0.5f * ((v - 1) * (v - 3) - 1);
      break;
    }
  }
  return weighted_flash(count, period, step, dir, res);
}

// overshoot has three meanings: the overshoot of the back eases, the amplitude of the elastic ones
// and the number of runs of the flash ones. period matters only to elastic and flash. t is not
// clamped here.
float eval(Ease ease, float t, float overshoot, float period) {
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kHalfPi);
    case Ease::OutSine: return std::sin(t * kHalfPi);
    case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1);
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return -t * (t - 2);
    case Ease::InOutQuad: {
      const float v = t * 2;
      return v < 1 ? 0.5f * v * v : -0.5f * ((v - 1) * (v - 3) - 1);
    }
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
      const float v = t - 1;
      return v * v * v + 1;
    }
    case Ease::InOutCubic: {
      float v = t * 2;
      if (v < 1) return 0.5f * v * v * v;
      // Recentres the second half so it ends at v = 0: t = 0.75 gives v = -0.5 and 0.5 * (-0.125 +
      // 2) = 0.9375.
      v -= 2;
      return 0.5f * (v * v * v + 2);
    }
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: {
      const float v = t - 1;
      return -(v * v * v * v - 1);
    }
    case Ease::InOutQuart: {
      float v = t * 2;
      if (v < 1) return 0.5f * v * v * v * v;
      // An even power drops the sign of the negative v, hence the negated form below, unlike the
      // cubic and quintic cases.
      v -= 2;
      return -0.5f * (v * v * v * v - 2);
    }
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: {
      const float v = t - 1;
      return v * v * v * v * v + 1;
    }
    case Ease::InOutQuint: {
      float v = t * 2;
      if (v < 1) return 0.5f * v * v * v * v * v;
      v -= 2;
      return 0.5f * (v * v * v * v * v + 2);
    }
    case Ease::InExpo: return t == 0 ? 0 : std::pow(2.0f, 10 * (t - 1));
    case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo: {
      if (t == 0) return 0;
      if (t == 1) return 1;
      const float v = t * 2;
      if (v < 1) return 0.5f * std::pow(2.0f, 10 * (v - 1));
      return 0.5f * (2 - std::pow(2.0f, -10 * (v - 1)));
    }
    // The circular eases need t within 0 to 1; beyond 1 the square root gets a negative argument
    // and gives NaN.
    case Ease::InCirc: return -(std::sqrt(1 - t * t) - 1);
    case Ease::OutCirc: {
      const float v = t - 1;
      return std::sqrt(1 - v * v);
    }
    case Ease::InOutCirc: {
      float v = t * 2;
      if (v < 1) return -0.5f * (std::sqrt(1 - v * v) - 1);
      v -= 2;
      return 0.5f * (std::sqrt(1 - v * v) + 1);
    }
    case Ease::InElastic: return in_elastic(t, overshoot, period);
    case Ease::OutElastic: return out_elastic(t, overshoot, period);
    case Ease::InOutElastic: return in_out_elastic(t, overshoot, period);
    // Negative until t reaches overshoot / (overshoot + 1): with overshoot 1, t = 0.25 gives
    // -0.03125.
    case Ease::InBack: return t * t * ((overshoot + 1) * t - overshoot);
    case Ease::OutBack: {
      const float v = t - 1;
      return v * v * ((overshoot + 1) * v + overshoot) + 1;
    }
    case Ease::InOutBack: {
      const float s = overshoot * 1.525f;
      float v = t * 2;
      if (v < 1) return 0.5f * (v * v * ((s + 1) * v - s));
      v -= 2;
      return 0.5f * (v * v * ((s + 1) * v + s) + 2);
    }
    case Ease::InBounce: return in_bounce(t);
    case Ease::OutBounce: return out_bounce(t);
    case Ease::InOutBounce: return in_out_bounce(t);
    case Ease::Flash: return flash(FlashShape::Linear, t, overshoot, period);
    case Ease::InFlash: return flash(FlashShape::In, t, overshoot, period);
    case Ease::OutFlash: return flash(FlashShape::Out, t, overshoot, period);
    case Ease::InOutFlash: return flash(FlashShape::InOut, t, overshoot, period);
  }
  // A value outside the enum acts as linear, matching the fallback of ease_function().
  return t;
}

// One instance per ease, so each has an address of its own that the table can store.
template <Ease E>
float with_defaults(float t) {
  return eval(E, t, kDefaultOvershoot, kDefaultPeriod);
}

#define VARNELO_EASE(name) EaseEntry{Ease::name, #name, &with_defaults<Ease::name>}
constexpr std::array kTable{
    VARNELO_EASE(Linear),
    VARNELO_EASE(InSine), VARNELO_EASE(OutSine), VARNELO_EASE(InOutSine),
    VARNELO_EASE(InQuad), VARNELO_EASE(OutQuad), VARNELO_EASE(InOutQuad),
    VARNELO_EASE(InCubic), VARNELO_EASE(OutCubic), VARNELO_EASE(InOutCubic),
    VARNELO_EASE(InQuart), VARNELO_EASE(OutQuart), VARNELO_EASE(InOutQuart),
    VARNELO_EASE(InQuint), VARNELO_EASE(OutQuint), VARNELO_EASE(InOutQuint),
    VARNELO_EASE(InExpo), VARNELO_EASE(OutExpo), VARNELO_EASE(InOutExpo),
    VARNELO_EASE(InCirc), VARNELO_EASE(OutCirc), VARNELO_EASE(InOutCirc),
    VARNELO_EASE(InElastic), VARNELO_EASE(OutElastic), VARNELO_EASE(InOutElastic),
    VARNELO_EASE(InBack), VARNELO_EASE(OutBack), VARNELO_EASE(InOutBack),
    VARNELO_EASE(InBounce), VARNELO_EASE(OutBounce), VARNELO_EASE(InOutBounce),
    VARNELO_EASE(Flash), VARNELO_EASE(InFlash), VARNELO_EASE(OutFlash), VARNELO_EASE(InOutFlash),
};
#undef VARNELO_EASE

// Checks the entries present, not that the enum is fully covered: an enumerator added at the end
// without an entry still compiles, then has an empty name and a linear function.
constexpr bool table_in_enum_order() {
  for (std::size_t i = 0; i < kTable.size(); ++i)
    if (static_cast<std::size_t>(kTable[i].ease) != i) return false;
  return true;
}
static_assert(table_in_enum_order(), "ease_function indexes the table by the enum");

}  // namespace

std::span<const EaseEntry> ease_table() { return kTable; }

// Exact, case-sensitive match; callers must handle nullptr for an unknown name.
EaseFn ease_by_name(std::string_view name) {
  for (const auto& e : kTable)
    if (e.name == name) return e.fn;
  return nullptr;
}

// out keeps its old value when the name is unknown.
bool ease_from_name(std::string_view name, Ease& out) {
  for (const auto& e : kTable)
    if (e.name == name) {
      out = e.ease;
      return true;
    }
  return false;
}

std::string_view ease_name(Ease ease) {
  const auto i = static_cast<std::size_t>(ease);
  return i < kTable.size() ? kTable[i].name : std::string_view{};
}

EaseFn ease_function(Ease ease) {
  const auto i = static_cast<std::size_t>(ease);
  return i < kTable.size() ? kTable[i].fn : kTable[0].fn;
}

float evaluate_ease(Ease ease, float t, float overshoot, float period) { return eval(ease, t, overshoot, period); }

}  // namespace engine
