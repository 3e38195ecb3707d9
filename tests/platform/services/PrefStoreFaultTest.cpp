// The store on a bad day: a second holder, a read-only file or folder, a full disk, a folder in the file's
// place, and a writer killed at any moment. The cases that need another process or a smaller world (a
// user without write permission, a file size limit) run in a forked child.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "TempDir.h"
#include "platform/core/Rng.h"
#include "platform/engine/Engine.h"
#include "platform/services/Analytics.h"
#include "platform/services/PrefStore.h"

using namespace eng;
using eng::test::TempDir;
namespace fs = std::filesystem;

namespace {

EngineConfig fileConfig(const TempDir& dir) {
  EngineConfig c;
  c.profileDir = dir.file("profile");
  c.captureLog = true;
  return c;
}

// Runs `body` in a forked child and returns its exit status (the child's gtest failures make it 1).
int inChild(const std::function<void()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    body();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Root writes anywhere: a child that must meet a read-only file becomes an ordinary user first.
void becomeOrdinaryUser() {
  if (geteuid() != 0) return;
  ASSERT_EQ(setgid(65534), 0);
  ASSERT_EQ(setuid(65534), 0);
}

std::string integrity(sqlite3* db) {
  std::string out = "no answer";
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  return out;
}

// Writes from inside the frame, before the store's end-of-frame commit, as the game's components write.
struct FrameWriter : EngineModule {
  explicit FrameWriter(Engine&) {}
  int order() const override { return -100; }
  void afterFrame(float) override {
    if (write) write();
  }
  std::function<void()> write;
};

}  // namespace

// The running game owns its profile from the moment the store opens (not from its first write): a second
// instance sees nothing of it, says who holds it, and keeps its values in memory; the first goes on.
TEST(PrefStoreFaults, SecondHolderIsToldAtOpenAndTheFirstGoesOn) {
  TempDir dir;
  EngineConfig config = fileConfig(dir);
  {
    Engine before(config);
    before.prefs().setInt("currentLevel", 3);
  }
  Engine first(config);
  EXPECT_EQ(first.prefs().getInt("currentLevel"), 3);
  Engine second(config);
  PrefStore& s = second.prefs();
  EXPECT_TRUE(s.inMemory());
  EXPECT_EQ(s.heldFile(), dir.file("profile/profile.db"));
  ASSERT_EQ(second.log().count(LogLevel::Error), 1u);
  EXPECT_TRUE(second.log().contains("another runner holds the profile in " + dir.file("profile"), LogLevel::Error));
  EXPECT_EQ(second.log().count(LogLevel::Warning), 0u);  // nothing moved aside
  EXPECT_EQ(s.getInt("currentLevel"), 0);
  EXPECT_TRUE(first.prefs().setInt("currentLevel", 4));
  EXPECT_EQ(first.prefs().getInt("currentLevel"), 4);
  EXPECT_EQ(first.log().lines().size(), 0u);
}

// A read-only file, or a file in a read-only folder: the saved values show, one warning says this run is
// not saved, the run's own writes are seen by its reads, and nothing is left that troubles the next run.
TEST(PrefStoreFaults, ReadOnlyStoreShowsTheSavedProgressAndLeavesNothingBehind) {
  struct Case {
    const char* name;
    mode_t fileMode, folderMode;
    const char* why;
  };
  const Case cases[] = {
      {"read-only file", 0444, 0777, "the file is read-only"},
      {"read-only folder", 0666, 0555, "its folder is read-only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    EngineConfig config = fileConfig(dir);
    std::string file = dir.file("profile/profile.db");
    {
      Engine engine(config);
      engine.prefs().setInt("currentLevel", 5);
      engine.prefs().setText("Music", "Off");
    }
    fs::permissions(dir.path(), fs::perms(0755));
    chmod(file.c_str(), c.fileMode);
    chmod(dir.file("profile").c_str(), c.folderMode);
    int status = inChild([&] {
      becomeOrdinaryUser();
      Engine engine(config);
      engine.trace().captureInMemory(true);
      PrefStore& s = engine.prefs();
      EXPECT_TRUE(s.readOnly());
      EXPECT_FALSE(s.inMemory());
      EXPECT_EQ(s.getInt("currentLevel"), 5);
      EXPECT_EQ(s.getText("Music", "On"), "Off");
      EXPECT_EQ(engine.log().count(LogLevel::Warning), 1u);
      EXPECT_TRUE(engine.log().contains(c.why, LogLevel::Warning));
      EXPECT_TRUE(engine.log().contains("will not be saved", LogLevel::Warning));
      for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(s.setInt("currentLevel", 6 + i));
        engine.runFrame(0.02);
      }
      EXPECT_EQ(s.getInt("currentLevel"), 8);
      EXPECT_EQ(engine.log().count(LogLevel::Warning), 1u);
      EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
      EXPECT_EQ(engine.trace().text().find("\"pref\""), std::string::npos) << "nothing was stored";
      engine.quit();
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(file + "-shm"));
    chmod(dir.file("profile").c_str(), 0755);
    chmod(file.c_str(), 0644);
    Engine engine(config);
    EXPECT_FALSE(engine.prefs().readOnly());
    EXPECT_EQ(engine.prefs().getInt("currentLevel"), 5);
    EXPECT_TRUE(engine.prefs().setInt("currentLevel", 9));
    EXPECT_EQ(engine.log().lines().size(), 0u);
  }
}

// No room to grow any file (a size limit stands in for a full disk): the saved values still read, writes
// in and out of frames are kept and seen, one warning stands for all of them, and once there is room they
// are saved and traced.
TEST(PrefStoreFaults, FullDiskReadsTheProfileKeepsWritesAndSavesThemWhenThereIsRoom) {
  TempDir dir;
  EngineConfig config = fileConfig(dir);
  {
    Engine engine(config);
    engine.prefs().setInt("currentLevel", 5);
    engine.prefs().setFloat("totalGems", 12.5f);
  }
  int status = inChild([&] {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of ending the process
    rlimit full{0, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    {
      Engine engine(config);
      engine.trace().captureInMemory(true);
      PrefStore& s = engine.prefs();
      EXPECT_FALSE(s.inMemory());
      EXPECT_EQ(s.getInt("currentLevel"), 5);
      EXPECT_EQ(s.getFloat("totalGems"), 12.5f);
      size_t before = engine.log().count(LogLevel::Warning);
      int level = 5;
      engine.module<FrameWriter>().write = [&] { s.setInt("currentLevel", ++level); };  // the frame's commit fails
      for (int i = 0; i < 40; ++i) {
        engine.runFrame(0.02);
        s.setFloat("totalGems", 13.f + float(i));  // outside a frame: fails at once
      }
      engine.module<FrameWriter>().write = nullptr;
      EXPECT_EQ(s.getFloat("totalGems"), 52.f);
      EXPECT_EQ(s.getInt("currentLevel"), 45);
      EXPECT_GT(s.unsaved(), 0u);
      EXPECT_EQ(engine.log().count(LogLevel::Warning) - before, 1u) << "one warning for the condition";
      EXPECT_TRUE(engine.log().contains("saved once there is room", LogLevel::Warning));
      EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
      // Only stored writes are traced; the one exception is the frame whose commit first meets the shortage.
      const std::string& trace = engine.trace().text();
      EXPECT_EQ(trace.find("\"key\":\"totalGems\""), std::string::npos) << trace;
      EXPECT_EQ(trace.find("\"key\":\"currentLevel\",\"value\":7"), std::string::npos) << trace;

      rlimit room{RLIM_INFINITY, RLIM_INFINITY};
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &room), 0);
      for (int i = 0; i < 40; ++i) engine.runFrame(0.02);
      EXPECT_EQ(s.unsaved(), 0u);
      EXPECT_NE(engine.trace().text().find("\"key\":\"totalGems\",\"value\":52.0"), std::string::npos) << engine.trace().text();
    }
    Engine engine(config);
    EXPECT_EQ(engine.prefs().getFloat("totalGems"), 52.f);
    EXPECT_EQ(engine.prefs().getInt("currentLevel"), 45);
  });
  EXPECT_EQ(status, 0);
}

// A folder where the store file or the profile folder belongs is named as what it is.
TEST(PrefStoreFaults, SomethingElseInTheStoresPlaceIsNamed) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> block;
    const char* expect;
  };
  const Case cases[] = {
      {"a folder in the file's place", [](const TempDir& d) { fs::create_directories(d.file("profile/profile.db/x")); },
       "profile.db: it is a folder"},
      {"a file in the folder's place", [](const TempDir& d) { std::ofstream(d.file("profile")) << "x"; }, "is a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.block(dir);
    Engine engine(fileConfig(dir));
    EXPECT_TRUE(engine.prefs().inMemory());
    ASSERT_EQ(engine.log().count(LogLevel::Error), 1u);
    EXPECT_TRUE(engine.log().contains(c.expect, LogLevel::Error)) << engine.log().lines()[0].text;
    EXPECT_TRUE(engine.log().contains(dir.file("profile"), LogLevel::Error));
  }
}

