// Whole runs through the economy: a purchase, a welcome-back reward, the chests after a third win, the
// autopilot playing them, and `--pref` values and their errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ScenarioHarness.h"
#include "platform/engine/Engine.h"
#include "platform/services/PrefStore.h"

// Plays whole runs of the game through the scenario harness, from scripted clicks or the
// autopilot, and judges them by the recorded events: stored values, sounds, button presses and
// analytics. Starting values and the clock are set on the harness before a run. Stored values
// carry over between runs of one harness, which the welcome-back and chest tests rely on, so the
// order of their runs matters. A press on a disabled button leaves no event, so counting presses
// shows whether a button was live.
TEST(EconomyScenario, APurchaseInTheShopTakesThePriceAndRaisesTheLevel) {
  scenario::Harness h;
  // The purchase costs 100, which leaves 12.5; the fraction shows that the balance is not rounded
  // on the way.
  h.prefs = {"totalGems=112.5"};
  auto run = h.run("wait 0.2\nclick Canvas/Menu/ShopButton\nwait 0.2\nclick Canvas/Shop/Power\nwait 0.2\nclick Canvas/Shop/Power\n");
  ASSERT_EQ(run.exitCode, 0) << run.autopilotReport;
  EXPECT_EQ(run.lastPref("totalGems"), 12.5);
  EXPECT_EQ(run.lastPref("PowerPlayer"), 1);  // the second press found the button disabled
  EXPECT_EQ(run.where("ui", "object", "Canvas/Shop/Power").size(), 1u);
}

TEST(EconomyScenario, PrefValuesAreTypedByTheirKey) {
  scenario::Harness h;
  // One key of each kind: a whole number, a decimal and text. OfflineTimer is text, so even a
  // value that makes no sense as a time is accepted here and the run exits with 0.
  h.prefs = {"currentLevel=3", "totalGems=7.25", "Music=Off", "OfflineTimer=garbage"};
  auto run = h.run("wait 0.1\n");
  ASSERT_EQ(run.exitCode, 0) << run.autopilotReport;
  EXPECT_EQ(run.lastPref("currentLevel"), 3);
  EXPECT_EQ(run.where("analytics", "status", "Start").at(0)["texts"][0], "3");
  EXPECT_EQ(run.where("pref", "key", "totalGems").at(0)["value"], 7.25);
  // The unreadable byte in a key must come out escaped in the message, as four visible characters.
  // 99999999999 is all digits but too large for an int, and inf is refused although C++ number
  // parsing knows it.
  struct Row {
    const char* pref;
    const char* says;
  } bad[] = {
      {"nosuchkey=1", "unknown key \"nosuchkey\""},
      {"bad\x01key=1", "unknown key \"bad\\x01key\""},
      {"currentLevel=1.5", "currentLevel needs a whole number"},
      {"currentLevel=99999999999", "currentLevel needs a whole number"},
      {"totalGems=lots", "totalGems needs a number"},
      {"totalGems=inf", "totalGems needs a number"},
      {"PowerPlayer=", "PowerPlayer needs a whole number"},
  };
  for (auto& r : bad) {
    // Replaced, not added to, so each run has a single bad value to complain about.
    h.prefs = {r.pref};
    auto failed = h.run("wait 0.1\n");
    EXPECT_EQ(failed.exitCode, 2) << r.pref;
    EXPECT_NE(failed.autopilotReport.find(r.says), std::string::npos) << failed.autopilotReport;
  }
}

