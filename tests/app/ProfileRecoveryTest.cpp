/*
 * Fills the profile database with junk, then starts the game twice on that profile: the first run
 * must warn, set the file aside and store progress, and the second must read that progress back.
 */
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
