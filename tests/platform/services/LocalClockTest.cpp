/*
 * Tests the conversion between civil dates and ticks, which count from 0001-01-01, then the zones
 * that turn UTC into wall time, and then the engine clock that uses both. The order follows the
 * dependence: zone and clock tests write their expected moments as ISO texts read by parseIsoTime,
 * so the CivilTime tests, with their literal tick counts, support the rest. Clock tests inject a
 * start time through the config and advance it with runFrame, or leave it out and compare with the
 * system clock.
 */
#include "platform/services/LocalClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/engine/Engine.h"

using namespace eng;
using eng::test::ScopedEnv;

namespace {

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. A malformed text
// therefore records a failure and carries on with 0.
Ticks utcOf(const char* iso) {
  auto t = parseIsoTime(iso);
  EXPECT_TRUE(t) << iso;
  return t ? t->utc() : 0;
}

// The last argument is a fraction in ticks: 5'000'000 is half a second.
DateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int sub = 0) { return {y, mo, d, h, mi, s, sub}; }

}  // namespace

TEST(CivilTime, KnownMomentsAndWeekdays) {
  struct Case {
    DateTime t;
    Ticks ticks;
    int weekday;  // 0 = Sunday
  };
  // The literals fix the scale independently of the code: 0001-01-01 is tick 0 and a Monday, and
  // the last row is the final tick before the year 10000.
  const std::vector<Case> cases = {
      {dt(1, 1, 1), 0, 1},
      {dt(1970, 1, 1), kUnixEpochTicks, 4},
      {dt(2021, 1, 1), 637'450'560'000'000'000, 5},
      {dt(2000, 2, 29, 12, 30, 15, 1234567), 630'874'242'151'234'567, 2},
      {dt(2026, 12, 23, 10), 639'336'168'000'000'000, 3},
      {dt(9999, 12, 31, 23, 59, 59, 9'999'999), 3'155'378'975'999'999'999, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(formatIsoTime(c.t, 0));
    EXPECT_EQ(toTicks(c.t), c.ticks);
    EXPECT_EQ(fromTicks(c.ticks), c.t);
    // The division drops the time of day and leaves whole days since 0001-01-01.
    EXPECT_EQ(weekdayOfDays(c.ticks / kTicksPerDay), c.weekday);
  }
  // Every day over four centuries either side of year 1 goes there and back, one day apart each.
  int64_t prev = daysFromCivil(-400, 1, 1) - 1;
  // Days before year 1 are negative, so this also covers rounding below zero. prev starts one day
  // early, and each day must be exactly one more than the last, which catches a skipped or
  // repeated day at month ends and leap years. ASSERT stops at the first of some 438,000 days that
  // is wrong.
  for (int64_t y = -400; y <= 800; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= daysInMonth(y, m); ++d) {
        int64_t days = daysFromCivil(y, m, d);
        ASSERT_EQ(days, prev + 1) << y << "-" << m << "-" << d;
        DateTime back = fromTicks(days * kTicksPerDay);
        ASSERT_TRUE(back.year == y && back.month == m && back.day == d) << y << "-" << m << "-" << d;
        prev = days;
      }
}

TEST(CivilTime, ParsesStrictIsoTexts) {
  // The rule is the text between the brackets, and empty when the time has none.
  struct Good {
    const char* text;
    DateTime local;
    int32_t offset;
    const char* rule;
  };
  const std::vector<Good> good = {
      {"2026-12-23T10:00:00+01:00", dt(2026, 12, 23, 10), 3600, ""},
      {"2026-12-23T10:00:00Z", dt(2026, 12, 23, 10), 0, ""},
      {"2026-12-23T10:00:00-05:30", dt(2026, 12, 23, 10), -19800, ""},
      {"2026-12-23T10:00:00.5+00:00", dt(2026, 12, 23, 10, 0, 0, 5'000'000), 0, ""},
      {"2026-12-23T10:00:00.1234567Z", dt(2026, 12, 23, 10, 0, 0, 1'234'567), 0, ""},
      {"2024-02-29T23:59:59+18:00", dt(2024, 2, 29, 23, 59, 59), 18 * 3600, ""},
      {"2000-02-29T00:00:00-18:00", dt(2000, 2, 29), -18 * 3600, ""},
      {"0001-01-01T00:00:00Z", dt(1, 1, 1), 0, ""},
      {"2026-03-29T01:59:00+01:00[CET-1CEST,M3.5.0,M10.5.0/3]", dt(2026, 3, 29, 1, 59), 3600, "CET-1CEST,M3.5.0,M10.5.0/3"},
  };
  for (const auto& g : good) {
    SCOPED_TRACE(g.text);
    std::string why;
    auto t = parseIsoTime(g.text, &why);
    ASSERT_TRUE(t) << why;
    EXPECT_EQ(t->local, g.local);
    EXPECT_EQ(t->offsetSeconds, g.offset);
    EXPECT_EQ(t->zoneRule, g.rule);
    // UTC is wall time minus offset: 10:00 at -05:30 becomes 15:30, since subtracting a negative
    // offset adds.
    EXPECT_EQ(t->utc(), toTicks(g.local) - g.offset * kTicksPerSecond);
  }

  // Several limits are tried from both sides: +18:00 and seven fraction digits pass above, while
  // +18:01 and eight digits fail here. The last text starts with a full-width 2, which is several
  // bytes and not an ASCII digit.
  const std::vector<const char*> bad = {
      "",
      "2026-12-23T10:00:00",        // no offset: which moment is it?
      "2026-12-23 10:00:00Z",       // space for T
      "2026-12-23t10:00:00Z",
      "20261223T100000Z",           // basic format
      "2026-12-23T10:00Z",          // no seconds
      "2026-1-23T10:00:00Z",
      "0000-01-01T00:00:00Z",
      "2026-00-10T10:00:00Z",
      "2026-13-01T10:00:00Z",
      "2026-02-29T10:00:00Z",       // not a leap year
      "1900-02-29T10:00:00Z",       // nor is 1900
      "2026-04-31T10:00:00Z",
      "2026-12-00T10:00:00Z",
      "2026-12-23T24:00:00Z",
      "2026-12-23T10:60:00Z",
      "2026-12-23T10:00:60Z",       // leap seconds are not ours to show
      "2026-12-23T10:00:00.Z",
      "2026-12-23T10:00:00.12345678Z",
      "2026-12-23T10:00:00+18:01",
      "2026-12-23T10:00:00+19:00",
      "2026-12-23T10:00:00+01:60",
      "2026-12-23T10:00:00+0100",
      "2026-12-23T10:00:00+1:00",
      "2026-12-23T10:00:00z",
      "2026-12-23T10:00:00Z ",
      "2026-12-23T10:00:00+01:00x",
      "2026-12-23T10:00:00+01:00[",
      "2026-12-23T10:00:00+01:00[]",
      "２026-12-23T10:00:00Z",
  };
  for (const char* text : bad) {
    std::string why;
    EXPECT_FALSE(parseIsoTime(text, &why)) << "accepted: \"" << text << "\"";
    // A refusal must come with a reason, since callers show it to explain the fallback.
    EXPECT_FALSE(why.empty()) << text;
  }
}

TEST(CivilTime, FormatReadsBack) {
  struct Case {
    DateTime t;
    int32_t offset;
    const char* text;
  };
  // At -9000 seconds the sign belongs to the whole offset, so it prints as -02:30 with positive
  // minutes. A fraction is written with all seven digits, and a zero fraction is left out.
  const std::vector<Case> cases = {
      {dt(2026, 12, 23, 10), 3600, "2026-12-23T10:00:00+01:00"},
      {dt(2026, 6, 1, 8, 5, 9, 5'000'000), -9000, "2026-06-01T08:05:09.5000000-02:30"},
      {dt(1, 1, 1), 0, "0001-01-01T00:00:00+00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatIsoTime(c.t, c.offset), c.text);
    auto back = parseIsoTime(c.text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->local, c.t);
    EXPECT_EQ(back->offsetSeconds, c.offset);
  }
  // The third argument writes a zero offset as Z; without it the row above gives +00:00.
  EXPECT_EQ(formatIsoTime(dt(2026, 1, 2), 0, true), "2026-01-02T00:00:00Z");
}

// The same daylight-saving table holds for our POSIX-rule zone and for the C library's zone data.
TEST(TimeZone, OffsetsAroundDaylightSavingChanges) {
  struct Moment {
    const char* utc;
    int32_t offset;
  };
  struct Zone {
    const char* name;
    const char* rule;    // ours
    const char* tzName;  // the system's, through TZ
    std::vector<Moment> moments;
  };
  // POSIX rules count the offset westwards, so CET-1 is one hour east of UTC. M10.5.0/3 is the
  // last Sunday of October at 03:00, read on the clock in force before the change: 03:00 CEST is
  // 01:00Z, where the Berlin rows switch to 3600. Sydney's summer time spans the new year, so its
  // start month comes after its end month.
  const std::vector<Zone> zones = {
      {"Berlin",
       "CET-1CEST,M3.5.0,M10.5.0/3",
       "Europe/Berlin",
       {{"2026-01-15T12:00:00Z", 3600},
        {"2026-03-29T00:59:59Z", 3600},  // 01:59:59 CET, the last second of winter time
        {"2026-03-29T01:00:00Z", 7200},  // 03:00:00 CEST
        {"2026-07-01T00:00:00Z", 7200},
        {"2026-10-25T00:59:59Z", 7200},  // 02:59:59 CEST
        {"2026-10-25T01:00:00Z", 3600},  // 02:00:00 CET, the hour again
        {"2027-03-28T01:00:00Z", 7200}}},
      {"Sydney",
       "AEST-10AEDT,M10.1.0,M4.1.0/3",
       "Australia/Sydney",
       {{"2026-01-15T00:00:00Z", 39600},
        {"2026-04-04T15:59:59Z", 39600},
        {"2026-04-04T16:00:00Z", 36000},
        {"2026-10-03T15:59:59Z", 36000},
        {"2026-10-03T16:00:00Z", 39600},
        {"2026-12-31T23:00:00Z", 39600}}},
      {"New York",
       "EST5EDT,M3.2.0,M11.1.0",
       "America/New_York",
       {{"2026-03-08T06:59:59Z", -18000}, {"2026-03-08T07:00:00Z", -14400}, {"2026-11-01T05:59:59Z", -14400},
        {"2026-11-01T06:00:00Z", -18000}}},
      {"Kolkata, no daylight saving", "IST-5:30", "Asia/Kolkata", {{"2026-01-01T00:00:00Z", 19800}, {"2026-07-01T00:00:00Z", 19800}}},
  };
  for (const auto& z : zones) {
    SCOPED_TRACE(z.name);
    std::string why;
    auto rule = makeRuleZone(z.rule, &why);
    ASSERT_TRUE(rule) << why;
    // Must stay in scope for the whole inner loop, because the system zone follows TZ as it stands
    // at each query.
    ScopedEnv tz("TZ", z.tzName);
    auto system = makeSystemZone();
    for (const auto& m : z.moments) {
      SCOPED_TRACE(m.utc);
      EXPECT_EQ(rule->utcOffsetAt(utcOf(m.utc)), m.offset);
      EXPECT_EQ(system->utcOffsetAt(utcOf(m.utc)), m.offset);
    }
  }
}

TEST(TimeZone, SystemZoneSeesAChangeOfTz) {
  // Made before TZ is set, so the same object has to follow both changes. A July moment is used
  // because Berlin is then at 7200, clearly apart from UTC.
  auto zone = makeSystemZone();
  Ticks summer = utcOf("2026-07-01T00:00:00Z");
  {
    ScopedEnv tz("TZ", "Europe/Berlin");
    EXPECT_EQ(zone->utcOffsetAt(summer), 7200);
  }
  {
    ScopedEnv tz("TZ", "UTC");
    EXPECT_EQ(zone->utcOffsetAt(summer), 0);
  }
}

// A wall time shown twice gives the earlier moment; one never shown moves forward by the gap.
TEST(TimeZone, LocalToUtcAcrossChanges) {
  auto berlin = makeRuleZone("CET-1CEST,M3.5.0,M10.5.0/3");
  ASSERT_TRUE(berlin);
  struct Case {
    const char* name;
    DateTime local;
    const char* utc;
  };
  // In spring 02:30 does not exist: read at the old +01:00 it is 01:30Z, which shows as 03:30. In
  // autumn 02:30 is both 00:30Z at +02:00 and 01:30Z at +01:00, and the earlier one is expected.
  const std::vector<Case> cases = {
      {"winter", dt(2026, 1, 15, 12), "2026-01-15T11:00:00Z"},
      {"summer", dt(2026, 7, 1, 12), "2026-07-01T10:00:00Z"},
      {"just before the spring gap", dt(2026, 3, 29, 1, 59, 59), "2026-03-29T00:59:59Z"},
      {"in the spring gap", dt(2026, 3, 29, 2, 30), "2026-03-29T01:30:00Z"},  // shows as 03:30 CEST
      {"after the spring gap", dt(2026, 3, 29, 3, 0), "2026-03-29T01:00:00Z"},
      {"autumn hour seen twice", dt(2026, 10, 25, 2, 30), "2026-10-25T00:30:00Z"},
      {"after the autumn hour", dt(2026, 10, 25, 3, 0), "2026-10-25T02:00:00Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(berlin->toUtc(toTicks(c.local)), utcOf(c.utc));
  }
  EXPECT_EQ(fromTicks(berlin->toLocal(utcOf("2026-03-29T01:30:00Z"))), dt(2026, 3, 29, 3, 30));
  auto fixed = makeFixedZone(-9000);
  // The zone is two and a half hours behind UTC, so its midnight is 02:30Z.
  EXPECT_EQ(fixed->toUtc(toTicks(dt(2026, 1, 1))), utcOf("2026-01-01T02:30:00Z"));
}

TEST(TimeZone, RejectsMalformedRules) {
  // The rows cover a name that is too short or unclosed, a missing or oversized offset, a summer
  // name without both change dates, month, week, weekday and day numbers just out of range, and
  // trailing text. J0 fails because J days count from 1, and 366 because plain days run from 0 to
  // 365.
  const std::vector<const char*> bad = {
      "",      "CE-1",  "CET",   "CET-25",        "CET-1CEST",                  "CET-1CEST,M3.5.0",
      "CET-1CEST,M13.5.0,M10.5.0", "CET-1CEST,M3.6.0,M10.5.0", "CET-1CEST,M3.5.7,M10.5.0", "CET-1CEST,J0,J365",
      "CET-1CEST,366,0", "CET-1CEST,M3.5.0,M10.5.0/3x", "<+03-3", "<+3>-3", "CET-1:60",
  };
  for (const char* rule : bad) {
    std::string why;
    EXPECT_FALSE(makeRuleZone(rule, &why)) << "accepted: \"" << rule << "\"";
    EXPECT_FALSE(why.empty()) << rule;
  }
  auto quoted = makeRuleZone("<+0330>-3:30");
  ASSERT_TRUE(quoted);
  // The quoted name is only a label; the offset comes from -3:30, which is 12600 seconds east.
  EXPECT_EQ(quoted->utcOffsetAt(0), 12600);
  // No summer offset is given, so it is one hour ahead of standard time: -10800 + 3600 = -7200. A
  // change time of -2 means 22:00 on the day before.
  auto ownOffset = makeRuleZone("<-03>3<-02>,M3.5.0/-2,M10.5.0/-1");  // negative change times
  ASSERT_TRUE(ownOffset);
  EXPECT_EQ(ownOffset->utcOffsetAt(utcOf("2026-07-01T00:00:00Z")), -7200);
}

TEST(LocalClock, InjectedTimeAdvancesWithTheRunsUnscaledTime) {
  EngineConfig config;
  config.clock = "2026-12-23T10:00:00+01:00";
  Engine engine(config);
  LocalClock& clock = engine.clock();
  EXPECT_EQ(clock.source(), LocalClock::Source::GameTime);
  EXPECT_EQ(clock.nowUtc(), utcOf("2026-12-23T09:00:00Z"));
  EXPECT_EQ(clock.nowLocal(), dt(2026, 12, 23, 10));
  EXPECT_EQ(clock.nowIso(), "2026-12-23T10:00:00+01:00");
  EXPECT_EQ(clock.utcOffsetAt(utcOf("2026-07-01T00:00:00Z")), 3600);  // a fixed zone: no machine in the run

  for (int i = 0; i < 10; ++i) engine.runFrame(0.25);
  // Ten frames of 0.25 s add 2.5 s.
  EXPECT_EQ(clock.nowLocal(), dt(2026, 12, 23, 10, 0, 2, 5'000'000));
  engine.time().timeScale = 0.f;  // a paused game: the device's clock goes on
  engine.runFrame(0.25);
  EXPECT_EQ(clock.nowLocal(), dt(2026, 12, 23, 10, 0, 2, 7'500'000));

  // A frozen clock ignores frames. startAt with the same moment counts only the frames after it,
  // so the single frame below adds 0.25 s and the one run while frozen adds nothing.
  clock.freezeAt(utcOf("2030-01-01T00:00:00Z"));
  engine.time().timeScale = 1.f;
  engine.runFrame(0.25);
  EXPECT_EQ(clock.nowUtc(), utcOf("2030-01-01T00:00:00Z"));
  clock.startAt(utcOf("2030-01-01T00:00:00Z"));
  engine.runFrame(0.25);
  EXPECT_EQ(clock.nowUtc(), utcOf("2030-01-01T00:00:00.25Z"));
}

TEST(LocalClock, InjectedRuleCarriesTheClockThroughTheSpringChange) {
  EngineConfig config;
  config.clock = "2026-03-29T01:59:59+01:00[CET-1CEST,M3.5.0,M10.5.0/3]";
  Engine engine(config);
  LocalClock& clock = engine.clock();
  EXPECT_EQ(clock.utcOffsetAt(clock.nowUtc()), 3600);
  // Four frames add the one second that is missing to 02:00 CET, where the rule jumps to 03:00
  // CEST.
  for (int i = 0; i < 4; ++i) engine.runFrame(0.25);
  EXPECT_EQ(clock.nowLocal(), dt(2026, 3, 29, 3, 0, 0));
  EXPECT_EQ(clock.nowIso(), "2026-03-29T03:00:00+02:00");
  EXPECT_EQ(clock.toUtc(dt(2026, 10, 25, 2, 30)), utcOf("2026-10-25T00:30:00Z"));
}

TEST(LocalClock, MalformedInjectedTimeFallsBackToTheSystemClockWithOneError) {
  // The first two texts fail as times. The third is a valid time whose offset contradicts its
  // rule, and the fourth has a rule without change dates.
  const std::vector<const char*> texts = {
      "2026-02-30T10:00:00+01:00",
      "tomorrow",
      "2026-03-29T01:59:59+02:00[CET-1CEST,M3.5.0,M10.5.0/3]",  // the rule gives +01:00 there
      "2026-03-29T01:59:59+01:00[CET-1CEST]",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EngineConfig config;
    config.clock = text;
    config.captureLog = true;
    Engine engine(config);
    LocalClock& clock = engine.clock();
    EXPECT_EQ(clock.source(), LocalClock::Source::System);
    ASSERT_EQ(engine.log().count(LogLevel::Error), 1u);
    EXPECT_TRUE(engine.log().contains(text, LogLevel::Error));
    auto sys = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Ticks are shifted to the Unix epoch before the comparison. The 5 s tolerance allows for the
    // time between the two readings.
    EXPECT_NEAR(double((clock.nowUtc() - kUnixEpochTicks) / kTicksPerSecond), double(sys), 5.0);
  }
}

TEST(LocalClock, SystemClockUsesTheSystemZone) {
  ScopedEnv tz("TZ", "Europe/Berlin");
  Engine engine;
  LocalClock& clock = engine.clock();
  EXPECT_EQ(clock.source(), LocalClock::Source::System);
  EXPECT_EQ(clock.utcOffsetAt(utcOf("2026-07-01T00:00:00Z")), 7200);
  // Read once and reused: with a second reading the clock could move between the two sides and
  // break the equality.
  Ticks now = clock.nowUtc();
  EXPECT_EQ(toTicks(clock.toLocal(now)) - now, clock.utcOffsetAt(now) * kTicksPerSecond);
  // Replacing the zone changes the offset at once, for the same moment.
  clock.setZone(makeFixedZone(-3600));
  EXPECT_EQ(clock.utcOffsetAt(now), -3600);
}
