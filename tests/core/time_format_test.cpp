/*
 * Pins formatted time and enum-name lookup to exact text. The time test feeds a table of
 * millisecond instants through FormatTime, and its local rows depend on the process time zone
 * being set first.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>

#include "core/enum_names.hpp"
#include "core/time_format.hpp"

namespace test_support {
namespace {

using Varnelo::Core::FormatTime;
using Varnelo::Core::TimeStyle;
using Varnelo::Core::TimeZone;
using Clock = std::chrono::system_clock;

Clock::time_point AtMs(long long ms) { return Clock::time_point(std::chrono::milliseconds(ms)); }

// TZ belongs to the whole process, so tests that run later see UTC. A failed EXPECT_EQ does not
// return, so one bad row still reaches that reset.
TEST(TimeFormat, EveryStyleInBothZones) {
  ::setenv("TZ", "Asia/Kolkata", 1);  // +05:30 all year, so the local case is exact
  ::tzset();
  struct Case {
    long long ms;
    TimeStyle style;
    TimeZone zone;
    const char* text;
  };
  // 1709334000000 is 23:00 UTC on 1 March; adding 5:30 gives 04:30 on 2 March. For -1 the second
  // floors to -1 and leaves 999 ms, while -1000 leaves 0.
  const Case cases[] = {
      {1709287205250, TimeStyle::Date, TimeZone::Utc, "2024-03-01"},
      {1709287205250, TimeStyle::DateTime, TimeZone::Utc, "2024-03-01 10:00:05"},
      {1709287205250, TimeStyle::DateTimeMillis, TimeZone::Utc, "2024-03-01 10:00:05.250"},
      {1709287205250, TimeStyle::Iso8601Millis, TimeZone::Utc, "2024-03-01T10:00:05.250Z"},
      {1709287205250, TimeStyle::DateTimeMillis, TimeZone::Local, "2024-03-01 15:30:05.250"},
      // Late in the UTC day is the next day locally.
      {1709334000000, TimeStyle::Date, TimeZone::Local, "2024-03-02"},
      // Before the epoch the milliseconds are floored, never shown as a negative fraction.
      {-1, TimeStyle::Iso8601Millis, TimeZone::Utc, "1969-12-31T23:59:59.999Z"},
      {-1000, TimeStyle::DateTimeMillis, TimeZone::Utc, "1969-12-31 23:59:59.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatTime(AtMs(c.ms), c.style, c.zone), c.text);
  }
  ::setenv("TZ", "UTC", 1);
  ::tzset();
}

enum class Colour { Red, Green, Blue };

// Blue is a real enumerator left out of the table and 42 is no enumerator at all, yet both take
// the fallback path.
TEST(EnumNames, KnownValuesByNameAndTheFallbackOtherwise) {
  constexpr std::array<Varnelo::Core::EnumName<Colour>, 2> kNames{{{Colour::Red, "Red"}, {Colour::Green, "Green"}}};
  // NameOf has to stay usable in constant expressions, or this file stops compiling.
  static_assert(Varnelo::Core::NameOf(kNames, Colour::Green) == "Green");
  EXPECT_EQ(Varnelo::Core::NameOf(kNames, Colour::Red), "Red");
  EXPECT_EQ(Varnelo::Core::NameOf(kNames, Colour::Blue), "");
  EXPECT_EQ(Varnelo::Core::NameOf(kNames, static_cast<Colour>(42), "UNKNOWN"), "UNKNOWN");
}

}  // namespace
}  // namespace test_support
