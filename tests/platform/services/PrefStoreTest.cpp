#include "platform/services/PrefStore.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/core/Rng.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"

#include <sys/stat.h>

using namespace eng;
using eng::test::ScopedEnv;
using eng::test::TempDir;

namespace {

EngineConfig memoryConfig() {
  EngineConfig c;
  c.memoryStore = true;
  c.captureLog = true;
  return c;
}

// Declare the TempDir before the engine that uses this config, so that the engine closes its files
// before the directory is removed. The sub folder need not exist yet.
EngineConfig fileConfig(const TempDir& dir, const char* sub = "profile") {
  EngineConfig c;
  c.profileDir = dir.file(sub);
  c.captureLog = true;
  return c;
}

// A failed prepare, a result without rows and an SQL NULL all come back as an empty string, so an
// empty result does not say which happened.
std::string queryText(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    if (auto* t = sqlite3_column_text(s, 0)) out = reinterpret_cast<const char*>(t);
  // Has to follow the copy into out, because finalizing frees the text SQLite returned. After a
  // failed prepare s is null, which finalize accepts.
  sqlite3_finalize(s);
  return out;
}

std::vector<char> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Opening for input and output keeps the old contents and fails if the file is missing. So this
// overwrites a stretch in place: with at = 4096 the first 4096 bytes stay.
void writeBytes(const std::string& path, const std::vector<char>& bytes, std::streamoff at = 0) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(at);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::vector<char> randomBytes(size_t n, uint64_t seed) {
  Rng rng(seed);
  std::vector<char> b(n);
  for (auto& c : b) c = char(rng.next() & 0xff);
  return b;
}

}  // namespace

