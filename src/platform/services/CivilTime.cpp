/*
 * Converts between calendar fields, 100-ns tick counts and ISO 8601 text. Days are numbered from
 * 0001-01-01 as day 0, with the Gregorian leap rule applied to all years; toTicks and fromTicks
 * add the time of day on top and undo each other for valid fields. The parser walks a strict
 * cursor over the text and stops at the first error, while the formatter writes into a fixed
 * buffer. Neither shifts the fields by the UTC offset.
 */
#include "platform/services/CivilTime.h"

#include <algorithm>

#include <fmt/format.h>

namespace eng {

namespace {

// Rounds toward minus infinity where the plain division rounds toward zero: -1 by 400 gives -1,
// not 0. Dates before day 0 need this.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

// The day count from 0000-03-01 to 0001-01-01: the algorithms below count from a March first so the
// leap day falls at the end of their year.
constexpr int64_t kMarchToJanuary = 306;
constexpr int64_t kDaysPer400Years = 146'097;

// A strict cursor over the text: fixed-width digit fields and literal characters.
struct Cursor {
  std::string_view s;
  size_t pos = 0;
  std::string* error;

  bool fail(std::string msg) {
    if (error) *error = std::move(msg);
    return false;
  }
  // Moves pos and writes out only when the whole field matched; the error names the 1-based start
  // of the field.
  bool digits(int width, int32_t& out, const char* what) {
    int32_t v = 0;
    for (int i = 0; i < width; ++i) {
      if (pos + i >= s.size() || s[pos + i] < '0' || s[pos + i] > '9')
        return fail(fmt::format("{} needs {} digits at position {}", what, width, pos + 1));
      v = v * 10 + (s[pos + i] - '0');
    }
    pos += width;
    out = v;
    return true;
  }
  bool literal(char c, const char* where) {
    if (pos >= s.size() || s[pos] != c) return fail(fmt::format("expected '{}' {} at position {}", c, where, pos + 1));
    ++pos;
    return true;
  }
  bool peek(char c) const { return pos < s.size() && s[pos] == c; }
};

}  // namespace

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t daysInMonth(int64_t year, int32_t month) {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

int64_t daysFromCivil(int64_t year, int32_t month, int32_t day) {
  // Years start in March, so January and February belong to the year before.
  int64_t y = year - (month <= 2);
  // The calendar repeats every 400 years, at 146,097 days each, so the leap-year terms below work
  // on a year within the era, 0 to 399.
  int64_t era = floorDiv(y, 400);
  int64_t yearOfEra = y - era * 400;
  int64_t shiftedMonth = month > 2 ? month - 3 : month + 9;
  // The fraction gives the days before a month in a March-first year: April is 1 and yields 155 /
  // 5 = 31. For 0001-01-01 the shifted month is 10, the day of the year 306, and the result 306 -
  // 306 = 0.
  int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * kDaysPer400Years + dayOfEra - kMarchToJanuary;
}

// 0 is Sunday: day 0 gives 1, and day 6, the first Sunday, gives 7 mod 7 = 0.
int32_t weekdayOfDays(int64_t days) { return int32_t(floorMod(days + 1, 7)); }  // 0001-01-01 was a Monday

bool isValid(const DateTime& t) {
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= daysInMonth(t.year, t.month) && t.hour >= 0 &&
         t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59 && t.subTicks >= 0 &&
         t.subTicks < kTicksPerSecond;
}

Ticks toTicks(const DateTime& t) {
  // Does not check its fields; call isValid first for input that may be out of range.
  return daysFromCivil(t.year, t.month, t.day) * kTicksPerDay + t.hour * kTicksPerHour + t.minute * kTicksPerMinute +
         t.second * kTicksPerSecond + t.subTicks;
}

DateTime fromTicks(Ticks ticks) {
  // Floor division keeps the time of day non-negative: tick -1 falls on day -1, as the last tick
  // of 0000-12-31.
  int64_t days = floorDiv(ticks, kTicksPerDay);
  int64_t inDay = ticks - days * kTicksPerDay;
  int64_t z = days + kMarchToJanuary;
  int64_t era = floorDiv(z, kDaysPer400Years);
  int64_t dayOfEra = z - era * kDaysPer400Years;
  // Takes out the leap days before dividing by 365. On the last day of an era, 146096, this is
  // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be year 400.
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  DateTime t;
  t.day = int32_t(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  t.month = int32_t(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  // January and February close the March-first year, so their calendar year is one higher.
  t.year = int32_t(yearOfEra + era * 400 + (t.month <= 2));
  t.hour = int32_t(inDay / kTicksPerHour);
  t.minute = int32_t(inDay / kTicksPerMinute % 60);
  t.second = int32_t(inDay / kTicksPerSecond % 60);
  t.subTicks = int32_t(inDay % kTicksPerSecond);
  return t;
}

std::optional<IsoTime> parseIsoTime(std::string_view text, std::string* error) {
  Cursor c{text, 0, error};
  auto bad = [&](std::string msg) -> std::optional<IsoTime> {
    c.fail(std::move(msg));
    return std::nullopt;
  };
  IsoTime out;
  DateTime& t = out.local;
  if (!c.digits(4, t.year, "the year") || !c.literal('-', "after the year") || !c.digits(2, t.month, "the month") ||
      !c.literal('-', "after the month") || !c.digits(2, t.day, "the day") || !c.literal('T', "between date and time") ||
      !c.digits(2, t.hour, "the hour") || !c.literal(':', "after the hour") || !c.digits(2, t.minute, "the minute") ||
      !c.literal(':', "after the minute") || !c.digits(2, t.second, "the second"))
    return std::nullopt;
  if (t.year < 1) return bad("year 0000 is not a calendar year");
  if (t.month < 1 || t.month > 12) return bad(fmt::format("month {} is not 01..12", t.month));
  if (t.day < 1 || t.day > daysInMonth(t.year, t.month))
    return bad(fmt::format("day {} is not in {:04}-{:02}", t.day, t.year, t.month));
  if (t.hour > 23) return bad(fmt::format("hour {} is not 00..23", t.hour));
  if (t.minute > 59) return bad(fmt::format("minute {} is not 00..59", t.minute));
  if (t.second > 59) return bad(fmt::format("second {} is not 00..59", t.second));

  if (c.peek('.')) {
    ++c.pos;
    int n = 0;
    int32_t frac = 0;
    while (c.pos < text.size() && text[c.pos] >= '0' && text[c.pos] <= '9') {
      // Seven digits are whole ticks; more would need rounding and are refused.
      if (++n > 7) return bad("the fraction of a second has more than 7 digits");
      frac = frac * 10 + (text[c.pos++] - '0');
    }
    if (n == 0) return bad("the fraction of a second has no digits");
    // Pads to seven digits: ".5" reads 5 and becomes 5,000,000 ticks.
    for (int i = n; i < 7; ++i) frac *= 10;
    t.subTicks = frac;
  }

  if (c.peek('Z')) {
    ++c.pos;
  } else if (c.peek('+') || c.peek('-')) {
    int sign = text[c.pos++] == '-' ? -1 : 1;
    int32_t oh = 0, om = 0;
    if (!c.digits(2, oh, "the offset's hours") || !c.literal(':', "in the offset") ||
        !c.digits(2, om, "the offset's minutes"))
      return std::nullopt;
    if (om > 59) return bad(fmt::format("offset minutes {} are not 00..59", om));
    int32_t offset = oh * 3600 + om * 60;
    if (offset > kMaxUtcOffsetSeconds) return bad("the offset is beyond ±18:00");
    out.offsetSeconds = sign * offset;
  } else {
    return bad(fmt::format("expected 'Z' or an offset such as +01:00 at position {}", c.pos + 1));
  }

  if (c.peek('[')) {
    size_t close = text.find(']', c.pos);
    if (close == std::string_view::npos) return bad("the zone rule has no closing ']'");
    // The text between the brackets is kept as it stands, with no check that such a rule exists.
    out.zoneRule = std::string(text.substr(c.pos + 1, close - c.pos - 1));
    if (out.zoneRule.empty()) return bad("the zone rule is empty");
    c.pos = close + 1;
  }
  if (c.pos != text.size()) return bad(fmt::format("unexpected text after position {}", c.pos));
  return out;
}

std::string formatIsoTime(const DateTime& t, int32_t offsetSeconds, bool zulu) {
  IsoText out;
  formatIsoTime(t, offsetSeconds, zulu, out);
  return std::string(out.view());
}

namespace {
template <class... A>
void putIso(IsoText& out, fmt::format_string<A...> f, A&&... args) {
  // format_to_n reports the full length even when it had to cut, so the size is clamped to the
  // room that was left.
  const size_t room = sizeof(out.text) - out.size;
  out.size += std::min(room, fmt::format_to_n(out.text + out.size, room, f, std::forward<A>(args)...).size);
}
}  // namespace

void formatIsoTime(const DateTime& t, int32_t offsetSeconds, bool zulu, IsoText& out) {
  out.size = 0;
  putIso(out, "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", t.year, t.month, t.day, t.hour, t.minute, t.second);
  if (t.subTicks != 0) putIso(out, ".{:07}", t.subTicks);
  if (offsetSeconds == 0 && zulu) {
    putIso(out, "Z");
    return;
  }
  // The sign is written apart, so the divisions work on the magnitude: -12600 gives '-', 3 and 30.
  int32_t a = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
  putIso(out, "{}{:02}:{:02}", offsetSeconds < 0 ? '-' : '+', a / 3600, a / 60 % 60);
  if (a % 60 != 0) putIso(out, ":{:02}", a % 60);  // not ISO, but never hides a zone's odd seconds
}

}  // namespace eng