// A writer killed at random moments, dozens of times: the store always opens, holds every value the child
// reported as committed (its frame had ended), and passes SQLite's integrity check.
TEST(PrefStoreFaults, KilledWriterLosesNothingCommitted) {
  TempDir dir;
  EngineConfig config = fileConfig(dir);
  config.captureLog = false;
  Rng rng(2026);
  int32_t committed = 0;
  for (int round = 0; round < 40; ++round) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      close(out[0]);
      Engine engine(config);
      PrefStore& s = engine.prefs();
      int32_t n = s.getInt("counter");
      // Each frame writes a few values; the frame's end commits them together.
      engine.module<FrameWriter>().write = [&] {
        ++n;
        s.setInt("counter", n);
        s.setText("note" + std::to_string(n % 50), std::string(size_t(200 + n % 700), char('a' + n % 26)));
        s.setFloat("totalGems", float(n) * 0.5f);
      };
      for (;;) {
        engine.runFrame(0.02);
        if (write(out[1], &n, sizeof n) != sizeof n) _exit(3);
      }
    }
    close(out[1]);
    int waitUs = int(rng.range(2000, 30000));
    std::this_thread::sleep_for(std::chrono::microseconds(waitUs));
    kill(pid, SIGKILL);
    int32_t n;
    while (read(out[0], &n, sizeof n) == sizeof n) committed = n;
    close(out[0]);
    waitpid(pid, nullptr, 0);

    Engine engine(config);
    PrefStore& s = engine.prefs();
    ASSERT_FALSE(s.inMemory()) << "round " << round;
    int32_t stored = s.getInt("counter");
    EXPECT_GE(stored, committed) << "round " << round;
    EXPECT_EQ(s.getFloat("totalGems"), float(stored) * 0.5f) << "a frame's writes stand or fall together";
    EXPECT_EQ(integrity(s.connection()), "ok") << "round " << round;
  }
  EXPECT_GT(committed, 40) << "the child wrote in most rounds";
}