// Each key keeps the type it was last written with; a read of another type gives that read's default.
TEST(PrefStore, TypeRulesAndDefaults) {
  struct Write {
    char kind;  // 'i', 'f', 't'
    int32_t i = 0;
    float f = 0.f;
    std::string t = {};
  };
  // Each row is read with all three getters, so it states the stored value and also the defaults
  // the other two types must give.
  struct Case {
    const char* name;
    std::vector<Write> writes;  // to the key "k"
    const char* readKey;
    int32_t expectInt;
    float expectFloat;
    std::string expectText;  // read with the default "dflt"
  };
  const std::vector<Case> cases = {
      {"missing key", {}, "k", 0, 0.f, "dflt"},
      {"int", {{'i', 7}}, "k", 7, 0.f, "dflt"},
      {"int min", {{'i', INT32_MIN}}, "k", INT32_MIN, 0.f, "dflt"},
      {"int max", {{'i', INT32_MAX}}, "k", INT32_MAX, 0.f, "dflt"},
      {"float", {{'f', 0, 12.5f}}, "k", 0, 12.5f, "dflt"},
      {"text", {{'t', 0, 0.f, "On"}}, "k", 0, 0.f, "On"},
      {"empty text is a value, not the default", {{'t', 0, 0.f, ""}}, "k", 0, 0.f, ""},
      {"numeric-looking text stays text", {{'t', 0, 0.f, "42"}}, "k", 0, 0.f, "42"},
      {"utf-8 text", {{'t', 0, 0.f, "Grüße, 世界 🎉"}}, "k", 0, 0.f, "Grüße, 世界 🎉"},
      {"text then int replaces type", {{'t', 0, 0.f, "On"}, {'i', 3}}, "k", 3, 0.f, "dflt"},
      {"int then float replaces type", {{'i', 3}, {'f', 0, 0.25f}}, "k", 0, 0.25f, "dflt"},
      {"float then text replaces type", {{'f', 0, 0.25f}, {'t', 0, 0.f, "x"}}, "k", 0, 0.f, "x"},
      {"last write of same type wins", {{'i', 3}, {'i', -9}}, "k", -9, 0.f, "dflt"},
      {"keys are exact, case included", {{'t', 0, 0.f, "Off"}}, "K", 0, 0.f, "dflt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine(memoryConfig());
    PrefStore& s = engine.prefs();
    for (const auto& w : c.writes) {
      bool ok = w.kind == 'i' ? s.setInt("k", w.i) : w.kind == 'f' ? s.setFloat("k", w.f) : s.setText("k", w.t);
      EXPECT_TRUE(ok);
    }
    EXPECT_EQ(s.getInt(c.readKey), c.expectInt);
    EXPECT_EQ(std::bit_cast<uint32_t>(s.getFloat(c.readKey)), std::bit_cast<uint32_t>(c.expectFloat));
    EXPECT_EQ(s.getText(c.readKey, "dflt"), c.expectText);
    EXPECT_EQ(engine.log().count(LogLevel::Error) + engine.log().count(LogLevel::Warning), 0u);
  }

  // Keys go in as bound parameters, so SQL in a key is only text.
  Engine engine(memoryConfig());
  // Pasted into a statement, the quote and bracket would end the value early and the rest would
  // drop the table. The second key shows the table still works.
  const char* nasty = "x'); DROP TABLE prefs; --";
  EXPECT_TRUE(engine.prefs().setText(nasty, "still here"));
  EXPECT_TRUE(engine.prefs().setInt("other", 1));
  EXPECT_EQ(engine.prefs().getText(nasty, ""), "still here");
  EXPECT_EQ(engine.prefs().getInt("other"), 1);
}

TEST(PrefStore, FloatsReadBackBitExactThroughTheFile) {
  // These are values a detour would alter: a flush to zero loses the denormal, and a conversion to
  // double commonly sets the quiet bit, turning 0xff800001 into 0xffc00001. They are compared as
  // bits because a NaN never equals itself.
  const std::vector<uint32_t> patterns = {
      std::bit_cast<uint32_t>(0.1f),      std::bit_cast<uint32_t>(-0.0f),
      std::bit_cast<uint32_t>(12.5f),     std::bit_cast<uint32_t>(std::numeric_limits<float>::denorm_min()),
      std::bit_cast<uint32_t>(std::numeric_limits<float>::max()), std::bit_cast<uint32_t>(-std::numeric_limits<float>::infinity()),
      0x7fc12345u,  // a quiet NaN with a payload
      0xff800001u,  // a signalling NaN, negative
  };
  // Keys built with fmt: "f" + std::to_string draws a false -Wrestrict from gcc 12 at -O3.
  auto key = [](size_t i) { return fmt::format("f{}", i); };
  TempDir dir;
  {
    Engine engine(fileConfig(dir));
    for (size_t i = 0; i < patterns.size(); ++i)
      ASSERT_TRUE(engine.prefs().setFloat(key(i), std::bit_cast<float>(patterns[i])));
  }
  Engine engine(fileConfig(dir));
  for (size_t i = 0; i < patterns.size(); ++i)
    EXPECT_EQ(std::bit_cast<uint32_t>(engine.prefs().getFloat(key(i))), patterns[i]) << "pattern " << i;
}

TEST(PrefStore, FileStorePersistsAcrossReopenInWalMode) {
  TempDir dir;
  EngineConfig config = fileConfig(dir, "nested/profile");  // folders are made as needed
  {
    Engine engine(config);
    PrefStore& s = engine.prefs();
    EXPECT_EQ(s.path(), dir.file("nested/profile/profile.db"));
    // The journal mode is stored in the database file, but synchronous belongs to one connection,
    // so it has to be asked on the store's own.
    EXPECT_EQ(queryText(s.connection(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(queryText(s.connection(), "PRAGMA synchronous"), "1");  // NORMAL
    s.setInt("currentLevel", 7);
    s.setFloat("totalGems", 12.5f);
    s.setText("Music", "Off");
    s.setText("vibration", "On");
    s.setInt("vibration", 0);  // retyped: the last write is what persists
  }
  Engine engine(config);
  PrefStore& s = engine.prefs();
  EXPECT_EQ(s.getInt("currentLevel"), 7);
  EXPECT_EQ(s.getFloat("totalGems"), 12.5f);
  EXPECT_EQ(s.getText("Music", "On"), "Off");
  EXPECT_EQ(s.getText("vibration", "On"), "On");
  EXPECT_EQ(s.getInt("vibration"), 0);
  EXPECT_EQ(engine.log().lines().size(), 0u);
}

TEST(PrefStore, DefaultLocationFollowsProfileDirThenXdgThenHome) {
  struct Case {
    const char* name;
    const char* profileDir;
    // Null leaves the variable unset, while an empty string sets it to nothing; the rows try both.
    const char* xdg;
    const char* home;
    std::string expect;
  };
  const std::vector<Case> cases = {
      {"profile dir wins", "/games/p", "/xdg", "/home/u", "/games/p/profile.db"},
      {"xdg data home", "", "/xdg", "/home/u", "/xdg/runner-game/profile.db"},
      {"relative xdg is ignored", "", "rel/xdg", "/home/u", "/home/u/.local/share/runner-game/profile.db"},
      {"empty xdg is ignored", "", "", "/home/u", "/home/u/.local/share/runner-game/profile.db"},
      {"no xdg", "", nullptr, "/home/u", "/home/u/.local/share/runner-game/profile.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // These change the environment of the whole process; the old values return after each pass, so
    // no row affects the next.
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EngineConfig config;
    config.profileDir = c.profileDir;
    EXPECT_EQ(PrefStore::defaultPath(config), c.expect);
  }
}

// A damaged file is kept aside under a time-stamped name and a fresh store begins, with one warning.
TEST(PrefStore, DamagedFileIsMovedAsideAndAFreshStoreBegins) {
  struct Case {
    const char* name;
    std::function<void(const std::string& file)> damage;
  };
  // The 200 rows written below hold 20,000 characters, so 64 KiB of noise is ample for the whole
  // file. The second row starts at byte 4096 and so spares the SQLite header, the first 100 bytes.
  const std::vector<Case> cases = {
      {"random bytes over the whole file", [](const std::string& f) { writeBytes(f, randomBytes(64 * 1024, 99)); }},
      {"header intact, pages destroyed", [](const std::string& f) { writeBytes(f, randomBytes(32 * 1024, 7), 4096); }},
      {"another program's database",
       [](const std::string& f) {
         // Without the removal sqlite3_open would open the store's own database, and CREATE TABLE
         // would fail because prefs already exists.
         std::filesystem::remove(f);
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE prefs(name TEXT, score REAL)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       }},
      {"the game's table with a constraint that refuses whole numbers",  // reads, but every write would fail
       [](const std::string& f) {
         std::filesystem::remove(f);
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         // A kind other than 2 or 3 is refused on writing, while reads still work. The test
         // expects this to be noticed on opening, before a value is lost.
         sqlite3_exec(db,
                      "CREATE TABLE prefs( key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL CHECK (kind BETWEEN 2 AND 3),"
                      " value NOT NULL) WITHOUT ROWID",
                      nullptr, nullptr, nullptr);
         sqlite3_close(db);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    EngineConfig config = fileConfig(dir);
    config.clock = "2026-12-23T10:15:00+01:00";  // names the aside file
    std::string file = dir.file("profile/profile.db");
    {
      // Leaving this scope closes the database, which brings the logged pages into the main file
      // before the damage is done to it.
      Engine engine(config);
      for (int i = 0; i < 200; ++i) engine.prefs().setText("key" + std::to_string(i), std::string(100, 'a' + i % 26));
    }
    c.damage(file);
    std::vector<char> damaged = readBytes(file);

    Engine engine(config);
    PrefStore& s = engine.prefs();
    // The stamp keeps the clock's local time and drops separators and offset: 10:15:00+01:00 gives
    // 101500, not the 091500 of UTC.
    std::string aside = file + ".corrupt-20261223T101500";
    ASSERT_EQ(engine.log().count(LogLevel::Warning), 1u);
    EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
    const std::string& line = engine.log().lines()[0].text;
    // The trailing space matters: the aside name begins with the same path, so a search for the
    // path alone would match inside it.
    EXPECT_NE(line.find(file + " "), std::string::npos) << line;
    EXPECT_NE(line.find(aside), std::string::npos) << line;
    EXPECT_EQ(readBytes(aside), damaged);  // kept as it was, for a look later
    EXPECT_FALSE(s.inMemory());
    EXPECT_EQ(s.path(), file);
    EXPECT_EQ(s.getText("key1", "gone"), "gone");
    EXPECT_TRUE(s.setInt("currentLevel", 4));
    EXPECT_EQ(s.getInt("currentLevel"), 4);
  }
}

// The clock is fixed, so both rounds ask for the same stamp. Round 0 takes the plain name, and
// round 1 must add -2 rather than overwrite the first aside file.
TEST(PrefStore, SecondDamageOnTheSameSecondGetsItsOwnName) {
  TempDir dir;
  EngineConfig config = fileConfig(dir);
  config.clock = "2026-12-23T10:15:00+01:00";
  std::string file = dir.file("profile/profile.db");
  for (int round = 0; round < 2; ++round) {
    { Engine engine(config); engine.prefs().setInt("a", round); }
    writeBytes(file, randomBytes(8192, round + 1));
    Engine engine(config);
    engine.prefs();
    EXPECT_EQ(engine.log().count(LogLevel::Warning), 1u);
  }
  EXPECT_TRUE(std::filesystem::exists(file + ".corrupt-20261223T101500"));
  EXPECT_TRUE(std::filesystem::exists(file + ".corrupt-20261223T101500-2"));
}

TEST(PrefStore, UnusableFolderKeepsValuesInMemoryWithOneError) {
  TempDir dir;
  // The temporary stream closes at the end of the statement, so a regular file already blocks the
  // folder when the engine starts.
  std::ofstream(dir.file("blocker")) << "a file where the folder should be";
  EngineConfig config;
  config.profileDir = dir.file("blocker");
  config.captureLog = true;
  Engine engine(config);
  PrefStore& s = engine.prefs();
  EXPECT_TRUE(s.inMemory());
  EXPECT_EQ(engine.log().count(LogLevel::Error), 1u);
  EXPECT_TRUE(engine.log().contains(dir.file("blocker/profile.db"), LogLevel::Error));
  EXPECT_TRUE(s.setInt("currentLevel", 2));
  EXPECT_EQ(s.getInt("currentLevel"), 2);
}

// A write a tool's read-only store cannot take logs one error line and the store keeps what it held; a
// write that fails for want of space is kept (reads see it) with one warning, to be saved later.
TEST(PrefStore, FailingWriteIsReportedAndOnlyAShortageKeepsIt) {
  struct Case {
    const char* name;
    // Makes the store fail on writes; returns the store to use.
    std::function<PrefStore&(Engine&, const std::string& file, std::unique_ptr<PrefStore>& holder)> breakIt;
    const char* expectInLine;
    LogLevel level;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"opened read-only",
       [](Engine& e, const std::string& file, std::unique_ptr<PrefStore>& holder) -> PrefStore& {
         holder = std::make_unique<PrefStore>(e, file, PrefStore::Access::ReadOnly);
         return *holder;
       },
       "read-only", LogLevel::Error, false},
      {"disk full",
       [](Engine& e, const std::string&, std::unique_ptr<PrefStore>&) -> PrefStore& {
         PrefStore& s = e.prefs();
         // Capping the database at its present page count makes SQLite report it full once a write
         // needs another page. The cap belongs to a connection, so it is set on the store's own.
         std::string pages = queryText(s.connection(), "PRAGMA page_count");
         sqlite3_exec(s.connection(), ("PRAGMA max_page_count=" + pages).c_str(), nullptr, nullptr, nullptr);
         return s;
       },
       "full", LogLevel::Warning, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    EngineConfig config = fileConfig(dir);
    std::string file = dir.file("profile/profile.db");
    {
      Engine engine(config);
      engine.prefs().setText("Music", "On");
      engine.prefs().setFloat("totalGems", 3.5f);
    }
    Engine engine(config);
    engine.trace().captureInMemory(true);
    // Declared after the engine, so that a store built on that engine is destroyed before it.
    std::unique_ptr<PrefStore> holder;
    PrefStore& s = c.breakIt(engine, file, holder);
    // Drops anything logged while opening or breaking the store, so the one line expected below
    // comes from the failing write.
    engine.log().clear();

    std::string big(256 * 1024, 'x');  // needs new pages, whatever the free space in the file
    EXPECT_FALSE(s.setText("Music", big));
    ASSERT_EQ(engine.log().lines().size(), 1u);
    EXPECT_TRUE(engine.log().contains(c.expectInLine, c.level)) << engine.log().lines()[0].text;
    EXPECT_TRUE(engine.log().contains(c.kept ? file : "\"Music\"", c.level));
    EXPECT_EQ(s.getText("Music", "dflt"), c.kept ? big : "On");
    EXPECT_EQ(s.getFloat("totalGems"), 3.5f);
    EXPECT_EQ(s.getInt("newKey"), 0);
    EXPECT_EQ(engine.trace().text(), "") << "a write that was not stored is not traced";
  }
}

// The updates change value but not kind, so the rows no longer fit their own type. 5000000000 is
// above the int32_t maximum of 2147483647; cut to 32 bits it would read as 705032704 instead of 0.
TEST(PrefStore, BadStoredValuesReadAsDefaultsWithOneWarningPerKey) {
  Engine engine(memoryConfig());
  PrefStore& s = engine.prefs();
  s.setInt("big", 0);
  s.setFloat("bits", 1.f);
  s.setText("blob", "x");
  // As another program or an old version might have left them.
  sqlite3_exec(s.connection(),
               "UPDATE prefs SET value = 5000000000 WHERE key = 'big';"
               "UPDATE prefs SET value = 'abc' WHERE key = 'bits';"
               "UPDATE prefs SET value = x'00ff' WHERE key = 'blob';",
               nullptr, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.getInt("big"), 0);
    EXPECT_EQ(s.getFloat("bits"), 0.f);
    EXPECT_EQ(s.getText("blob", "dflt"), "dflt");
  }
  // Three passes over three keys make nine reads, yet a key is reported on its first bad read
  // alone.
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 3u);
  EXPECT_TRUE(engine.log().contains("\"big\"", LogLevel::Warning));
}

// No frame is run, so frame and time stay 0 in the expected lines, which follow the order of the
// writes.
TEST(PrefStore, TraceLineForEveryWrite) {
  Engine engine(memoryConfig());
  engine.trace().captureInMemory(true);
  PrefStore& s = engine.prefs();
  s.setInt("currentLevel", 3);
  s.setFloat("totalGems", 12.5f);
  s.setFloat("f", 0.1f);  // shortest text of the float, not of its double
  s.setText("Music", "Off");
  EXPECT_EQ(engine.trace().text(),
            "{\"frame\":0,\"time\":0.0,\"event\":\"pref\",\"key\":\"currentLevel\",\"value\":3}\n"
            "{\"frame\":0,\"time\":0.0,\"event\":\"pref\",\"key\":\"totalGems\",\"value\":12.5}\n"
            "{\"frame\":0,\"time\":0.0,\"event\":\"pref\",\"key\":\"f\",\"value\":0.1}\n"
            "{\"frame\":0,\"time\":0.0,\"event\":\"pref\",\"key\":\"Music\",\"value\":\"Off\"}\n");
}

// Checkpoints happen at quit, after some seconds without a write, and at a scene load only when the log has
// grown large; never inside a write. Only a runaway writer (thousands of commits) gets one at once at the end
// of a frame.
TEST(PrefStore, CheckpointsAtQuitQuietMomentsAndLargeLogsOnly) {
  TempDir dir;
  Engine engine(fileConfig(dir));
  std::string file = dir.file("profile/profile.db");
  PrefStore& s = engine.prefs();
  s.checkpoint();
  // The main file's size is the gauge: in WAL mode commits go to a separate log, and the main file
  // grows when a checkpoint copies new pages into it.
  auto size = [](const std::string& p) { return std::filesystem::file_size(p); };
  int key = 0;
  // The key number runs on across calls, so the writes add rows and need new pages. Rewriting old
  // keys could checkpoint without changing the size.
  auto writeMany = [&](int n) {
    for (int i = 0; i < n; ++i) s.setText("k" + std::to_string(key++), std::string(64, 'v'));
  };

  // The loader is set through a static call and would outlast this engine, so it is cleared after
  // the last load below.
  Engine::setSceneLoader([](Engine&, const std::string&, std::vector<SceneObject*>&) { return true; });
  uintmax_t before = size(file);
  writeMany(60);  // a few pages' worth
  engine.runFrame(0.02);
  engine.loadScene();  // a small log stays where it is: the load does not wait for the disk
  EXPECT_EQ(size(file), before);
  // With the frame before the load this makes 599 since the last write, still too early; the two
  // that follow make 601.
  for (int i = 0; i < 598; ++i) engine.runFrame(0.02);
  EXPECT_EQ(size(file), before);
  engine.runFrame(0.02);
  engine.runFrame(0.02);  // ten seconds at 60 frames a second without a write: a quiet moment
  EXPECT_GT(size(file), before);
  EXPECT_EQ(s.getText("k2", ""), std::string(64, 'v'));

  before = size(file);
  writeMany(1500);  // more commits than SQLite's own automatic checkpoint allows (1000 pages)
  engine.runFrame(0.02);
  // The 1500 commits put at least 1500 pages in the log, over 6 MB, yet neither the writes nor the
  // frame after them may touch the main file.
  EXPECT_EQ(size(file), before);
  EXPECT_GT(size(file + "-wal"), 1000u * 4096u);
  engine.loadScene();
  Engine::setSceneLoader(nullptr);
  EXPECT_GT(size(file), before);

  before = size(file);
  // The size is compared once before the frame and once after it, which places the checkpoint in
  // the frame and not in a write.
  writeMany(4200);
  EXPECT_EQ(size(file), before);
  engine.runFrame(0.02);
  EXPECT_GT(size(file), before);

  s.setInt("after", 1);
  EXPECT_GT(size(file + "-wal"), 0u);
  engine.quit();
  // file_size throws for a missing file, so this also shows that the log still exists, emptied.
  // Reads go on working after quit.
  EXPECT_EQ(size(file + "-wal"), 0u);
  EXPECT_EQ(s.getInt("after"), 1);
}

// The check on a log's header at open must pass every log SQLite writes: a run that ends without its quit
// step (killed, a page closed) leaves its last changes only in the log, and they must come back.
TEST(PrefStore, ALiveLogLeftByARunThatNeverQuitIsReadAndKept) {
  TempDir dir;
  TempDir copy;
  std::string file = dir.file("profile/profile.db");
  {
    Engine engine(fileConfig(dir));
    PrefStore& s = engine.prefs();
    s.setInt("currentLevel", 3);
    engine.runFrame(0.02);
    for (int i = 0; i < 20; ++i) {
      s.setInt("currentLevel", 4 + i);
      s.setFloat("totalGems", 0.5f * i);
      engine.runFrame(0.02);
    }
    // The files as a killed run leaves them: copied while the store still holds them, before any quit.
    ASSERT_GT(std::filesystem::file_size(file + "-wal"), 32u);
    std::filesystem::create_directories(copy.file("profile"));
    std::filesystem::copy_file(file, copy.file("profile/profile.db"));
    std::filesystem::copy_file(file + "-wal", copy.file("profile/profile.db-wal"));
  }
  Engine engine(fileConfig(copy));
  PrefStore& s = engine.prefs();
  EXPECT_EQ(s.getInt("currentLevel"), 23);
  EXPECT_EQ(s.getFloat("totalGems"), 9.5f);
  EXPECT_TRUE(s.movedAside().empty());
  EXPECT_FALSE(s.startedAfresh());
  for (auto& l : engine.log().lines()) EXPECT_EQ(l.text.find("moved it to"), std::string::npos) << l.text;
}

// A header that is off by one byte anywhere is no log's: each such log is moved aside (and said), and a file
// with progress of its own keeps it.
TEST(PrefStore, ALogWithADamagedHeaderIsMovedAsideAndTheFileKept) {
  for (int at : {0, 3, 4, 9, 16, 24, 31}) {
    SCOPED_TRACE(at);
    TempDir dir;
    TempDir copy;
    std::string file = dir.file("profile/profile.db");
    {
      Engine engine(fileConfig(dir));
      PrefStore& s = engine.prefs();
      s.setInt("currentLevel", 5);
      engine.runFrame(0.02);
      s.checkpoint();
      s.setInt("currentLevel", 6);
      engine.runFrame(0.02);
      std::filesystem::create_directories(copy.file("profile"));
      std::filesystem::copy_file(file, copy.file("profile/profile.db"));
      std::filesystem::copy_file(file + "-wal", copy.file("profile/profile.db-wal"));
    }
    std::string wal = copy.file("profile/profile.db-wal");
    std::vector<char> header = readBytes(wal);
    header.resize(32);
    header[size_t(at)] = char(header[size_t(at)] ^ 0x40);
    writeBytes(wal, header);
    Engine engine(fileConfig(copy));
    PrefStore& s = engine.prefs();
    EXPECT_EQ(s.getInt("currentLevel"), 5);  // the file's own; the log's 6 is lost with the log
    EXPECT_NE(s.movedAside().find("profile.db.corrupt-"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(s.movedAside()));
    EXPECT_FALSE(s.startedAfresh());
  }
}

namespace {
// Writes from inside the frame, and looks at the trace before the store's end-of-frame commit.
struct FrameWriter : EngineModule {
  explicit FrameWriter(Engine&) {}
  int order() const override { return -100; }
  void afterFrame(float) override {
    if (write) write();
  }
  std::function<void()> write;
};
}  // namespace

// A write inside a frame is traced at the frame's commit, in write order: a run killed before the commit
// has reported nothing its profile does not hold.
TEST(PrefStore, AFramesWritesAreTracedAtItsCommit) {
  TempDir dir;
  Engine engine(fileConfig(dir));
  engine.trace().captureInMemory(true);
  PrefStore& s = engine.prefs();
  std::string seenBeforeCommit = "unset";
  engine.module<FrameWriter>().write = [&] {
    s.setInt("currentLevel", 3);
    s.setFloat("totalGems", 12.5f);
    s.setInt("currentLevel", 4);
    seenBeforeCommit = engine.trace().text();
  };
  engine.runFrame(0.02);
  EXPECT_EQ(seenBeforeCommit, "");
  EXPECT_EQ(engine.trace().text(),
            "{\"frame\":1,\"time\":0.02,\"event\":\"pref\",\"key\":\"currentLevel\",\"value\":3}\n"
            "{\"frame\":1,\"time\":0.02,\"event\":\"pref\",\"key\":\"totalGems\",\"value\":12.5}\n"
            "{\"frame\":1,\"time\":0.02,\"event\":\"pref\",\"key\":\"currentLevel\",\"value\":4}\n");
  EXPECT_EQ(s.unsaved(), 0u);
}

// One flipped byte of the header, anywhere: the profile opens, its saved values read or it is moved aside,
// and the run's writes are saved. A byte that leaves the file readable but not writable (the write version)
// has its file moved aside and its values copied into a fresh one.
TEST(PrefStore, AFlippedHeaderByteNeverLeavesTheProfileUnsaveable) {
  std::vector<char> saved;
  {
    TempDir dir;
    Engine engine(fileConfig(dir));
    engine.prefs().setInt("currentLevel", 7);
    engine.prefs().setText("Music", "Off");
    engine.quit();
    saved = readBytes(dir.file("profile/profile.db"));
  }
  Rng rng(23);
  int copied = 0;
  for (int round = 0; round < 120; ++round) {
    size_t at = size_t(rng.range(0, 100));
    auto flip = char(rng.range(1, 256));
    if (round < 3) at = 18, flip = char(0x10 << round);  // the write version: reads, cannot be written
    if (round == 3) at = 47, flip = 0x27;                 // a schema format no SQLite knows
    SCOPED_TRACE(fmt::format("byte {} xor {:#x}", at, uint8_t(flip)));
    TempDir dir;
    EngineConfig config = fileConfig(dir);
    config.clock = "2026-12-23T10:15:00+01:00";
    std::string file = dir.file("profile/profile.db");
    std::vector<char> bytes = saved;
    bytes[at] = char(bytes[at] ^ flip);
    std::filesystem::create_directories(dir.file("profile"));
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    {
      Engine engine(config);
      PrefStore& s = engine.prefs();
      ASSERT_FALSE(s.inMemory()) << engine.log().lines()[0].text;
      int32_t level = s.getInt("currentLevel");
      EXPECT_TRUE(level == 7 || level == 0) << level;
      EXPECT_EQ(engine.log().count(LogLevel::Error), 0u) << engine.log().lines()[0].text;
      if (engine.log().contains("copied its 2 values", LogLevel::Warning)) {
        ++copied;
        EXPECT_EQ(level, 7);
        EXPECT_EQ(s.getText("Music", "On"), "Off");
        EXPECT_TRUE(std::filesystem::exists(file + ".corrupt-20261223T101500"));
      }
      EXPECT_TRUE(s.setInt("currentLevel", level + 1));
      engine.quit();
    }
    Engine engine(config);
    EXPECT_EQ(engine.prefs().getInt("currentLevel") % 7, 1) << "the run's write was saved";
  }
  EXPECT_GE(copied, 3);
}

// After a failure the store reports what failed, not the words of the ROLLBACK that tidied up after it; a
// device or a link to one in the file's place is named as such, and nothing is made beside it.
TEST(PrefStore, MessagesNameTheFirstError) {
  {
    TempDir dir;
    EngineConfig config = fileConfig(dir);
    std::filesystem::create_directories(dir.file("profile"));
    std::ofstream(dir.file("profile/profile.db"), std::ios::binary) << std::string(8192, 'x');
    Engine engine(config);
    engine.prefs();
    ASSERT_EQ(engine.log().lines().size(), 1u);
    const std::string& line = engine.log().lines()[0].text;
    EXPECT_NE(line.find("file is not a database"), std::string::npos) << line;
    EXPECT_EQ(line.find("rollback"), std::string::npos) << line;
  }
  {
    TempDir dir;
    EngineConfig config = fileConfig(dir);
    std::filesystem::create_directories(dir.file("profile"));
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.file("pipe"), dir.file("profile/profile.db"));
    Engine engine(config);
    EXPECT_TRUE(engine.prefs().inMemory());
    ASSERT_EQ(engine.log().count(LogLevel::Error), 1u);
    const std::string& line = engine.log().lines()[0].text;
    EXPECT_NE(line.find("not a regular file"), std::string::npos) << line;
    EXPECT_EQ(line.find("rollback"), std::string::npos) << line;
    EXPECT_FALSE(std::filesystem::exists(dir.file("pipe-journal")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("pipe-wal")));
  }
}
