/*
 * Runs the analytics outbox through a whole Engine: progression() appends events, pending() reads
 * them back oldest first, and acknowledge() deletes those up to a sequence number. Tests within
 * one run keep the store in memory; those about restarts use a profile folder, let one Engine go
 * out of scope and start another on the same configuration. Time starts from a fixed clock and
 * moves with the frames run, so time stamps can be compared exactly. The captured log and the
 * trace show what was warned about or recorded.
 */
#include "platform/services/Analytics.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/engine/Engine.h"
#include "platform/services/PrefStore.h"

using namespace eng;
using eng::test::TempDir;

namespace {

// The base for every test here. Tests that need a file switch memoryStore off and set profileDir
// on their own copy.
EngineConfig config() {
  EngineConfig c;
  c.memoryStore = true;
  c.captureLog = true;
  // The offset is one hour, so the same moment is 09:00 in UTC, which the check of the stored
  // ticks relies on.
  c.clock = "2026-12-23T10:00:00+01:00";
  return c;
}

// Reads a single number. A failed statement or an empty result gives -1, so a missing table or row
// cannot pass for a count of 0.
int64_t queryInt(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  int64_t n = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return n;
}

// Turns each event into one line, such as "1 Start 0,0,10 @2026-12-23T10:00:00+01:00", so that
// order, content and time are compared in one step.
std::vector<std::string> summary(const std::vector<AnalyticsEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events)
    out.push_back(std::to_string(e.seq) + " " + progressionStatusName(e.status) + " " + e.texts[0] + "," + e.texts[1] +
                  "," + e.texts[2] + " @" + e.time + (e.early ? " early" : ""));
  return out;
}

}  // namespace

TEST(Analytics, OutboxKeepsOrderAndAcknowledgeDeletesDeliveredEvents) {
  Engine engine(config());
  Analytics& a = engine.analytics();
  a.initialize();
  a.progression(ProgressionStatus::Start, "0", "0", "10");
  // Six frames of 0.25 s move the clock by 1.5 s. The three events after it share one time stamp,
  // so their order must come from the sequence number.
  for (int i = 0; i < 6; ++i) engine.runFrame(0.25);
  a.progression(ProgressionStatus::Complete, "0", "0", "95.5");
  a.progression(ProgressionStatus::Start, "1", "1", "10");
  a.progression(ProgressionStatus::Fail, "1", "1", "");

  auto events = a.pending();
  EXPECT_EQ(summary(events), (std::vector<std::string>{
                                 "1 Start 0,0,10 @2026-12-23T10:00:00+01:00",
                                 "2 Complete 0,0,95.5 @2026-12-23T10:00:01.5000000+01:00",
                                 "3 Start 1,1,10 @2026-12-23T10:00:01.5000000+01:00",
                                 "4 Fail 1,1, @2026-12-23T10:00:01.5000000+01:00",
                             }));
  // 1.5 s written as 15/10, to stay in whole ticks.
  EXPECT_EQ(events[1].utc - events[0].utc, 15 * kTicksPerSecond / 10);
  auto all = summary(events);
  EXPECT_EQ(summary(a.pending(2)), (std::vector<std::string>(all.begin(), all.begin() + 2)));

  // Takes events 1 and 2 away together; 3 and 4 remain.
  a.acknowledge(2);
  auto rest = a.pending();
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].seq, 3);
  // Sequence numbers are never handed out again, even when the outbox was emptied.
  a.acknowledge(rest.back().seq);
  EXPECT_TRUE(a.pending().empty());
  a.progression(ProgressionStatus::Start, "2", "2", "10");
  ASSERT_EQ(a.pending().size(), 1u);
  // Numbers 1 to 4 were used, so the next is 5 although the outbox was empty. A number used twice
  // could make a late acknowledge delete a new event.
  EXPECT_EQ(a.pending()[0].seq, 5);
  EXPECT_EQ(engine.log().lines().size(), 0u);
}

TEST(Analytics, EventsBeforeInitialiseAreKeptMarkedEarlyWithOneWarning) {
  Engine engine(config());
  Analytics& a = engine.analytics();
  a.progression(ProgressionStatus::Start, "0", "0", "10");
  a.progression(ProgressionStatus::Fail, "0", "0", "3");
  a.initialize();
  a.progression(ProgressionStatus::Start, "0", "0", "10");
  auto events = a.pending();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(events[0].early);
  EXPECT_TRUE(events[1].early);
  EXPECT_FALSE(events[2].early);
  // Two early events, yet one warning.
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 1u);
  EXPECT_TRUE(engine.log().contains("before initialise", LogLevel::Warning));
}

