// Whole runs through the economy: a purchase in the shop, and `--pref` values and their errors.
#include <gtest/gtest.h>

#include "ScenarioHarness.h"

TEST(EconomyScenario, APurchaseInTheShopTakesThePriceAndRaisesTheLevel) {
  scenario::Harness h;
  h.prefs = {"totalGems=112.5"};
  auto run = h.run("wait 0.2\nclick Canvas/Menu/ShopButton\nwait 0.2\nclick Canvas/Shop/Power\nwait 0.2\nclick Canvas/Shop/Power\n");
  ASSERT_EQ(run.exitCode, 0) << run.autopilotReport;
  EXPECT_EQ(run.lastPref("totalGems"), 12.5);
  EXPECT_EQ(run.lastPref("PowerPlayer"), 1);  // the second press found the button disabled
  EXPECT_EQ(run.where("ui", "object", "Canvas/Shop/Power").size(), 1u);
}

TEST(EconomyScenario, PrefValuesAreTypedByTheirKey) {
  scenario::Harness h;
  h.prefs = {"currentLevel=3", "totalGems=7.25", "Music=Off", "OfflineTimer=garbage"};
  auto run = h.run("wait 0.1\n");
  ASSERT_EQ(run.exitCode, 0) << run.autopilotReport;
  EXPECT_EQ(run.lastPref("currentLevel"), 3);
  EXPECT_EQ(run.where("analytics", "status", "Start").at(0)["texts"][0], "3");
  EXPECT_EQ(run.where("pref", "key", "totalGems").at(0)["value"], 7.25);
  struct Row {
    const char* pref;
    const char* says;
  } bad[] = {
      {"nosuchkey=1", "unknown key 'nosuchkey'"},
      {"currentLevel=1.5", "currentLevel needs a whole number"},
      {"currentLevel=99999999999", "currentLevel needs a whole number"},
      {"totalGems=lots", "totalGems needs a number"},
      {"totalGems=inf", "totalGems needs a number"},
      {"PowerPlayer=", "PowerPlayer needs a whole number"},
  };
  for (auto& r : bad) {
    h.prefs = {r.pref};
    auto failed = h.run("wait 0.1\n");
    EXPECT_EQ(failed.exitCode, 2) << r.pref;
    EXPECT_NE(failed.autopilotReport.find(r.says), std::string::npos) << failed.autopilotReport;
  }
}
