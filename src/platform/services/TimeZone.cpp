/*
 * Answers which offset from UTC holds at a moment, for a fixed offset, the device's zone or a
 * parsed POSIX rule, and turns local wall time back into UTC. Each zone class supplies only the
 * direct question, utcOffsetAt; toUtc inverts it by trying the offsets found on either side of the
 * wall time. A rule zone is built once by makeRuleZone, which drives RuleParser from left to right
 * over the text, and then works out its two changes afresh at each query. Malformed rules yield
 * null, never a partly filled zone.
 */
#include "platform/services/TimeZone.h"

#include <cctype>
#include <cstdlib>
#include <ctime>

#include <fmt/format.h>

namespace eng {

Ticks TimeZone::toUtc(Ticks local) const {
  // Offsets within a day and a half either side cover every zone, assuming one change at most in that span.
  constexpr Ticks kSpan = 36 * kTicksPerHour;
  // The wall time is used here as if it were UTC; the wide span absorbs that error.
  int32_t before = utcOffsetAt(local - kSpan);
  int32_t after = utcOffsetAt(local + kSpan);
  Ticks u1 = local - before * kTicksPerSecond;
  Ticks u2 = local - after * kTicksPerSecond;
  // A candidate counts only if the offset it was made with is in force at that moment. With clocks
  // going from +1 h to +2 h at 01:00 UTC, local 02:30 gives 01:30 and 00:30 UTC, and neither
  // holds.
  bool ok1 = utcOffsetAt(u1) == before;
  bool ok2 = utcOffsetAt(u2) == after;
  // Both hold when the wall time occurs twice: going from +2 h back to +1 h at 01:00 UTC, local
  // 02:30 is 00:30 or 01:30 UTC, and 00:30 is returned.
  if (ok1 && ok2) return u1 < u2 ? u1 : u2;
  if (ok2 && !ok1) return u2;
  // Also reached when neither holds: the skipped 02:30 becomes 01:30 UTC, which the clock shows as
  // 03:30.
  return u1;
}

namespace {

class FixedZone final : public TimeZone {
 public:
  explicit FixedZone(int32_t offset) : offset_(offset) {}
  int32_t utcOffsetAt(Ticks) const override { return offset_; }
  std::string describe() const override {
    int32_t a = offset_ < 0 ? -offset_ : offset_;
    // The sign is printed apart from the magnitude, so -5400 reads UTC-01:30; odd seconds are
    // dropped.
    return fmt::format("fixed UTC{}{:02}:{:02}", offset_ < 0 ? '-' : '+', a / 3600, a / 60 % 60);
  }

 private:
  int32_t offset_;
};

class SystemZone final : public TimeZone {
 public:
  int32_t utcOffsetAt(Ticks utc) const override {
    Ticks rel = utc - kUnixEpochTicks;
    // Division truncates toward zero, so a negative remainder takes one more off: half a second
    // before 1970 is second -1, not 0.
    int64_t secs = rel / kTicksPerSecond - (rel % kTicksPerSecond < 0);
    std::time_t t = static_cast<std::time_t>(secs);
    // localtime_r need not look at TZ again; tzset does, and is cheap when nothing changed.
    tzset();
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    return static_cast<int32_t>(tm.tm_gmtoff);
  }
  std::string describe() const override {
    const char* tz = std::getenv("TZ");
    return tz ? fmt::format("system zone (TZ={})", tz) : std::string("system zone");
  }
};

// One change of a POSIX rule: the day within the year and the local wall time of the change.
struct Change {
  enum Kind { JulianNoLeap, JulianZero, MonthWeekDay } kind = MonthWeekDay;
  int32_t a = 0, b = 0, c = 0;  // Jn: a=n; n: a=n; Mm.w.d: a=m, b=w, c=d
  // Stays at 02:00 when the rule gives no /time.
  int32_t seconds = 2 * 3600;

