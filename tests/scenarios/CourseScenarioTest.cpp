// The first course played through: by the autopilot in both modes, and by a player who never steers.
#include <gtest/gtest.h>

#include "ScenarioHarness.h"

namespace {

TEST(CourseScenario, AutopilotWinsInWinModeWithTheExpectedEvents) {
  scenario::Harness h;
  auto run = h.run("", 11, "win", 1);
  ASSERT_EQ(run.exitCode, 0) << run.autopilotReport;
  EXPECT_NE(run.autopilotReport.find("level 1: complete"), std::string::npos) << run.autopilotReport;
  EXPECT_EQ(run.where("analytics", "status", "Complete").size(), 1u);
  EXPECT_EQ(run.where("analytics", "status", "Fail").size(), 0u);
  for (const char* s : {"Water", "DoorPass", "Pick", "Win"}) EXPECT_FALSE(run.where("sound", "name", s).empty()) << s;
  EXPECT_TRUE(run.where("sound", "name", "Lose").empty());
  EXPECT_FALSE(run.of("haptic").empty());
  // Asked for at the finish, inside a fixed step: the stamp 1 s later, the level-complete screen (its chest
  // meter write) 2 s later, to the frame.
  auto complete = run.where("analytics", "status", "Complete");
  auto stamp = run.where("anim", "trigger", "Stamp");
  auto chest = run.where("pref", "key", "chestPercentage");
  ASSERT_EQ(complete.size(), 1u);
  ASSERT_EQ(stamp.size(), 1u);
  ASSERT_EQ(chest.size(), 1u);
  const double finish = complete[0]["time"].get<double>();
  EXPECT_NEAR(stamp[0]["time"].get<double>() - finish, 1.0, 1.5e-3);
  EXPECT_NEAR(chest[0]["time"].get<double>() - finish, 2.0, 1.5e-3);
}

// Phones draw at 90 to 120 Hz and a desktop may draw faster: most frames then run no physics step, and the
// steering still sees every press and release.
TEST(CourseScenario, AutopilotWinsAtHighFrameRates) {
  for (double fps : {120.0, 300.0}) {
    scenario::Harness h;
    auto run = h.run("", 11, "win", 1, fps);
    ASSERT_EQ(run.exitCode, 0) << fps << ": " << run.autopilotReport;
    EXPECT_NE(run.autopilotReport.find("level 1: complete"), std::string::npos) << fps << ": " << run.autopilotReport;
  }
}

TEST(CourseScenario, AutopilotLosesInLoseMode) {
  scenario::Harness h;
  auto run = h.run("", 11, "lose", 1);
  ASSERT_EQ(run.exitCode, 0) << run.autopilotReport;
  EXPECT_NE(run.autopilotReport.find("level 1: failed"), std::string::npos) << run.autopilotReport;
  auto fail = run.where("analytics", "status", "Fail");
  ASSERT_EQ(fail.size(), 1u);
  // "Win" plays at the finish whatever the outcome, then "Lose".
  EXPECT_FALSE(run.where("sound", "name", "Win").empty());
  EXPECT_FALSE(run.where("sound", "name", "Lose").empty());
}

TEST(CourseScenario, ARunWithoutSteeringDoesNotReachTheWinningScore) {
  scenario::Harness h;
  auto run = h.run("wait 0.5\nclick Canvas/Menu/TapToPlay\nwait 30\n", 11);
  ASSERT_EQ(run.where("analytics", "status", "Fail").size(), 1u);
  auto fail = run.where("analytics", "status", "Fail")[0];
  EXPECT_LT(std::stof(fail["texts"][2].get<std::string>()), 91.f);
  // Two seconds after the finish the failed screen is up, with the replay control.
  EXPECT_FALSE(run.where("ui", "object", "Canvas/Menu/TapToPlay").empty());
}

}  // namespace
