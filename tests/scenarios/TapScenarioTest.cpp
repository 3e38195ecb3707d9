// Taps headless: a scripted pointer press and release over a control clicks it, and the autopilot's taps
// take the same path (no control it needs is out of a tap's reach).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GameFixture.h"
#include "ScenarioHarness.h"
#include "platform/ui/UiRect.h"

namespace {

struct TapScenario : GameFixture {
  std::string centreOf(const std::string& path) {
    eng::Vec2 c = comp<eng::UiRect>(path).screenRect().center();
    return std::to_string(std::lround(c.x)) + " " + std::to_string(std::lround(c.y));
  }
};

TEST_F(TapScenario, APointerPressAndReleaseOverAButtonClicksItHeadless) {
  const std::string play = centreOf("Canvas/Menu/TapToPlay");
  scenario::Harness h;
  for (const char* between : {"", "wait 0.1\n"}) {
    auto run = h.run("wait 0.5\npointer-down " + play + "\n" + between + "pointer-up\nwait 0.5\n");
    EXPECT_EQ(run.where("ui", "object", "Canvas/Menu/TapToPlay").size(), 1u) << "between: " << between;
  }
  // Released away from the button: no click.
  auto away = h.run("wait 0.5\npointer-down " + play + "\nwait 0.1\npointer-move 1 1\npointer-up\nwait 0.5\n");
  EXPECT_TRUE(away.where("ui", "object", "Canvas/Menu/TapToPlay").empty());
}

TEST_F(TapScenario, TheAutopilotTapsItsControlsThroughTheSamePath) {
  scenario::Harness h;
  auto run = h.run("", 11, "win", 2);
  ASSERT_EQ(run.exitCode, 0) << run.autopilotReport;
  EXPECT_EQ(run.where("ui", "object", "Canvas/Menu/TapToPlay").size(), 2u);
  for (const auto& line : run.of("log"))
    EXPECT_EQ(line["text"].get<std::string>().find("no tap reaches"), std::string::npos) << line.dump();
}

}  // namespace