// Values no run of the game stores but a damaged or edited profile can hold: the game reads them at the
// nearest end of their range, with one warning each, and the level after the last is still a number.
TEST(EconomyScenario, StoredCountersOutsideTheirRangesPlayAtTheNearestEnd) {
  scenario::Harness h;
  {
    eng::EngineConfig cfg;
    cfg.profileDir = h.profile().string();
    eng::Engine engine(cfg);
    engine.prefs().setInt("currentLevel", 2147483647);
    engine.prefs().setInt("chestPercentage", -40);
    engine.prefs().setFloat("totalGems", 1e30f);
  }
  auto run = h.run("", 1, "win", 1);
  ASSERT_EQ(run.exitCode, 0) << run.autopilotReport;
  EXPECT_NE(run.autopilotReport.find("level 2147483647: complete"), std::string::npos) << run.autopilotReport;
  for (const char* key : {"currentLevel", "chestPercentage", "totalGems"}) {
    size_t warned = 0;
    for (auto& e : run.of("log"))
      warned += e["text"].get<std::string>().find(std::string("profile: the stored ") + key + " ") == 0;
    EXPECT_EQ(warned, 1u) << key;
  }
  EXPECT_EQ(run.lastPref("chestPercentage"), 35);   // from 0
  EXPECT_EQ(run.lastPref("totalGems"), 16777216.0);  // the reward stays at the top
}

TEST(EconomyScenario, AWelcomeBackRewardIsPaidThroughItsFlightAndThenTheMenuOpens) {
  scenario::Harness h;
  // Both runs share one harness, since the reward is measured from the stamp that the first one
  // stores.
  h.clock = "2026-12-23T02:00:00+01:00";
  ASSERT_EQ(h.run("wait 0.1\n").exitCode, 0);  // the first start stamps 02:00
  h.clock = "2026-12-23T10:00:00+01:00";        // eight hours later: 133 gems
  auto run = h.run("wait 0.3\nclick Canvas/WelcomeBack/Collect\nwait 0.5\nclick Canvas/WelcomeBack/Collect\nwait 2\n"
                   "click Canvas/Menu/TapToPlay\nwait 0.2\n");
  ASSERT_EQ(run.exitCode, 0) << run.autopilotReport;
  auto shares = run.where("pref", "key", "totalGems");
  ASSERT_EQ(shares.size(), 10u);  // one share per gem image of the flight
  // 133 does not split into ten whole gems, so the sum is compared with a small tolerance.
  EXPECT_NEAR(shares.back()["value"].get<double>(), 133.0, 1e-3);
  EXPECT_EQ(run.where("ui", "object", "Canvas/WelcomeBack/Collect").size(), 1u);  // inert after one press
  EXPECT_EQ(run.where("ui", "object", "Canvas/Menu/TapToPlay").size(), 1u);       // the menu opened
  // Stamped at start, exactly 2026-12-23T10:00:00+01:00, and at quit.
  auto stamps = run.where("pref", "key", "OfflineTimer");
  // Just the first stamp has a value known beforehand; the one at quit depends on how long the run
  // lasted.
  ASSERT_EQ(stamps.size(), 2u);
  EXPECT_EQ(stamps[0]["value"], "-8584035904854775808");
}

TEST(EconomyScenario, TheAutopilotCollectsAWelcomeBackRewardBeforePlaying) {
  scenario::Harness h;
  h.clock = "2026-12-22T10:00:00+01:00";
  ASSERT_EQ(h.run("wait 0.1\n").exitCode, 0);
  h.clock = "2026-12-23T10:00:00+01:00";  // a day later: 400 gems
  auto run = h.run("", 1, "win", 1);
  ASSERT_EQ(run.exitCode, 0) << run.autopilotReport;
  EXPECT_EQ(run.where("ui", "object", "Canvas/WelcomeBack/Collect").size(), 1u);
  EXPECT_NE(run.autopilotReport.find("level 1: complete"), std::string::npos) << run.autopilotReport;
  // At least, not exactly: the level won afterwards pays its own reward on top of the 400.
  EXPECT_GE(run.lastPref("totalGems").get<double>(), 400.0);
}

