#pragma once
// The one place the client turns a time point into text: log lines, file names, monitoring
// stamps and the server clock's reports all read the same way.
#include <chrono>
#include <string>

namespace Varnelo::Core {

enum class TimeZone { Utc, Local };

enum class TimeStyle {
  Date,            // 2024-03-01
  DateTime,        // 2024-03-01 14:05:09
  DateTimeMillis,  // 2024-03-01 14:05:09.250
  Iso8601Millis,   // 2024-03-01T14:05:09.250Z (meant for UTC)
};

// The text of t in the zone; "(no time)" when the C library cannot convert it.
// Milliseconds are floored, so a time just before a second never shows the next one.
std::string FormatTime(std::chrono::system_clock::time_point t, TimeStyle style, TimeZone zone);

}  // namespace Varnelo::Core
