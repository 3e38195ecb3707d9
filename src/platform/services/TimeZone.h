// Time-zone rules: the offset from UTC in force at any moment, daylight saving included.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/services/CivilTime.h"

namespace eng {

class TimeZone {
 public:
  virtual ~TimeZone() = default;
  // Seconds east of UTC in force at the moment `utc`.
  virtual int32_t utcOffsetAt(Ticks utc) const = 0;
  virtual std::string describe() const = 0;

  // The moment at which the local wall clock shows `local`. A wall time shown twice (clocks set back)
  // gives the earlier moment; one never shown (clocks set forward) is read with the offset before the
  // change, so it lands as far after the change as it was after the old wall time.
  Ticks toUtc(Ticks local) const;
  Ticks toLocal(Ticks utc) const { return utc + utcOffsetAt(utc) * kTicksPerSecond; }
};

// Always the same offset.
std::unique_ptr<TimeZone> makeFixedZone(int32_t offsetSeconds);
// The device's rules through the C library: the TZ variable, else the system's configured zone. A change
// of TZ while running is seen at the next query.
std::unique_ptr<TimeZone> makeSystemZone();
// A POSIX TZ rule such as "CET-1CEST,M3.5.0,M10.5.0/3" or "<+0330>-3:30" (the std name, its offset west
// of UTC, then optionally a daylight name, offset and the two change rules Jn, n or Mm.w.d with /time).
// Returns null with a message when the text is not such a rule.
std::unique_ptr<TimeZone> makeRuleZone(std::string_view rule, std::string* error = nullptr);
// A zone of the system's zone database by its name ("Europe/Paris", "UTC"), read from $TZDIR or
// /usr/share/zoneinfo: its recorded changes, then its closing rule for later moments. Returns null with a
// message for a name that is not a zone name ("unknown zone 'Mars/Olympus'" for one the database lacks) or
// has no readable zone file. A name that leads outside the zone folder (through a link such as "localtime")
// is refused.
std::unique_ptr<TimeZone> makeNamedZone(std::string_view name, std::string* error = nullptr);
// Whether the text has the form of a zone name (parts of letters, digits, _ + -, separated by /).
bool isZoneName(std::string_view name);

}  // namespace eng