  int64_t dayIn(int64_t year) const {
    int64_t jan1 = daysFromCivil(year, 1, 1);
    switch (kind) {
      // Jn never counts 29 February, so from day 60 a leap year needs one day more: J60 is 1 March
      // in every year.
      case JulianNoLeap: return jan1 + a - 1 + (isLeapYear(year) && a >= 60);
      case JulianZero: return jan1 + a;
      case MonthWeekDay: {
        int64_t first = daysFromCivil(year, a, 1);
        // First the earliest matching weekday of the month, then b - 1 weeks on. If 1 October is
        // weekday 2, M10.5.0 gives 1 + 5 + 28 = 34, which steps back to 27.
        int32_t day = 1 + (c - weekdayOfDays(first) + 7) % 7 + (b - 1) * 7;
        while (day > daysInMonth(year, a)) day -= 7;  // week 5 means the last such day
        return first + day - 1;
      }
    }
    return jan1;
  }
};

class RuleZone final : public TimeZone {
 public:
  std::string text;
  int32_t stdOffset = 0;  // east of UTC
  int32_t dstOffset = 0;
  bool hasDst = false;
  Change start, end;

  int32_t utcOffsetAt(Ticks utc) const override {
    if (!hasDst) return stdOffset;
    // The year is taken in standard time, since the changes are laid out by local calendar year,
    // not the UTC one.
    int64_t year = fromTicks(utc + stdOffset * kTicksPerSecond).year;
    // The start is given in standard wall time, the end in daylight wall time.
    Ticks on = start.dayIn(year) * kTicksPerDay + (start.seconds - stdOffset) * kTicksPerSecond;
    Ticks off = end.dayIn(year) * kTicksPerDay + (end.seconds - dstOffset) * kTicksPerSecond;
    // When the start falls later in the year than the end, daylight time runs across New Year,
    // hence the second form. The start moment itself is already daylight, the end moment already
    // standard.
    bool inDst = on < off ? (utc >= on && utc < off) : (utc < off || utc >= on);
    return inDst ? dstOffset : stdOffset;
  }
  std::string describe() const override { return "rule " + text; }
};

// A cursor over the rule text: each reader starts at pos and moves past what it accepts. A failed
// reader does not put pos back, so parsing must stop at the first false.
struct RuleParser {
  std::string_view s;
  size_t pos = 0;
  std::string* error;

  // Returns false so that callers can report and leave in one statement; a null error drops the
  // message.
  bool fail(const std::string& msg) {
    if (error) *error = fmt::format("zone rule \"{}\": {}", s, msg);
    return false;
  }
  bool more() const { return pos < s.size(); }
  bool peek(char c) const { return more() && s[pos] == c; }

  bool name(const char* what) {
    size_t from = pos;
    // Angle brackets let a name hold digits and signs, as in <+0330>, which would otherwise be
    // read as the offset.
    if (peek('<')) {
      size_t close = s.find('>', pos);
      if (close == std::string_view::npos) return fail(fmt::format("the {} name has no closing '>'", what));
      for (size_t i = pos + 1; i < close; ++i)
        if (!std::isalnum(static_cast<unsigned char>(s[i])) && s[i] != '+' && s[i] != '-')
          return fail(fmt::format("the {} name holds '{}'", what, s[i]));
      pos = close + 1;
      if (close - from - 1 < 3) return fail(fmt::format("the {} name is shorter than 3 characters", what));
      return true;
    }
    while (more() && std::isalpha(static_cast<unsigned char>(s[pos]))) ++pos;
    if (pos - from < 3) return fail(fmt::format("the {} name needs 3 or more letters at position {}", what, from + 1));
    return true;
  }

  // The digit limit keeps the value from overflowing; further digits stay unread for the next
  // step.
  bool number(int maxDigits, int32_t& out) {
    size_t from = pos;
    int32_t v = 0;
    while (more() && pos - from < size_t(maxDigits) && s[pos] >= '0' && s[pos] <= '9') v = v * 10 + (s[pos++] - '0');
    if (pos == from) return fail(fmt::format("expected a number at position {}", from + 1));
    out = v;
    return true;
  }

