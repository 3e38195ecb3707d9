// `inspect` in a script: one trace event with what the game has at that object now.
#include <gtest/gtest.h>

#include "ScenarioHarness.h"

using nlohmann::json;

namespace {

TEST(InspectScenario, ShowsPathActivityPositionTextAndEverySettingWithReferencesAsPaths) {
  scenario::Harness h;
  auto run = h.run(
      "wait 0.5\n"
      "inspect Canvas/HUD/GemsText\n"
      "inspect * PlayerMovement\n"
      "inspect No/Such/Object\n"
      "inspect * Swimmer\n"  // no live one in the first level
      "click Canvas/Menu/TapToPlay\n"
      "wait 1\n"
      "inspect PlayerRoot/Player\n");
  auto seen = run.of("inspect");
  ASSERT_EQ(seen.size(), 5u);

  const json& gems = seen[0];
  EXPECT_EQ(gems["path"], "Canvas/HUD/GemsText");
  EXPECT_EQ(gems["found"], true);
  EXPECT_EQ(gems["text"], "0");
  ASSERT_TRUE(gems["position"].is_array());
  EXPECT_EQ(gems["position"].size(), 3u);
  EXPECT_TRUE(gems["components"].contains("RichText"));
  EXPECT_EQ(gems["components"]["RichText"]["fontSize"].get<double>(), 40.0);  // floats as their shortest decimal

  const json& player = seen[1];
  EXPECT_EQ(player["path"], "PlayerRoot/Player");
  EXPECT_EQ(player["active"], true);
  EXPECT_FALSE(player.contains("text"));
  const json& pm = player["components"]["PlayerMovement"];
  EXPECT_EQ(pm["minX"], -3.0);
  EXPECT_EQ(pm["isPlayerWalk"], true);
  EXPECT_EQ(pm["mainPlayer"], "PlayerRoot/Player/Model");  // a reference, by its target's path
  const json& pc = player["components"]["PlayerController"];
  EXPECT_TRUE(pc["dress"].is_array());                        // a list of references
  EXPECT_EQ(pc["dress"][0], "PlayerRoot/Player/Model/Outfits/Dress0");
  EXPECT_EQ(pc["stages"], "Student");                         // an enumeration by name
  EXPECT_TRUE(player["components"]["RigidBody"]["constraints"].is_object());  // a record

  EXPECT_EQ(seen[2], json::parse(R"({"frame":30,"time":0.5,"event":"inspect","path":"No/Such/Object","found":false})"));
  EXPECT_EQ(seen[3]["path"], "* Swimmer");
  EXPECT_EQ(seen[3]["found"], false);

  // A second later, running: the character has come forward.
  EXPECT_GT(seen[4]["position"][2].get<double>(), 1.0);
}

}  // namespace