namespace {
// The gems the "Counting" batches paid: what the gem total gained in the frames that played the sound.
// Batches that land in one frame play their sounds in it, and the frame's store writes are traced after
// them, at its commit.
int chestGems(const scenario::Run& run) {
  int gems = 0;
  int frame = -1;
  bool counting = false;
  double last = 0, atFrameStart = 0;
  auto endFrame = [&] {
    if (counting) gems += int(std::lround(last - atFrameStart));
  };
  for (auto& e : run.events) {
    int f = e.value("frame", -1);
    if (f != frame) {
      endFrame();
      frame = f;
      counting = false;
      atFrameStart = last;
    }
    std::string kind = e.value("event", "");
    if (kind == "sound" && e.value("name", "") == "Counting") counting = true;
    if (kind == "pref" && e.value("key", "") == "totalGems") last = e["value"].get<double>();
  }
  endFrame();
  return gems;
}
}  // namespace

TEST(EconomyScenario, ThreeChestsArePaidAfterTheThirdWin) {
  scenario::Harness h;
  const char* win = "wait 0.2\ncall * PlayerController PickItems 85\ncall * GameManager GameComplete\nwait 6\n";
  // The first two runs matter for what they store: each wins one level and moves on, so that the
  // third run's win is the one that offers the chests.
  h.run(std::string(win) + "click Canvas/LevelComplete/Buttons/Next\nwait 3\n");
  h.run(std::string(win) + "click Canvas/LevelComplete/Buttons/Next\nwait 3\n");
  auto third = h.run(std::string(win) +
                     "click Canvas/LevelComplete/Buttons/OpenChest\nwait 3\n"
                     "click Canvas/Chests/Chest0\nwait 0.2\nclick Canvas/Chests/Chest0\nclick Canvas/Chests/Chest1\n"
                     "click Canvas/Chests/Chest2\nclick Canvas/Chests/Continue\nwait 2\n");
  ASSERT_EQ(third.exitCode, 0);
  EXPECT_EQ(third.where("ui", "object", "Canvas/Chests/Chest0").size(), 1u);  // the second press found it disabled
  EXPECT_EQ(third.lastPref("chestPercentage"), 0);
  EXPECT_EQ(third.lastPref("currentLevel"), 3);  // continue moved on after the last batch
  size_t batches = third.where("sound", "name", "Counting").size();
  // The number of batches is not fixed, so it is only bounded here, and the gem checks below are
  // worked out from the number that came.
  EXPECT_GE(batches, 3u);
  EXPECT_LE(batches, 27u);
  EXPECT_EQ(chestGems(third), int(batches) * 5);
  // The level rewards (100, 110, then 120 on the third level) were paid in full before the chest screen.
  const int opened = third.where("ui", "object", "Canvas/Chests/Chest0").at(0)["frame"].get<int>();
  double beforeChests = 0;
  for (auto& e : third.where("pref", "key", "totalGems"))
    if (e["frame"].get<int>() < opened) beforeChests = e["value"].get<double>();
  EXPECT_NEAR(beforeChests, 330.0, 1e-3);
  // With 10 batches, for example, this is 380; gems from anywhere else after the chests opened
  // would break it.
  EXPECT_NEAR(third.lastPref("totalGems").get<double>(), 330.0 + double(batches) * 5, 1e-3);
}

TEST(EconomyScenario, TheAutopilotOpensEveryChestAndContinues) {
  scenario::Harness h;
  // Four levels, because the chests come after the third win: completing the fourth shows that the
  // autopilot got past the chest screen and kept playing.
  auto run = h.run("", 3, "win", 4);
  ASSERT_EQ(run.exitCode, 0) << run.autopilotReport;
  for (const char* chest : {"Canvas/Chests/Chest0", "Canvas/Chests/Chest1", "Canvas/Chests/Chest2", "Canvas/Chests/Continue"})
    EXPECT_EQ(run.where("ui", "object", chest).size(), 1u) << chest;
  EXPECT_EQ(chestGems(run), int(run.where("sound", "name", "Counting").size()) * 5);
  EXPECT_NE(run.autopilotReport.find("level 4: complete"), std::string::npos) << run.autopilotReport;
}
