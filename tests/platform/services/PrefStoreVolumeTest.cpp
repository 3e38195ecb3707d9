// The store on a small or full volume. Each case runs through a file layer that makes the volume (full,
// writes cut short, a log that cannot grow, I/O errors) on every machine, and where the machine lets a test
// mount one, on a real small tmpfs as well (in a child with mounts of its own; skipped elsewhere).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "FaultVfs.h"
#include "TempDir.h"
#include "platform/engine/Engine.h"
#include "platform/services/Analytics.h"
#include "platform/services/PrefStore.h"

using namespace eng;
using eng::test::FaultVfs;
using eng::test::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr int kSkipped = 77;

EngineConfig fileConfig(const std::string& dir) {
  EngineConfig c;
  c.profileDir = dir;
  c.captureLog = true;
  c.clock = "2026-12-23T10:00:00+01:00";
  return c;
}

// Writes from inside the frame, before the store's end-of-frame commit, as the game's components write.
struct FrameWriter : EngineModule {
  explicit FrameWriter(Engine&) {}
  int order() const override { return -100; }
  void afterFrame(float) override {
    if (write) write();
    write = nullptr;
  }
  std::function<void()> write;
};

// One frame, with `write` done inside it.
void frame(Engine& e, std::function<void()> write = nullptr) {
  e.module<FrameWriter>().write = std::move(write);
  e.runFrame(1.0 / 60);
}

// The writes of one won level as the game makes them: a start event and the time stamp at the load, a gem
// now and then during the run, the end event, the chest meter, the reward counted up gem by gem, and the
// next level, whose scene load follows.
void winLevel(Engine& e, int level) {
  PrefStore& s = e.prefs();
  Analytics& a = e.analytics();
  std::string n = std::to_string(level);
  a.progression(ProgressionStatus::Start, n, n, "10");
  s.setText("OfflineTimer", std::to_string(-8584028374936534449LL + level));
  for (int i = 0; i < 6; ++i) {
    for (int f = 0; f < 30; ++f) frame(e);
    frame(e, [&] { s.setFloat("totalGems", s.getFloat("totalGems") + 1.f); });
  }
  frame(e, [&] { a.progression(ProgressionStatus::Complete, n, n, "100"); });
  for (int f = 0; f < 60; ++f) frame(e);
  frame(e, [&] { s.setInt("chestPercentage", (s.getInt("chestPercentage") + 35) % 105); });
  for (int i = 0; i < 20; ++i) {
    frame(e);
    frame(e);
    frame(e, [&] { s.setFloat("totalGems", s.getFloat("totalGems") + 5.f); });
  }
  frame(e, [&] { s.setInt("currentLevel", level + 1); });
  e.loadScene();
}

float gemsAfter(int levels) { return float(levels) * 106.f; }

// Runs `body` in a child with mounts of its own and a tmpfs of `bytes` at `dir`; kSkipped when the machine
// does not let it mount one.
int onSmallVolume(const std::string& dir, const char* size, const std::function<void()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, (std::string("size=") + size).c_str()) != 0)
      _exit(kSkipped);
    struct statvfs st {};
    if (statvfs(dir.c_str(), &st) != 0 || uint64_t(st.f_blocks) * st.f_frsize > (1u << 20)) _exit(3);  // not the small one
    body();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Fills the volume holding `dir` with a file of its own, which is removed to give the room back.
void fillVolume(const std::string& file) {
  std::ofstream out(file, std::ios::binary);
  std::string block(4096, 'f');
  while (out.write(block.data(), std::streamsize(block.size())) && out.flush()) {
  }
}

struct SceneStub {
  SceneStub() {
    Engine::setSceneLoader([](Engine&, const std::string&, std::vector<SceneObject*>&) { return true; });
  }
  ~SceneStub() { Engine::setSceneLoader(nullptr); }
};

// 200 won levels on a 200 KB volume: the log is checkpointed before it can take the room the file needs,
// so every level is stored, with no warning.
void playTwoHundredLevels(const std::string& dir) {
  SceneStub stub;
  {
    Engine engine(fileConfig(dir));
    engine.analytics().initialize();
    for (int level = 0; level < 200; ++level) winLevel(engine, level);
    EXPECT_EQ(engine.prefs().unsaved(), 0u);
    EXPECT_EQ(engine.log().count(LogLevel::Warning), 0u) << engine.log().lines()[0].text;
    EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
    engine.quit();
  }
  Engine engine(fileConfig(dir));
  EXPECT_EQ(engine.prefs().getInt("currentLevel"), 200);
  EXPECT_EQ(engine.prefs().getFloat("totalGems"), gemsAfter(200));
  EXPECT_EQ(engine.analytics().pending().size(), 400u);
  EXPECT_EQ(engine.analytics().dropped(), 0);
}

}  // namespace

