// The pointer as fixed steps see it: every press and release reaches exactly one step, whatever the frame rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"

using namespace eng;

namespace {

struct StepReader : Component {
  int presses = 0, releases = 0, frameSeesPress = 0;
  std::vector<std::string> seen;
  static void describe(TypeBuilder<StepReader>&) {}
  void onPhysicsStep(float) override {
    const PointerState& p = engine().input().pointer();
    if (p.pressed) ++presses;
    if (p.released) ++releases;
    if (p.pressed || p.released)
      seen.push_back(std::string(p.pressed ? "P" : "") + (p.released ? "R" : "") + (p.held ? "h" : ""));
  }
  void onFrame(float) override { frameSeesPress += engine().input().pointerPressed(); }
};

struct InputTest : ::testing::Test {
  InputTest() { TypeRegistry::global().add<StepReader>("InputTestStepReader"); }
};

TEST_F(InputTest, EveryPressAndReleaseReachesOneFixedStepAtAnyFrameRate) {
  for (double fps : {30.0, 60.0, 90.0, 120.0, 300.0, 1000.0}) {
    SCOPED_TRACE(fps);
    Engine engine;
    StepReader& r = engine.scene().create("R").add<StepReader>();
    engine.runFrame(1.0 / fps);
    // Taps held three frames (far shorter than a step at high rates), a few steps apart, starting on every
    // phase of the step grid.
    const int period = std::max(7, int(std::ceil(0.047 * fps)));
    int taps = 0;
    for (int f = 0; f < 50 * period; ++f) {
      if (f % period == 0) {
        engine.input().pointerDown({100.f, 200.f});
        ++taps;
      }
      if (f % period == 3) engine.input().pointerUp();
      engine.runFrame(1.0 / fps);
    }
    engine.input().pointerUp();
    for (int f = 0; f < int(fps); ++f) engine.runFrame(1.0 / fps);
    EXPECT_EQ(r.presses, taps);
    EXPECT_EQ(r.releases, taps);
    EXPECT_EQ(r.frameSeesPress, taps);  // frame hooks still see a press in its own frame only
  }
}

TEST_F(InputTest, ATapBetweenTwoStepsIsPressedAndReleasedInTheNextStep) {
  Engine engine;
  StepReader& r = engine.scene().create("R").add<StepReader>();
  engine.runFrame(0.0);
  struct Row {
    const char* name;
    std::vector<const char*> input;  // applied in one frame of 0.005 s, before the frame
    std::vector<std::string> expect;   // what the step (after four such frames) saw
  } rows[] = {
      {"down and up in one frame", {"down", "up"}, {"PR"}},
      {"down then up in the next frame", {"down", ".", "up"}, {"PR"}},
      {"up then down (held again)", {"down", "+", "up", "down"}, {"Ph", "PRh"}},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.name);
    r.seen.clear();
    for (const char* what : row.input) {
      std::string w = what;
      if (w == "down") engine.input().pointerDown({1.f, 1.f});
      if (w == "up") engine.input().pointerUp();
      if (w == "+") {  // let a step see what came so far
        for (int i = 0; i < 4; ++i) engine.runFrame(0.005);
        continue;
      }
      engine.runFrame(0.001);  // frames far shorter than a step
    }
    for (int i = 0; i < 4; ++i) engine.runFrame(0.005);
    EXPECT_EQ(r.seen, row.expect);
    engine.input().pointerUp();
    for (int i = 0; i < 8; ++i) engine.runFrame(0.005);
  }
}

TEST_F(InputTest, EachStepOfAFrameSeesAPressOnlyOnce) {
  Engine engine;
  StepReader& r = engine.scene().create("R").add<StepReader>();
  engine.runFrame(0.0);
  engine.input().pointerDown({1.f, 1.f});
  engine.runFrame(0.1);  // five steps
  EXPECT_EQ(r.presses, 1);
}

}  // namespace