TEST(Analytics, OutboxLivesInTheStoreFileAndSurvivesARestart) {
  TempDir dir;
  EngineConfig c = config();
  c.memoryStore = false;
  c.profileDir = dir.file("p");
  {
    // The inner block destroys this engine, so everything checked below must come from the file.
    Engine engine(c);
    engine.prefs().setInt("currentLevel", 1);
    engine.analytics().initialize();
    engine.analytics().progression(ProgressionStatus::Complete, "1", "1", "92");
  }
  sqlite3* db = nullptr;
  // Reads the file with plain SQLite rather than through Analytics, which pins the table name, the
  // column names and the stored form of the values.
  ASSERT_EQ(sqlite3_open_v2(dir.file("p/profile.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT status, text3, utc_ticks FROM analytics_outbox", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "Complete");
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), "92");
  EXPECT_EQ(sqlite3_column_int64(s, 2), parseIsoTime("2026-12-23T09:00:00Z")->utc());
  sqlite3_finalize(s);
  sqlite3_close(db);

  Engine engine(c);
  // The event is there without a call to initialize() in this run.
  auto events = engine.analytics().pending();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].texts[2], "92");
  EXPECT_EQ(engine.prefs().getInt("currentLevel"), 1);
}

TEST(Analytics, TraceLineAndAFailedAppendThatLetsTheGameGoOn) {
  Engine engine(config());
  engine.trace().captureInMemory(true);
  Analytics& a = engine.analytics();
  a.initialize();
  a.progression(ProgressionStatus::Start, "0", "0", "10");
  EXPECT_EQ(engine.trace().text(),
            "{\"frame\":0,\"time\":0.0,\"event\":\"analytics\",\"status\":\"Start\",\"texts\":[\"0\",\"0\",\"10\"]}\n");

  // A full disk: the appends fail with one warning for the condition and count as dropped; the events still
  // show in the trace.
  sqlite3* db = engine.prefs().connection();
  // SQLite does not lower this limit below the current size, so the database keeps its pages but
  // can no longer grow.
  sqlite3_exec(db, "PRAGMA max_page_count=1", nullptr, nullptr, nullptr);
  // Too large for the room left in the existing pages, so each append needs new ones and fails.
  std::string big(64 * 1024, 'x');
  a.progression(ProgressionStatus::Fail, "0", "0", big);
  a.progression(ProgressionStatus::Start, "1", "1", big);
  EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 1u);
  EXPECT_TRUE(engine.log().contains("count as dropped", LogLevel::Warning));
  EXPECT_EQ(a.pending().size(), 1u);
  // Both failed events are counted, while the first one, stored before the limit, is still
  // pending.
  EXPECT_EQ(a.dropped(), 2);
  EXPECT_NE(engine.trace().text().find("\"status\":\"Fail\""), std::string::npos);

  // Room again: the next event is kept and the count of the dropped ones is saved with it.
  sqlite3_exec(db, "PRAGMA max_page_count=100000", nullptr, nullptr, nullptr);
  a.progression(ProgressionStatus::Complete, "1", "1", "95");
  EXPECT_EQ(a.pending().size(), 2u);
  EXPECT_EQ(a.dropped(), 2);
  EXPECT_EQ(queryInt(db, "SELECT count FROM analytics_dropped"), 2);
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 1u);
}