TEST(PrefStoreVolume, TwoHundredLevelsOnASmallVolumeAreAllStored) {
  for (bool shortWrites : {true, false}) {
    SCOPED_TRACE(shortWrites ? "writes cut short at the edge" : "writes refused whole");
    TempDir dir;
    FaultVfs vfs;
    vfs.setShortWrites(shortWrites);
    vfs.setCapacity(200 * 1024);
    playTwoHundredLevels(dir.file("profile"));
  }
}

TEST(PrefStoreVolume, TwoHundredLevelsOnARealSmallVolumeAreAllStored) {
  TempDir dir;
  int status = onSmallVolume(dir.path().string(), "200k", [&] { playTwoHundredLevels(dir.file("profile")); });
  if (status == kSkipped) GTEST_SKIP() << "this machine does not let a test mount a tmpfs";
  EXPECT_EQ(status, 0);
}

// A volume that fills up under the game, with the log holding frames: the changes are kept in memory and
// read back, one warning stands for the condition, nothing unsaved is traced, and once a checkpoint succeeds
// they are saved (a log that cannot grow needs no more room: the checkpoint lets it start over).
TEST(PrefStoreVolume, ChangesOnAFullVolumeAreKeptAndSavedOnceACheckpointSucceeds) {
  struct Case {
    const char* name;
    std::function<void(FaultVfs&)> fault, mend;
  };
  const Case cases[] = {
      {"full, writes cut short", [](FaultVfs& v) { v.setShortWrites(true), v.leaveFree(0); },
       [](FaultVfs& v) { v.setCapacity(FaultVfs::kUnlimited); }},
      {"full, writes refused whole", [](FaultVfs& v) { v.setShortWrites(false), v.leaveFree(100); },
       [](FaultVfs& v) { v.setCapacity(FaultVfs::kUnlimited); }},
      {"a log that cannot grow", [](FaultVfs& v) { v.setLogFrozen(true); }, [](FaultVfs&) {}},
      {"I/O errors", [](FaultVfs& v) { v.setWriteErrors(true); }, [](FaultVfs& v) { v.setWriteErrors(false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FaultVfs vfs;
    EngineConfig config = fileConfig(dir.file("profile"));
    {
      Engine engine(config);
      engine.trace().captureInMemory(true);
      PrefStore& s = engine.prefs();
      for (int i = 0; i < 30; ++i) frame(engine, [&] { s.setInt("currentLevel", i); });  // the log holds frames
      c.fault(vfs);
      int failedBefore = vfs.failedWrites();
      for (int i = 30; i < 60; ++i) {
        frame(engine, [&] { s.setInt("currentLevel", i); });
        s.setFloat("totalGems", float(i));  // outside a frame: at once
        EXPECT_EQ(s.getInt("currentLevel"), i);
        EXPECT_EQ(s.getFloat("totalGems"), float(i));
      }
      EXPECT_GT(vfs.failedWrites(), failedBefore) << "the fault was met";
      EXPECT_EQ(engine.log().count(LogLevel::Warning), 1u);
      EXPECT_TRUE(engine.log().contains("saved once there is room", LogLevel::Warning));
      EXPECT_EQ(engine.log().count(LogLevel::Error), 0u) << engine.log().lines().back().text;
      c.mend(vfs);
      for (int i = 0; i < 40; ++i) frame(engine);
      EXPECT_EQ(s.unsaved(), 0u);
      EXPECT_NE(engine.trace().text().find("\"key\":\"currentLevel\",\"value\":59"), std::string::npos);
      EXPECT_NE(engine.trace().text().find("\"key\":\"totalGems\",\"value\":59.0"), std::string::npos);
      engine.quit();
    }
    vfs.setLogFrozen(false);
    Engine engine(config);
    EXPECT_EQ(engine.prefs().getInt("currentLevel"), 59);
    EXPECT_EQ(engine.prefs().getFloat("totalGems"), 59.f);
  }
}

// A first start on a full disk: the values of the run are kept in memory with one warning, and the profile
// is made once there is room (its analytics too, with the events it could not keep counted as dropped). If
// room never comes, no empty profile.db is left behind.
TEST(PrefStoreVolume, AFreshProfileOnAFullDiskIsMadeOnceThereIsRoom) {
  for (bool roomComes : {true, false}) {
    SCOPED_TRACE(roomComes ? "room comes" : "room never comes");
    TempDir dir;
    FaultVfs vfs;
    vfs.setCapacity(0);
    EngineConfig config = fileConfig(dir.file("profile"));
    std::string file = dir.file("profile/profile.db");
    {
      Engine engine(config);
      PrefStore& s = engine.prefs();
      Analytics& a = engine.analytics();
      a.initialize();
      EXPECT_FALSE(s.inMemory()) << engine.log().lines()[0].text;
      EXPECT_EQ(s.path(), file);
      a.progression(ProgressionStatus::Start, "0", "0", "10");
      for (int i = 1; i <= 30; ++i) frame(engine, [&] { s.setInt("currentLevel", i); });
      s.setText("Music", "Off");
      EXPECT_EQ(s.getInt("currentLevel"), 30);
      EXPECT_EQ(s.getText("Music", "On"), "Off");
      EXPECT_EQ(engine.log().count(LogLevel::Error), 0u) << engine.log().lines().back().text;
      EXPECT_EQ(engine.log().count(LogLevel::Warning), 2u);  // the store's and the outbox's
      EXPECT_TRUE(engine.log().contains("saved once there is room", LogLevel::Warning));
      EXPECT_EQ(a.dropped(), 1);
      if (roomComes) {
        vfs.setCapacity(FaultVfs::kUnlimited);
        for (int i = 0; i < 40; ++i) frame(engine);
        EXPECT_EQ(s.unsaved(), 0u);
        a.progression(ProgressionStatus::Complete, "0", "0", "100");
        EXPECT_EQ(a.pending().size(), 1u);
        EXPECT_EQ(a.dropped(), 1);
      }
      engine.quit();
    }
    if (!roomComes) {
      EXPECT_FALSE(fs::exists(file)) << "no empty profile is left";
      continue;
    }
    Engine engine(config);
    EXPECT_EQ(engine.prefs().getInt("currentLevel"), 30);
    EXPECT_EQ(engine.prefs().getText("Music", "On"), "Off");
    EXPECT_EQ(engine.analytics().dropped(), 1);
    EXPECT_EQ(engine.log().lines().size(), 0u);
  }
}

// The same on a real full volume: a file of the test's own takes the room, and removing it gives it back.
TEST(PrefStoreVolume, AFreshProfileOnARealFullVolumeIsMadeOnceThereIsRoom) {
  TempDir dir;
  int status = onSmallVolume(dir.path().string(), "256k", [&] {
    std::string filler = dir.file("filler");
    fillVolume(filler);
    EngineConfig config = fileConfig(dir.file("profile"));
    {
      Engine engine(config);
      PrefStore& s = engine.prefs();
      for (int i = 1; i <= 30; ++i) frame(engine, [&] { s.setInt("currentLevel", i); });
      EXPECT_EQ(s.getInt("currentLevel"), 30);
      EXPECT_TRUE(engine.log().contains("saved once there is room", LogLevel::Warning));
      EXPECT_EQ(engine.log().count(LogLevel::Error), 0u) << engine.log().lines().back().text;
      fs::remove(filler);
      for (int i = 0; i < 40; ++i) frame(engine);
      EXPECT_EQ(s.unsaved(), 0u);
      engine.quit();
    }
    Engine engine(config);
    EXPECT_EQ(engine.prefs().getInt("currentLevel"), 30);
  });
  if (status == kSkipped) GTEST_SKIP() << "this machine does not let a test mount a tmpfs";
  EXPECT_EQ(status, 0);
}

// Events sent while the disk is full, in a frame whose commit fails or outside one: each counts as dropped,
// one warning stands for the condition, and the count is saved once there is room.
TEST(PrefStoreVolume, AnalyticsOnAFullDiskCountsWhatItCannotKeep) {
  TempDir dir;
  FaultVfs vfs;
  EngineConfig config = fileConfig(dir.file("profile"));
  {
    Engine engine(config);
    PrefStore& s = engine.prefs();
    Analytics& a = engine.analytics();
    a.initialize();
    a.progression(ProgressionStatus::Start, "0", "0", "10");
    frame(engine, [&] { s.setInt("currentLevel", 1); });
    vfs.leaveFree(0);
    // With a write of the store in the same frame: the frame's commit takes the event with it.
    frame(engine, [&] {
      s.setInt("currentLevel", 2);
      a.progression(ProgressionStatus::Complete, "0", "0", "100");
    });
    for (int i = 0; i < 5; ++i) {
      a.progression(ProgressionStatus::Start, "1", "1", "10");
      frame(engine, [&] { a.progression(ProgressionStatus::Fail, "1", "1", "50"); });
    }
    EXPECT_EQ(a.dropped(), 11);
    EXPECT_EQ(a.pending().size(), 1u);
    EXPECT_EQ(engine.log().count(LogLevel::Error), 0u) << engine.log().lines().back().text;
    size_t analyticsWarnings = 0;
    for (const auto& line : engine.log().lines())
      if (line.text.rfind("analytics:", 0) == 0) ++analyticsWarnings;
    EXPECT_EQ(analyticsWarnings, 1u);
    vfs.setCapacity(FaultVfs::kUnlimited);
    for (int i = 0; i < 40; ++i) frame(engine);
    a.progression(ProgressionStatus::Start, "2", "2", "10");
    EXPECT_EQ(a.dropped(), 11);
    engine.quit();
  }
  Engine engine(config);
  EXPECT_EQ(engine.analytics().dropped(), 11);
  EXPECT_EQ(engine.analytics().pending().size(), 2u);
  EXPECT_EQ(engine.prefs().getInt("currentLevel"), 2);
}
