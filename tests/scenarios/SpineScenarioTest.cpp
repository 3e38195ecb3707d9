// Whole runs of the game scene through the runner's session: scripts in, traces out.
#include <gtest/gtest.h>

#include "ScenarioHarness.h"

using nlohmann::json;

namespace {

std::vector<std::string> texts(const json& e) { return e["texts"].get<std::vector<std::string>>(); }

TEST(SpineScenario, FreshProfileSendsStartAndPlaysWaterAboutASecondAfterLoad) {
  scenario::Harness h;
  auto run = h.run("wait 2\n");
  auto starts = run.where("analytics", "status", "Start");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(texts(starts[0]), (std::vector<std::string>{"0", "0", "10"}));
  auto water = run.where("sound", "name", "Water");
  ASSERT_EQ(water.size(), 1u);
  // The tolerance of 0.02 s is little more than one frame at the default 60 fps.
  EXPECT_NEAR(water[0]["time"].get<double>(), 1.0, 0.02);
}

// One script covers the whole chain: the score, the win, the chest meter, the reward and the
// reload into the next level.
TEST(SpineScenario, WinStoresTheChestMeterThenNextPaysTheRewardAndRaisesTheLevel) {
  scenario::Harness h;
  auto run = h.run(
      "wait 0.5\n"
      "call * PlayerController PickItems 85\n"
      "call * GameManager GameComplete\n"
      "wait 6\n"
      "click Canvas/LevelComplete/Buttons/Next\n"
      "wait 4\n");
  auto chest = run.where("pref", "key", "chestPercentage");
  ASSERT_GE(chest.size(), 1u);
  EXPECT_EQ(chest[0]["value"], 35);
  // GameComplete is called at 0.5 s and the meter is written 2 s later, so the script's 6 s wait
  // leaves room for it before Next is clicked.
  EXPECT_NEAR(chest[0]["time"].get<double>(), 0.5 + 2.0, 0.05);
  auto complete = run.where("analytics", "status", "Complete");
  ASSERT_EQ(complete.size(), 1u);
  // The last text is 10 at a start, and the 85 picked here bring it to 95.
  EXPECT_EQ(texts(complete[0]), (std::vector<std::string>{"0", "0", "95"}));
  // Level 0 pays 0 x 10 + 100, in full before the reload.
  EXPECT_FLOAT_EQ(run.lastPref("totalGems").get<float>(), 100.f);
  EXPECT_EQ(run.lastPref("currentLevel"), 1);
  auto starts = run.where("analytics", "status", "Start");
  // One start belongs to the first load and one to the reload after Next, which already reports
  // the raised level.
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(texts(starts[1]), (std::vector<std::string>{"1", "1", "10"}));
  EXPECT_EQ(run.where("scene", "action", "load").size(), 2u);
}

TEST(SpineScenario, ReplayKeepsTheLevel) {
  scenario::Harness h;
  auto run = h.run("wait 0.5\ncall * GameManager Replay\nwait 0.5\n");
  auto starts = run.where("analytics", "status", "Start");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(texts(starts[1]), (std::vector<std::string>{"0", "0", "10"}));
  // Null means the key was not written at all in this run, which is stricter than finding a 0
  // there.
  EXPECT_TRUE(run.lastPref("currentLevel").is_null());
}

TEST(SpineScenario, GameOverTwiceSendsTwoFailsAndPlaysLoseTwice) {
  scenario::Harness h;
  auto run = h.run("wait 0.2\ncall * GameManager GameOver\ncall * GameManager GameOver\nwait 3\n");
  // The second call comes while the game is already over and still counts in full: one more event
  // and one more sound.
  EXPECT_EQ(run.where("analytics", "status", "Fail").size(), 2u);
  EXPECT_EQ(run.where("sound", "name", "Lose").size(), 2u);
}

TEST(SpineScenario, ChestMeterOffersAChestOnTheThirdWinAndStoresZero) {
  scenario::Harness h;
  const char* win =
      "wait 0.2\n"
      "call * PlayerController PickItems 85\n"
      "call * GameManager GameComplete\n"
      "wait 6\n";
  // All three runs must use the same harness, because the meter grows through the shared profile:
  // 35 after the first win, 70 after the second, 105 after the third.
  h.run(win);
  h.run(win);
  auto third = h.run(std::string(win) + "click Canvas/LevelComplete/Buttons/OpenChest\nwait 4\n" +
                     "click Canvas/Chests/Chest0\nclick Canvas/Chests/Chest1\nclick Canvas/Chests/Chest2\n" +
                     "click Canvas/Chests/Continue\nwait 2\n");
  auto chest = third.where("pref", "key", "chestPercentage");
  // Each run has its own trace, so only the third run's writes are counted: the win's 105, then
  // the 0 once the chest is opened.
  ASSERT_EQ(chest.size(), 2u);
  EXPECT_EQ(chest[0]["value"], 105);
  EXPECT_EQ(chest[1]["value"], 0);
  // The open-chest control took the reward, the chest screen paid its prizes and moved on. The first two
  // runs ended on the level-complete screen, which keeps each win: the third level is stored 2, then 3.
  EXPECT_EQ(third.lastPref("currentLevel"), 3);
}

}  // namespace