  // [+-]h[h[h]][:mm[:ss]] in seconds; hours up to maxHours.
  bool clock(int32_t maxHours, int32_t& seconds) {
    int sign = 1;
    if (peek('+') || peek('-')) sign = s[pos++] == '-' ? -1 : 1;
    int32_t h = 0, m = 0, sec = 0;
    if (!number(3, h)) return false;
    if (h > maxHours) return fail(fmt::format("hour {} is beyond {}", h, maxHours));
    if (peek(':')) {
      ++pos;
      if (!number(2, m)) return false;
      if (m > 59) return fail(fmt::format("minute {} is beyond 59", m));
      if (peek(':')) {
        ++pos;
        if (!number(2, sec)) return false;
        if (sec > 59) return fail(fmt::format("second {} is beyond 59", sec));
      }
    }
    // The sign covers the minutes and seconds too: -3:30 is -12600, not -9000.
    seconds = sign * (h * 3600 + m * 60 + sec);
    return true;
  }

  bool change(Change& c) {
    if (peek('J')) {
      ++pos;
      c.kind = Change::JulianNoLeap;
      if (!number(3, c.a)) return false;
      if (c.a < 1 || c.a > 365) return fail(fmt::format("day J{} is not J1..J365", c.a));
    } else if (peek('M')) {
      ++pos;
      c.kind = Change::MonthWeekDay;
      if (!number(2, c.a)) return false;
      if (!peek('.')) return fail("expected '.' after the month");
      ++pos;
      if (!number(1, c.b)) return false;
      if (!peek('.')) return fail("expected '.' after the week");
      ++pos;
      if (!number(1, c.c)) return false;
      if (c.a < 1 || c.a > 12 || c.b < 1 || c.b > 5 || c.c > 6)
        return fail(fmt::format("M{}.{}.{} is not a month 1..12, week 1..5, weekday 0..6", c.a, c.b, c.c));
    } else {
      c.kind = Change::JulianZero;
      if (!number(3, c.a)) return false;
      if (c.a > 365) return fail(fmt::format("day {} is not 0..365", c.a));
    }
    if (peek('/')) {
      ++pos;
      // Change times may be negative or exceed a day, which moves the change to another date.
      if (!clock(167, c.seconds)) return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<TimeZone> makeFixedZone(int32_t offsetSeconds) { return std::make_unique<FixedZone>(offsetSeconds); }

std::unique_ptr<TimeZone> makeSystemZone() { return std::make_unique<SystemZone>(); }

std::unique_ptr<TimeZone> makeRuleZone(std::string_view rule, std::string* error) {
  RuleParser p{rule, 0, error};
  auto zone = std::make_unique<RuleZone>();
  zone->text = std::string(rule);
  int32_t west = 0;
  if (!p.name("standard") || !p.clock(24, west)) return nullptr;
  // The text counts west as positive, the zone counts east: CET-1 is read as -3600 and stored as
  // 3600.
  zone->stdOffset = -west;
  if (!p.more()) return zone;
  if (!p.name("daylight")) return nullptr;
  zone->hasDst = true;
  // Daylight time is one hour ahead of standard unless the rule states its own offset.
  zone->dstOffset = zone->stdOffset + 3600;
  if (!p.peek(',')) {
    if (!p.more()) {
      p.fail("a daylight-saving zone needs its two change rules");
      return nullptr;
    }
    if (!p.clock(24, west)) return nullptr;
    zone->dstOffset = -west;
  }
  if (!p.peek(',')) {
    p.fail("a daylight-saving zone needs its two change rules");
    return nullptr;
  }
  ++p.pos;
  if (!p.change(zone->start)) return nullptr;
  if (!p.peek(',')) {
    p.fail("expected ',' before the end rule");
    return nullptr;
  }
  ++p.pos;
  if (!p.change(zone->end)) return nullptr;
  if (p.more()) {
    p.fail(fmt::format("unexpected text at position {}", p.pos + 1));
    return nullptr;
  }
  return zone;
}

}  // namespace eng
