// Zones of the system's zone database by name, and the clock injected with one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/engine/Engine.h"
#include "platform/services/LocalClock.h"
#include "platform/services/TimeZone.h"

using namespace eng;

namespace {
// value() throws on a malformed text, so a mistyped literal fails its test instead of being
// compared as some other moment.
Ticks utcOf(const char* iso) { return parseIsoTime(iso).value().utc(); }
// One file stands for the whole database. A set TZDIR can point zone lookups to another folder, so
// the tests that need real zones are skipped then too.
bool haveZones() { return std::filesystem::exists("/usr/share/zoneinfo/Europe/Paris") && !std::getenv("TZDIR"); }
}  // namespace

TEST(NamedZone, OffsetsFollowTheRecordedChangesAndTheClosingRule) {
  if (!haveZones()) GTEST_SKIP() << "no zone database on this machine";
  // Offsets are seconds east of UTC. Rows in pairs, such as 00:59:59Z and 01:00:00Z, sit on either
  // side of a change, so an error of one second shows.
  struct Row {
    const char* zone;
    const char* utc;
    int32_t offset;
  } rows[] = {
      {"Europe/Paris", "2026-03-29T00:59:59Z", 3600},
      {"Europe/Paris", "2026-03-29T01:00:00Z", 7200},
      {"Europe/Paris", "2026-10-25T00:59:59Z", 7200},
      {"Europe/Paris", "2026-10-25T01:00:00Z", 3600},
      {"Europe/Paris", "1970-07-01T00:00:00Z", 3600},  // no summer time in France then
      {"Europe/Paris", "2190-07-01T00:00:00Z", 7200},  // past the recorded changes: the closing rule
      {"America/New_York", "2026-11-01T05:59:59Z", -4 * 3600},
      {"America/New_York", "2026-11-01T06:00:00Z", -5 * 3600},
      {"Asia/Kolkata", "2026-12-23T00:00:00Z", 19800},
      {"UTC", "2026-07-01T00:00:00Z", 0},
  };
  for (auto& r : rows) {
    std::string why;
    auto zone = makeNamedZone(r.zone, &why);
    ASSERT_TRUE(zone) << why;
    EXPECT_EQ(zone->utcOffsetAt(utcOf(r.utc)), r.offset) << r.zone << " at " << r.utc;
  }
}

TEST(NamedZone, NamesThatAreNotZonesAreRefusedWithAReason) {
  // Covers names that would leave the zone folder, are absolute, have empty or dot parts, or
  // contain a newline, and one that is well formed but absent. There is no skip here, because the
  // names must be refused with or without a zone database.
  const char* bad[] = {"", "../etc/passwd", "/etc/localtime", "Europe//Paris", "Europe/", "Europe/./Paris", "Nowhere/City",
                       "Europe/Paris\n", "-rf"};
  for (const char* name : bad) {
    std::string why;
    EXPECT_EQ(makeNamedZone(name, &why), nullptr) << name;
    EXPECT_NE(why.find("zone"), std::string::npos) << name;
  }
}

TEST(NamedZone, TheInjectedClockTakesAZoneNameSuffix) {
  if (!haveZones()) GTEST_SKIP() << "no zone database on this machine";
  EngineConfig config;
  // Paris is still at +02:00 at this moment, so the offset agrees with the zone and 01:30 is
  // 23:30Z on the day before.
  config.clock = "2026-10-25T01:30:00+02:00[Europe/Paris]";
  Engine engine(config);
  LocalClock& clock = engine.clock();
  ASSERT_EQ(clock.source(), LocalClock::Source::GameTime);
  EXPECT_EQ(clock.nowUtc(), utcOf("2026-10-24T23:30:00Z"));
  EXPECT_EQ(clock.zone().describe(), "zone Europe/Paris");
  // The change comes at 01:00Z, so an hour later the offset is 3600, although the injected text
  // said +02:00.
  EXPECT_EQ(clock.utcOffsetAt(utcOf("2026-10-25T02:00:00Z")), 3600);  // the autumn change is the zone's

  // The first text names a real zone with an offset it does not have then; the second names a zone
  // that does not exist. Both must leave the clock on system time.
  for (const char* wrong : {"2026-10-25T01:30:00+05:00[Europe/Paris]", "2026-10-25T01:30:00+02:00[Mars/Olympus]"}) {
    EngineConfig other;
    other.clock = wrong;
    other.captureLog = true;
    Engine refused(other);
    EXPECT_EQ(refused.clock().source(), LocalClock::Source::System) << wrong;
  }
}

// The zone folder is $TZDIR (else the system's): a name is looked up in it and may not lead out of it, by a
// link at its end or on its way; a folder of zones is not a zone, and a name the folder lacks is unknown.
TEST(NamedZone, ANameStaysInsideTheZoneFolder) {
  namespace fs = std::filesystem;
  if (!fs::exists("/usr/share/zoneinfo/Europe/Paris")) GTEST_SKIP() << "no zone database on this machine";
  fs::path dir = fs::temp_directory_path() / ("zone-folder-" + std::to_string(::getpid()));
  fs::create_directories(dir / "zones" / "Europe");
  fs::copy_file("/usr/share/zoneinfo/Europe/Paris", dir / "zones" / "Europe" / "Paris");
  fs::copy_file("/usr/share/zoneinfo/Europe/Paris", dir / "Outside");
  fs::create_directories(dir / "elsewhere");
  fs::copy_file("/usr/share/zoneinfo/Europe/Paris", dir / "elsewhere" / "Paris");
  fs::create_symlink(dir / "Outside", dir / "zones" / "Away");                    // absolute, out
  fs::create_symlink("../Outside", dir / "zones" / "Up");                         // relative, out
  fs::create_symlink(dir / "elsewhere", dir / "zones" / "Gone");                  // a folder on the way, out
  fs::create_symlink("Europe/Paris", dir / "zones" / "Home");                     // in
  fs::create_symlink(dir / "zones" / "Europe", dir / "zones" / "Continent");      // a folder, in
  const char* before = std::getenv("TZDIR");
  std::string kept = before ? before : "";
  ::setenv("TZDIR", (dir / "zones").c_str(), 1);
  struct Row {
    const char* name;
    const char* says;  // empty: a zone
  } rows[] = {
      {"Europe/Paris", ""},
      {"Home", ""},
      {"Continent/Paris", ""},
      {"Away", "zone 'Away': leads outside the zone folder"},
      {"Up", "zone 'Up': leads outside the zone folder"},
      {"Gone/Paris", "zone 'Gone/Paris': leads outside the zone folder"},
      {"Europe", "zone 'Europe': a folder of zones, not a zone"},
      {"Mars/Olympus", "unknown zone 'Mars/Olympus'"},
  };
  for (auto& r : rows) {
    std::string why;
    auto zone = makeNamedZone(r.name, &why);
    if (!*r.says) {
      EXPECT_TRUE(zone) << r.name << ": " << why;
      if (zone) {
        EXPECT_EQ(zone->utcOffsetAt(utcOf("2026-07-01T00:00:00Z")), 7200) << r.name;
      }
    } else {
      EXPECT_FALSE(zone) << r.name;
      EXPECT_EQ(why.rfind(r.says, 0), 0u) << r.name << ": " << why;
    }
  }
  if (before) ::setenv("TZDIR", kept.c_str(), 1);
  else ::unsetenv("TZDIR");
  fs::remove_all(dir);
}
