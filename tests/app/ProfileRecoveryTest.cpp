#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ScenarioHarness.h"

namespace fs = std::filesystem;

TEST(ProfileRecovery, AGarbageProfileIsKeptAsideWithAWarningInTheTraceAndAFreshOneWorks) {
  scenario::Harness h;
  {
    // The inner block closes the file before the runner opens it.
    std::ofstream garbage(h.profile() / "profile.db", std::ios::binary);
    for (int i = 0; i < 4096; ++i) garbage.put(char((i * 7919) & 0xff));
  }
  auto run = h.run("wait 0.2\ncall * GameManager Next\nwait 0.2\n");
  bool warned = false;
  for (auto& e : run.where("log", "level", "warning")) warned |= e["text"].get<std::string>().find("corrupt") != std::string::npos;
  EXPECT_TRUE(warned);
  bool keptAside = false;
  // rfind at position 0 is a prefix test: anything may follow the dash.
  for (auto& f : fs::directory_iterator(h.profile())) keptAside |= f.path().filename().string().rfind("profile.db.corrupt-", 0) == 0;
  EXPECT_TRUE(keptAside);
  EXPECT_EQ(run.lastPref("currentLevel"), 1);
  // The fresh store persists: the next start reads level 1.
  auto again = h.run("wait 0.2\n");
  auto starts = again.where("analytics", "status", "Start");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["texts"][0], "1");
}

namespace {
void writeGarbage(const fs::path& file, int bytes) {
  std::ofstream out(file, std::ios::binary);
  for (int i = 0; i < bytes; ++i) out.put(char((i * 7919 + 13) & 0xff));
}
bool noticeShown(const scenario::Run& run) {
  for (auto& e : run.of("inspect"))
    if (e["path"] == "Canvas/ProfileNotice/Text" && e["found"] == true && e["active"] == true)
      return e["text"] == "Your saved progress could not be read; a new game has started";
  return false;
}
bool warnedOf(const scenario::Run& run, const std::string& words) {
  for (auto& e : run.where("log", "level", "warning"))
    if (e["text"].get<std::string>().find(words) != std::string::npos) return true;
  return false;
}
int startLevel(const scenario::Run& run) {
  auto starts = run.where("analytics", "status", "Start");
  return starts.empty() ? -1 : std::stoi(starts[0]["texts"][0].get<std::string>());
}
const char* kLook = "wait 0.2\ninspect Canvas/ProfileNotice/Text\n";
}  // namespace

// A profile that had to be reset tells the player so on screen, at that start only; a healthy start says nothing.
TEST(ProfileRecovery, AResetProfileIsToldOnScreenOnceAndAHealthyOneIsNot) {
  scenario::Harness h;
  EXPECT_FALSE(noticeShown(h.run(kLook)));  // a first start is no reset
  writeGarbage(h.profile() / "profile.db", 4096);
  auto reset = h.run(std::string(kLook) + "wait 9\ninspect Canvas/ProfileNotice/Text\n");
  EXPECT_TRUE(noticeShown(reset));
  ASSERT_EQ(reset.of("inspect").size(), 2u);
  EXPECT_EQ(reset.of("inspect")[1]["found"], false);  // gone after a few seconds
  EXPECT_FALSE(noticeShown(h.run(kLook)));           // and not shown again
}

// SQLite takes a log it cannot read for an empty one without a word. Such a log is moved aside and said; the
// player is told when that leaves nothing of the saved progress, and the file's own progress is kept.
TEST(ProfileRecovery, AnUnreadableLogIsMovedAsideAndSaidAndTheFilesProgressKept) {
  struct Row {
    const char* name;
    bool progressInFile;  // the saved progress is in the file (checkpointed), not only in the log
  } rows[] = {{"progress in the file", true}, {"progress only in the log", false}};
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    scenario::Harness h;
    if (r.progressInFile) {
      h.run("wait 0.1\ncall * GameManager Next\nwait 0.1\ncall * GameManager Next\nwait 0.1\n");  // level 2, checkpointed at quit
    } else {
      std::ofstream(h.profile() / "profile.db", std::ios::binary).flush();  // an empty file: all of it was in the log
    }
    writeGarbage(h.profile() / "profile.db-wal", 8192);
    auto run = h.run(kLook);
    EXPECT_TRUE(warnedOf(run, "cannot be read (not a log's header); moved it to"));
    bool aside = false;
    for (auto& f : fs::directory_iterator(h.profile())) {
      std::string n = f.path().filename().string();
      aside |= n.rfind("profile.db.corrupt-", 0) == 0 && n.size() > 4 && n.substr(n.size() - 4) == "-wal";
    }
    EXPECT_TRUE(aside);
    EXPECT_EQ(startLevel(run), r.progressInFile ? 2 : 0);
    EXPECT_EQ(noticeShown(run), !r.progressInFile);
    // A sound log is left alone: the next start reads on without a warning.
    auto next = h.run(kLook);
    EXPECT_FALSE(warnedOf(next, "moved it to"));
    EXPECT_FALSE(noticeShown(next));
  }
}
