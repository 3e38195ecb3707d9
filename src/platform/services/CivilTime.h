// Calendar arithmetic on the proleptic Gregorian calendar, and strict ISO 8601 date-time texts.
// A moment is a count of 100-ns ticks since 0001-01-01T00:00:00 UTC; a wall-clock (local) time uses the
// same count read on the local calendar. One integer type for both keeps arithmetic exact and cheap.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

using Ticks = int64_t;
inline constexpr Ticks kTicksPerSecond = 10'000'000;
inline constexpr Ticks kTicksPerMinute = 60 * kTicksPerSecond;
inline constexpr Ticks kTicksPerHour = 60 * kTicksPerMinute;
inline constexpr Ticks kTicksPerDay = 24 * kTicksPerHour;
inline constexpr Ticks kUnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01T00:00:00Z
inline constexpr int32_t kMaxUtcOffsetSeconds = 18 * 3600;

// Broken-down wall-clock time; `subTicks` is the fraction of the second in ticks (0..9'999'999).
struct DateTime {
  int32_t year = 1;
  int32_t month = 1;   // 1..12
  int32_t day = 1;     // 1..31
  int32_t hour = 0;    // 0..23
  int32_t minute = 0;  // 0..59
  int32_t second = 0;  // 0..59
  int32_t subTicks = 0;
  bool operator==(const DateTime&) const = default;
};

bool isLeapYear(int64_t year);
int32_t daysInMonth(int64_t year, int32_t month);
// Days since 0001-01-01 (negative before it); month and day are expected in range.
int64_t daysFromCivil(int64_t year, int32_t month, int32_t day);
// 0 = Sunday .. 6 = Saturday, for a day count from daysFromCivil.
int32_t weekdayOfDays(int64_t days);
bool isValid(const DateTime& t);

Ticks toTicks(const DateTime& t);    // fields read as they are, no zone involved
DateTime fromTicks(Ticks ticks);     // floors, so ticks before year 1 still give a consistent date

// "2026-12-23T10:00:00+01:00": four-digit year 0001..9999, two-digit fields, seconds required, an
// optional fraction of 1..7 digits, then "Z" or an offset within ±18:00. An optional trailing
// "[rule]" names the zone: a POSIX TZ rule (e.g. "[CET-1CEST,M3.5.0,M10.5.0/3]") or a zone name
// ("[Europe/Paris]"); the text is kept as it stands and read by the clock.
struct IsoTime {
  DateTime local;
  int32_t offsetSeconds = 0;  // east of UTC
  std::string zoneRule;       // empty when the text names none
  Ticks utc() const { return toTicks(local) - offsetSeconds * kTicksPerSecond; }
};
std::optional<IsoTime> parseIsoTime(std::string_view text, std::string* error = nullptr);

// The inverse: seconds always, a 7-digit fraction only when there is one, "Z" for a zero offset
// only when `zulu` is asked for (else "+00:00").
std::string formatIsoTime(const DateTime& local, int32_t offsetSeconds, bool zulu = false);
// The same text written in place, for a frame that must take no memory.
struct IsoText {
  char text[48];
  size_t size = 0;
  std::string_view view() const { return {text, size}; }
};
void formatIsoTime(const DateTime& local, int32_t offsetSeconds, bool zulu, IsoText& out);

}  // namespace eng