// The writes of one frame go into the log as one commit: a frame that writes a hundred values grows the
// log by about the pages they touch, not by a hundred commits' worth.
TEST(PrefStoreFaults, AFramesWritesShareOneCommit) {
  auto logGrowth = [](bool inFrame) {
    TempDir dir;
    Engine engine(fileConfig(dir));
    PrefStore& s = engine.prefs();
    std::string wal = dir.file("profile/profile.db-wal");
    engine.runFrame(0.02);
    s.checkpoint();
    auto before = fs::file_size(wal);
    auto writeAll = [&] {
      for (int i = 0; i < 100; ++i) s.setInt("k" + std::to_string(i % 10), i);
    };
    if (inFrame) engine.module<FrameWriter>().write = writeAll;
    else writeAll();
    engine.runFrame(0.02);
    EXPECT_EQ(s.getInt("k9"), 99);
    EXPECT_EQ(s.unsaved(), 0u);
    return fs::file_size(wal) - before;
  };
  auto coalesced = logGrowth(true);
  auto oneByOne = logGrowth(false);
  EXPECT_LE(coalesced * 20, oneByOne) << coalesced << " bytes against " << oneByOne;
}

// A crash left its log, and the folder is read-only now: the saved progress shows as the crashed run left
// it (the log included), with one warning, and nothing is made in the folder; the copy that was read goes
// away with the run.
TEST(PrefStoreFaults, ReadOnlyFolderWithACrashsLogShowsTheLastProgress) {
  TempDir dir;
  EngineConfig config = fileConfig(dir);
  std::string folder = dir.file("profile");
  std::string file = dir.file("profile/profile.db");
  {
    Engine engine(config);
    engine.prefs().setInt("currentLevel", 2);
    engine.quit();
  }
  int crashed = inChild([&] {
    Engine engine(config);
    engine.prefs().setInt("currentLevel", 5);
    engine.prefs().setText("Music", "Off");
    engine.runFrame(0.02);
    std::fflush(nullptr);
    _exit(0);  // as a crash: no checkpoint, the log stays
  });
  ASSERT_EQ(crashed, 0);
  ASSERT_GT(fs::file_size(file + "-wal"), 0u);
  std::string tmp = dir.file("tmp");
  fs::create_directories(tmp);
  fs::permissions(dir.path(), fs::perms(0755));
  fs::permissions(tmp, fs::perms(0777));
  chmod(folder.c_str(), 0555);
  auto listing = [&] {
    std::string names;
    for (const auto& e : fs::directory_iterator(folder)) names += e.path().filename().string() + " ";
    return names;
  };
  std::string before = listing();
  int status = inChild([&] {
    becomeOrdinaryUser();
    setenv("TMPDIR", tmp.c_str(), 1);
    {
      Engine engine(config);
      PrefStore& s = engine.prefs();
      EXPECT_TRUE(s.readOnly());
      EXPECT_EQ(s.getInt("currentLevel"), 5);
      EXPECT_EQ(s.getText("Music", "On"), "Off");
      engine.analytics().initialize();
      engine.analytics().progression(ProgressionStatus::Start, "5", "5", "10");
      for (int i = 0; i < 3; ++i) {
        s.setInt("currentLevel", 6 + i);
        engine.analytics().progression(ProgressionStatus::Fail, "5", "5", "10");
        engine.runFrame(0.02);
      }
      EXPECT_EQ(s.getInt("currentLevel"), 8);
      EXPECT_EQ(engine.analytics().dropped(), 4);
      // One warning for the condition, whatever the number of writes and events.
      EXPECT_EQ(engine.log().count(LogLevel::Warning), 1u);
      EXPECT_TRUE(engine.log().contains("the saved progress shows", LogLevel::Warning));
      EXPECT_EQ(engine.log().count(LogLevel::Error), 0u) << engine.log().lines().back().text;
      EXPECT_FALSE(fs::is_empty(tmp));
      engine.quit();
    }
    EXPECT_TRUE(fs::is_empty(tmp)) << "the copy is removed";
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(listing(), before);
  chmod(folder.c_str(), 0755);
  Engine engine(config);
  EXPECT_EQ(engine.prefs().getInt("currentLevel"), 5);
  EXPECT_EQ(engine.log().lines().size(), 0u);
}

// The lock file beside a writable profile cannot be taken (a folder in its place, another user's file): the
// store stops short of the profile and says which file; a read-only profile plays read-only without it.
TEST(PrefStoreFaults, ALockFileThatCannotBeTakenIsNamed) {
  struct Case {
    const char* name;
    std::function<void(const std::string& lock)> block;
    bool readOnlyProfile;
    const char* why;  // empty: the profile plays
  };
  const Case cases[] = {
      {"a folder in its place", [](const std::string& l) { fs::create_directories(l + "/x"); }, false, "it is a folder"},
      {"another user's file",
       [](const std::string& l) {
         std::ofstream(l) << "";
         chmod(l.c_str(), 0600);
       },
       false, "Permission denied"},
      {"another user's file beside a read-only profile",
       [](const std::string& l) {
         std::ofstream(l) << "";
         chmod(l.c_str(), 0600);
       },
       true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    EngineConfig config = fileConfig(dir);
    std::string folder = dir.file("profile");
    std::string file = dir.file("profile/profile.db");
    {
      Engine engine(config);
      engine.prefs().setInt("currentLevel", 4);
      engine.quit();
    }
    std::string lock = file + ".lock";
    fs::remove(lock);
    c.block(lock);
    fs::permissions(dir.path(), fs::perms(0755));
    chmod(file.c_str(), 0666);
    chmod(folder.c_str(), c.readOnlyProfile ? 0555 : 0777);
    int status = inChild([&] {
      becomeOrdinaryUser();
      Engine engine(config);
      PrefStore& s = engine.prefs();
      if (*c.why) {
        EXPECT_TRUE(s.inMemory());
        EXPECT_NE(s.lockFault().find(lock), std::string::npos) << s.lockFault();
        EXPECT_NE(s.lockFault().find(c.why), std::string::npos) << s.lockFault();
        EXPECT_EQ(engine.log().count(LogLevel::Error), 1u);
        EXPECT_TRUE(engine.log().contains(lock, LogLevel::Error));
      } else {
        EXPECT_TRUE(s.readOnly());
        EXPECT_EQ(s.lockFault(), "");
        EXPECT_EQ(s.getInt("currentLevel"), 4);
        EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
      }
    });
    EXPECT_EQ(status, 0);
    chmod(folder.c_str(), 0755);
  }
}

// A read-only folder holding a file that is not a database: the run's values live in memory, which is no
// read-only store (its writes and events are taken).
TEST(PrefStoreFaults, AnUnreadableFileInAReadOnlyFolderLeavesAWritableMemoryStore) {
  TempDir dir;
  EngineConfig config = fileConfig(dir);
  std::string folder = dir.file("profile");
  fs::create_directories(folder);
  std::ofstream(folder + "/profile.db", std::ios::binary) << std::string(8192, 'x');
  fs::permissions(dir.path(), fs::perms(0755));
  chmod(folder.c_str(), 0555);
  int status = inChild([&] {
    becomeOrdinaryUser();
    Engine engine(config);
    PrefStore& s = engine.prefs();
    EXPECT_TRUE(s.inMemory());
    EXPECT_FALSE(s.readOnly());
    EXPECT_TRUE(s.setInt("currentLevel", 3));
    engine.analytics().initialize();
    engine.analytics().progression(ProgressionStatus::Start, "3", "3", "10");
    EXPECT_EQ(engine.analytics().pending().size(), 1u);
    EXPECT_EQ(engine.analytics().dropped(), 0);
  });
  EXPECT_EQ(status, 0);
  chmod(folder.c_str(), 0755);
}
