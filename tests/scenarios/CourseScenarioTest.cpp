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
