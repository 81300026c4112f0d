/*
 * Splits a time point into whole seconds and milliseconds, turns the seconds into calendar fields
 * for the chosen zone and prints them in the chosen style.
 */
#include "core/time_format.hpp"

#include <cstdio>
#include <ctime>

namespace Varnelo::Core {

std::string FormatTime(std::chrono::system_clock::time_point t, TimeStyle style, TimeZone zone) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  long frac = static_cast<long>(ms % 1000);
  // Division truncates toward zero, so times before 1970 need a borrow: -1 ms gives 0 s and -1,
  // corrected to -1 s and 999.
  if (frac < 0) {
    frac += 1000;
    --secs;
  }
  std::tm tm{};
  // The _r variants fill the local tm instead of a shared static one, so threads can format at
  // once.
  if (!(zone == TimeZone::Local ? ::localtime_r(&secs, &tm) : ::gmtime_r(&secs, &tm))) return "(no time)";
  char buf[64];
  const int year = tm.tm_year + 1900, month = tm.tm_mon + 1;
  switch (style) {
    case TimeStyle::Date:
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, tm.tm_mday);
      break;
    case TimeStyle::DateTime:
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, tm.tm_mday, tm.tm_hour, tm.tm_min,
                    tm.tm_sec);
      break;
    case TimeStyle::DateTimeMillis:
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", year, month, tm.tm_mday, tm.tm_hour,
                    tm.tm_min, tm.tm_sec, frac);
      break;
    case TimeStyle::Iso8601Millis:
      // The Z is literal text and does not depend on zone.
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", year, month, tm.tm_mday, tm.tm_hour,
                    tm.tm_min, tm.tm_sec, frac);
      break;
  }
  return buf;
}

}  // namespace Varnelo::Core
