/*
 * Checks the easing functions as plain numbers, without an engine. An easing can be reached by
 * name as a function, by name as an enum value, or through the table, and the tests hold these
 * routes to the same results. A reference list gives expected values at five points, and its names
 * are compared with the table so that neither can gain an entry alone. The remaining tests cover
 * failed lookups, explicit overshoot and period values, and the two end points.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "engine/tween/ease.hpp"

namespace {

using engine::Ease;

// One reference curve. As a check by hand, InBack at 0.5 is 0.25 x (2.70158 x 0.5 - 1.70158) =
// -0.0877, and Flash at 1 is 2 - 1.70158 = 0.29842, because its second run is cut off on the way
// down.
struct EaseCase {
  const char* name;
  std::array<float, 5> at;  // at 0, 0.25, 0.5, 0.75 and 1
};

// Worked out from the textbook formulas (Back and Elastic with 1.70158, Elastic's period 0.3 and
// 0.45 in-out, Flash with 1.70158 flashes and no weighting), not from the code under test.
const EaseCase kCases[] = {
      {"Linear", {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
      {"InSine", {0.0f, 0.07612047f, 0.2928932f, 0.6173166f, 1.0f}},
      {"OutSine", {0.0f, 0.3826834f, 0.7071068f, 0.9238795f, 1.0f}},
      {"InOutSine", {0.0f, 0.1464466f, 0.5f, 0.8535534f, 1.0f}},
      {"InQuad", {0.0f, 0.0625f, 0.25f, 0.5625f, 1.0f}},
      {"OutQuad", {0.0f, 0.4375f, 0.75f, 0.9375f, 1.0f}},
      {"InOutQuad", {0.0f, 0.125f, 0.5f, 0.875f, 1.0f}},
      {"InCubic", {0.0f, 0.015625f, 0.125f, 0.421875f, 1.0f}},
      {"OutCubic", {0.0f, 0.578125f, 0.875f, 0.984375f, 1.0f}},
      {"InOutCubic", {0.0f, 0.0625f, 0.5f, 0.9375f, 1.0f}},
      {"InQuart", {0.0f, 0.00390625f, 0.0625f, 0.3164062f, 1.0f}},
      {"OutQuart", {0.0f, 0.6835938f, 0.9375f, 0.9960938f, 1.0f}},
      {"InOutQuart", {0.0f, 0.03125f, 0.5f, 0.96875f, 1.0f}},
      {"InQuint", {0.0f, 0.0009765625f, 0.03125f, 0.2373047f, 1.0f}},
      {"OutQuint", {0.0f, 0.7626953f, 0.96875f, 0.9990234f, 1.0f}},
      {"InOutQuint", {0.0f, 0.015625f, 0.5f, 0.984375f, 1.0f}},
      {"InExpo", {0.0f, 0.005524272f, 0.03125f, 0.1767767f, 1.0f}},
      {"OutExpo", {0.0f, 0.8232233f, 0.96875f, 0.9944757f, 1.0f}},
      {"InOutExpo", {0.0f, 0.015625f, 0.5f, 0.984375f, 1.0f}},
      {"InCirc", {0.0f, 0.03175416f, 0.1339746f, 0.3385622f, 1.0f}},
      {"OutCirc", {0.0f, 0.6614378f, 0.8660254f, 0.9682458f, 1.0f}},
      {"InOutCirc", {0.0f, 0.0669873f, 0.5f, 0.9330127f, 1.0f}},
      {"InElastic", {0.0f, -0.005524272f, -0.05288374f, -0.1223789f, 1.0f}},
      {"OutElastic", {0.0f, 0.7008444f, 0.9783663f, 1.005524f, 1.0f}},
      {"InOutElastic", {0.0f, 0.02579667f, 0.5f, 1.001858f, 1.0f}},
      {"InBack", {0.0f, -0.06413656f, -0.0876975f, 0.1825903f, 1.0f}},
      {"OutBack", {0.0f, 0.8174097f, 1.087697f, 1.064137f, 1.0f}},
      {"InOutBack", {0.0f, -0.09968184f, 0.5f, 1.099682f, 1.0f}},
      {"InBounce", {0.0f, 0.02734375f, 0.234375f, 0.5273438f, 1.0f}},
      {"OutBounce", {0.0f, 0.4726562f, 0.765625f, 0.9726562f, 1.0f}},
      {"InOutBounce", {0.0f, 0.1171875f, 0.5f, 0.8828125f, 1.0f}},
      {"Flash", {0.0f, 0.425395f, 0.85079f, 0.723815f, 0.29842f}},
      {"InFlash", {0.0f, 0.1809609f, 0.7238436f, 0.5239082f, 0.0890545f}},
      {"OutFlash", {0.0f, 0.6698291f, 0.9777364f, 0.9237218f, 0.5077855f}},
      {"InOutFlash", {0.0f, 0.3619218f, 0.9554728f, 0.8474437f, 0.178109f}},
};

TEST(Ease, EveryEasingMatchesItsFormula) {
  std::set<std::string> seen;
  constexpr std::array<float, 5> kT{0, 0.25f, 0.5f, 0.75f, 1};
  for (const auto& c : kCases) {
    seen.insert(c.name);
    const auto fn = engine::ease_by_name(c.name);
    // Fatal on purpose: the pointer is called below, and a null one would crash the run instead of
    // naming the easing.
    ASSERT_NE(fn, nullptr) << c.name;
    Ease e{};
    ASSERT_TRUE(engine::ease_from_name(c.name, e)) << c.name;
    EXPECT_EQ(engine::ease_name(e), c.name);
    for (std::size_t i = 0; i < kT.size(); ++i) {
      // The references are rounded decimals, so a small absolute tolerance applies. The next check
      // compares two routes through the engine with default parameters and allows only float
      // rounding.
      EXPECT_NEAR(fn(kT[i]), c.at[i], 2e-5) << c.name << " at " << kT[i];
      EXPECT_FLOAT_EQ(engine::evaluate_ease(e, kT[i]), fn(kT[i])) << c.name;
    }
  }
  // The table and the list above are the same set of names.
  EXPECT_EQ(seen.size(), engine::ease_table().size());
  for (const auto& entry : engine::ease_table()) EXPECT_TRUE(seen.count(std::string(entry.name))) << entry.name;
}

// Lookup is exact: different case, a trailing space, extra letters or a prefix all miss.
TEST(Ease, UnknownNamesFindNothing) {
  for (const char* name : {"", "outback", "OutBack ", "InOutElastics", "Ease.OutBack"}) {
    EXPECT_EQ(engine::ease_by_name(name), nullptr) << name;
    // Starts from a known value to show that a failed lookup leaves the output argument untouched.
    Ease e = Ease::InCubic;
    EXPECT_FALSE(engine::ease_from_name(name, e)) << name;
    EXPECT_EQ(e, Ease::InCubic);
  }
}

TEST(Ease, ParametersChangeBackElasticAndFlash) {
  struct Case {
    Ease ease;
    // The overshoot is read per easing: the pull-back of Back, the amplitude of Elastic, the
    // number of flashes for Flash.
    float t, overshoot, period, expected;
  };
  // InBack with 3 gives 0.25 x (2 - 3) = -0.25. Flash with 2 rises to 1 at the half and falls
  // back, so a quarter of the way is 0.5. The Elastic row passes period 0 and expects the value
  // for period 0.3: 1 + 0.03125 x 0.5 = 1.015625.
  const Case cases[] = {
      {Ease::OutBack, 0.5f, 0, 0, 0.875f},             // no overshoot: the cubic
      {Ease::InBack, 0.5f, 3, 0, 0.25f * (4 * 0.5f - 3)},
      {Ease::Flash, 1, 3, 0, 1},                        // an odd count ends on the end value
      {Ease::Flash, 1, 2, 0, 0},                        // an even count back on the start
      {Ease::InFlash, 0.5f, 2, 0, 1},
      {Ease::Flash, 0.25f, 2, 0, 0.5f},
      {Ease::OutElastic, 0.5f, 0.5f, 0, 1.015625f},  // amplitude below 1 counts as 1
      {Ease::Flash, 0.5f, 0, 0, 0.5f},                  // no flashes: one plain run
  };
  for (const auto& c : cases)
    EXPECT_NEAR(engine::evaluate_ease(c.ease, c.t, c.overshoot, c.period), c.expected, 1e-5)
        << engine::ease_name(c.ease) << " at " << c.t;
}

TEST(Ease, ZeroAndOneAreExactExceptForFlashes) {
  for (const auto& entry : engine::ease_table()) {
    const std::string name(entry.name);
    // The start is checked for the flashes too, since they also begin at 0.
    EXPECT_NEAR(entry.fn(0), 0, 1e-6) << name;
    // With the default fractional count a flash stops part of the way through a run, so its end
    // value is not 1. The substring test catches all four variants.
    if (name.find("Flash") == std::string::npos) {
      EXPECT_NEAR(entry.fn(1), 1, 1e-6) << name;
    }
  }
}

}  // namespace
