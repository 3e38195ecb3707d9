// The hazard levels played through by the autopilot, won and lost: obstacles, walls, the cage and props;
// the bridge; the water section.
#include <gtest/gtest.h>

#include "ScenarioHarness.h"

namespace {

// Stores the level number that lays out the wanted level (shown number - 1), as Next would.
void advanceTo(scenario::Harness& h, int stored) {
  // The waits let a scene load and start before the next call reaches its GameManager. Stored 3
  // gives three Next calls, so the following run on this harness opens level 4, because the
  // profile folder carries the number over.
  std::string script = "wait 0.1\n";
  for (int i = 0; i < stored; ++i) script += "call * GameManager Next\nwait 0.1\n";
  h.run(script);
}

// Matches the whole text of a log event, not a part of it, since where compares for equality.
bool logged(const scenario::Run& run, const char* text) { return !run.where("log", "text", text).empty(); }

TEST(HazardScenario, ObstacleLevelIsWonAroundTheObstaclesAndLostIntoOne) {
  scenario::Harness h;
  advanceTo(h, scenario::storedLevelOf("Level16"));
  auto won = h.run("", 5, "win", 1);
  ASSERT_EQ(won.exitCode, 0) << won.autopilotReport;
  EXPECT_NE(won.autopilotReport.find(scenario::reportOf("Level16") + "complete"), std::string::npos) << won.autopilotReport;
  EXPECT_TRUE(won.where("sound", "name", "Captured").empty());
  EXPECT_FALSE(won.where("sound", "name", "Dotch").empty());  // the crates across the lane
  EXPECT_TRUE(logged(won, "extra sound"));

  // A win left on the level-complete screen stores the next level: the loss is played from a profile of its own.
  scenario::Harness hl;
  advanceTo(hl, scenario::storedLevelOf("Level16"));
  auto lost = hl.run("", 5, "lose", 1);
  ASSERT_EQ(lost.exitCode, 0) << lost.autopilotReport;
  EXPECT_NE(lost.autopilotReport.find(scenario::reportOf("Level16") + "failed"), std::string::npos) << lost.autopilotReport;
  EXPECT_EQ(lost.where("sound", "name", "Captured").size(), 1u);
  EXPECT_EQ(lost.where("analytics", "status", "Fail").size(), 1u);
  EXPECT_TRUE(logged(lost, "death trigger"));
  EXPECT_TRUE(lost.where("sound", "name", "Win").empty());  // it never reached the finish
}

TEST(HazardScenario, BridgeLevelIsWonOnTheDeckAndLostOverItsEdge) {
  scenario::Harness h;
  advanceTo(h, scenario::storedLevelOf("Level21"));
  auto won = h.run("", 5, "win", 1);
  ASSERT_EQ(won.exitCode, 0) << won.autopilotReport;
  EXPECT_NE(won.autopilotReport.find(scenario::reportOf("Level21") + "complete"), std::string::npos) << won.autopilotReport;
  for (const char* t : {"before", "Unfreeze", "after", "freeze"}) EXPECT_TRUE(logged(won, t)) << t;
  EXPECT_TRUE(won.where("analytics", "status", "Fail").empty());

  // A win left on the level-complete screen stores the next level: the loss is played from a profile of its own.
  scenario::Harness hl;
  advanceTo(hl, scenario::storedLevelOf("Level21"));
  auto lost = hl.run("", 5, "lose", 1);
  ASSERT_EQ(lost.exitCode, 0) << lost.autopilotReport;
  EXPECT_NE(lost.autopilotReport.find(scenario::reportOf("Level21") + "failed"), std::string::npos) << lost.autopilotReport;
  EXPECT_EQ(lost.where("analytics", "status", "Fail").size(), 1u);
  EXPECT_FALSE(lost.where("sound", "name", "Lose").empty());
  EXPECT_TRUE(lost.where("sound", "name", "Win").empty());
}

TEST(HazardScenario, WaterLevelIsWonByCatchingSwimmersAndLostByLettingThemGo) {
  scenario::Harness h;
  advanceTo(h, scenario::storedLevelOf("Level26"));
  auto won = h.run("", 5, "win", 1);
  ASSERT_EQ(won.exitCode, 0) << won.autopilotReport;
  EXPECT_NE(won.autopilotReport.find(scenario::reportOf("Level26") + "complete"), std::string::npos) << won.autopilotReport;
  EXPECT_FALSE(won.where("sound", "name", "MaleScream").empty());
  EXPECT_FALSE(won.where("sound", "name", "FemaleScream").empty());
  EXPECT_GE(won.where("sound", "name", "Attack").size(), 2u);
  EXPECT_EQ(won.where("sound", "name", "Eat").size(), won.where("sound", "name", "Attack").size());
  EXPECT_TRUE(logged(won, "shark collision with swimmer"));

  // A win left on the level-complete screen stores the next level: the loss is played from a profile of its own.
  scenario::Harness hl;
  advanceTo(hl, scenario::storedLevelOf("Level26"));
  auto lost = hl.run("", 5, "lose", 1);
  ASSERT_EQ(lost.exitCode, 0) << lost.autopilotReport;
  EXPECT_NE(lost.autopilotReport.find(scenario::reportOf("Level26") + "failed"), std::string::npos) << lost.autopilotReport;
  // It went through the water: the swimmers noticed the shark, fled and got away.
  EXPECT_FALSE(lost.where("sound", "name", "MaleScream").empty());
  EXPECT_TRUE(lost.where("sound", "name", "Eat").empty());
  EXPECT_FALSE(logged(lost, "shark collision with swimmer"));
}

}  // namespace