// A player offline for a long time: the outbox keeps the newest events and counts the dropped ones, and
// both survive a restart.
TEST(Analytics, OutboxKeepsTheNewestEventsAndCountsTheDropped) {
  TempDir dir;
  EngineConfig c = config();
  c.memoryStore = false;
  c.profileDir = dir.file("p");
  // 25 too many: events 1 to 25 are dropped, and 26 is the oldest one kept.
  const int64_t n = Analytics::kOutboxLimit + 25;
  {
    Engine engine(c);
    Analytics& a = engine.analytics();
    a.initialize();
    // The first text carries the event's number, so the test can tell which events survived.
    for (int64_t i = 1; i <= n; ++i) a.progression(ProgressionStatus::Start, std::to_string(i), "0", "10");
    EXPECT_EQ(a.dropped(), 25);
  }
  Engine engine(c);
  Analytics& a = engine.analytics();
  a.initialize();
  auto events = a.pending();
  ASSERT_EQ(int64_t(events.size()), Analytics::kOutboxLimit);
  EXPECT_EQ(events.front().texts[0], "26");
  EXPECT_EQ(events.back().texts[0], std::to_string(n));
  EXPECT_EQ(a.dropped(), 25);
  // Index 499 is the 500th event. Of 1000, 500 remain, and the next append makes 501.
  a.acknowledge(events[499].seq);  // delivered events make room without counting as dropped
  a.progression(ProgressionStatus::Fail, "x", "0", "0");
  EXPECT_EQ(a.pending().size(), 501u);
  EXPECT_EQ(a.dropped(), 25);
  EXPECT_EQ(engine.log().lines().size(), 0u);
}

// A profile that reads but cannot be written (its header's write version flipped) is moved aside for a fresh
// one: the outbox's events and its count of dropped ones go with the values, in their order, so nothing sent
// is lost; the fresh store keeps new events after them, and all of it is there at the next start.
TEST(Analytics, AProfileMovedAsideForOneThatCanBeWrittenTakesItsOutboxAlong) {
  TempDir dir;
  EngineConfig c = config();
  c.memoryStore = false;
  c.profileDir = dir.file("p");
  std::vector<std::string> before;
  {
    Engine engine(c);
    engine.prefs().setInt("currentLevel", 3);
    Analytics& a = engine.analytics();
    a.initialize();
    // Two over the limit; the Fail event that follows makes it three, hence the dropped count of
    // 3.
    for (int64_t i = 0; i < Analytics::kOutboxLimit + 2; ++i) a.progression(ProgressionStatus::Complete, "1", std::to_string(i), "92");
    // Quotes and an empty text show whether the copy into the fresh store keeps awkward values
    // unchanged.
    a.progression(ProgressionStatus::Fail, "2", "with \"quotes\"", "");
    EXPECT_EQ(a.dropped(), 3);
    before = summary(a.pending());
    engine.quit();
  }
  const std::string file = dir.file("p/profile.db");
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(18);
  const char version = char(f.get());
  // Reading moved the position on to 19, and a file stream needs a seek between reading and
  // writing; without it the wrong byte could change.
  f.seekp(18);
  f.put(char(version ^ 0x10));  // a write version no SQLite knows: the file reads, and refuses writes
  // Must be closed before the next engine opens the file, or the changed byte may still be in the
  // buffer.
  f.close();
  {
    Engine engine(c);
    EXPECT_EQ(engine.prefs().getInt("currentLevel"), 3);
    // The one value is currentLevel; the outbox events are not part of this number.
    ASSERT_TRUE(engine.log().contains("copied its 1 values", LogLevel::Warning)) << (engine.log().lines().empty() ? "no line" : engine.log().lines()[0].text);
    Analytics& a = engine.analytics();
    a.initialize();
    // Cuts the sequence number off each line, "1 Start ..." to " Start ...", so the comparison
    // covers content and order and leaves open whether the copy renumbers events.
    auto seqless = [](std::vector<std::string> lines) {
      for (auto& l : lines) l.erase(0, l.find(' '));
      return lines;
    };
    const auto after = summary(a.pending());
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(seqless(after), seqless(before));
    EXPECT_EQ(a.dropped(), 3);
    // The outbox is already full after the copy, so this event pushes out the oldest and the
    // dropped count goes from 3 to 4.
    a.progression(ProgressionStatus::Start, "3", "0", "10");
    EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
    engine.quit();
  }
  Engine engine(c);
  Analytics& a = engine.analytics();
  auto events = a.pending();
  ASSERT_EQ(int64_t(events.size()), Analytics::kOutboxLimit);  // the newest thousand: one more was dropped
  EXPECT_EQ(events.back().texts[0], "3");
  // The last event of the old profile stands directly before the new one, so the order held across
  // the move and the restart.
  EXPECT_EQ(events[events.size() - 2].texts[1], "with \"quotes\"");
  EXPECT_EQ(a.dropped(), 4);
  EXPECT_EQ(engine.prefs().getInt("currentLevel"), 3);
}
