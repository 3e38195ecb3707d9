// Fixed-step movers drawn between their last two steps: even motion on screen at any frame rate, while the
// placements (game state) keep moving in steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/tween/TweenSystem.h"
#include "platform/view/StepInterpolation.h"

using namespace eng;

namespace {

struct Stepper : Component {
  float speed = 5.f;  // units a second along x, in fixed steps
  static void describe(TypeBuilder<Stepper>&) {}
  void onPhysicsStep(float dt) override { placement().translate({speed * dt, 0.f, 0.f}, Space::World); }
};

TEST(StepInterpolation, AStepMoverIsDrawnMovingEvenlyWhileItsPlacementJumps) {
  TypeRegistry::global().add<Stepper>("StepInterpolationTestStepper");
  for (double fps : {60.0, 90.0, 144.0}) {
    SCOPED_TRACE(fps);
    Engine engine;
    SceneObject& o = engine.scene().create("Mover");
    o.add<Stepper>();
    auto& interp = StepInterpolation::of(engine);
    Vec3 p;
    Quat q;
    float lastDrawn = 0.f, lastPlaced = 0.f;
    float drawnMin = 1e9f, drawnMax = -1e9f, placedMin = 1e9f, placedMax = -1e9f;
    for (int f = 0; f < 200; ++f) {
      engine.runFrame(1.0 / fps);
      interp.drawPose(o, p, q);
      const float placed = o.placement().position().x;
      if (f > 5) {
        drawnMin = std::min(drawnMin, p.x - lastDrawn);
        drawnMax = std::max(drawnMax, p.x - lastDrawn);
        placedMin = std::min(placedMin, placed - lastPlaced);
        placedMax = std::max(placedMax, placed - lastPlaced);
      }
      lastDrawn = p.x;
      lastPlaced = placed;
    }
    const float perFrame = float(5.0 / fps);
    EXPECT_NEAR(drawnMin, perFrame, 1e-3f);
    EXPECT_NEAR(drawnMax, perFrame, 1e-3f);
    EXPECT_GT(placedMax - placedMin, 0.09f);  // the placement itself: 0 or 0.1 a frame
    // Drawn no more than one step behind where it is.
    EXPECT_LE(o.placement().position().x - p.x, 5.f * Time::kFixedStep + 1e-4f);
  }
}

TEST(StepInterpolation, SomethingMovedOutsideTheStepsIsDrawnWhereItIs) {
  TypeRegistry::global().add<Stepper>("StepInterpolationTestStepper");
  Engine engine;
  SceneObject& o = engine.scene().create("Mover");
  o.add<Stepper>();
  auto& interp = StepInterpolation::of(engine);
  Vec3 p;
  Quat q;
  interp.drawPose(o, p, q);  // the first ask starts following it
  for (int f = 0; f < 10; ++f) engine.runFrame(1.0 / 60);
  interp.drawPose(o, p, q);
  EXPECT_NE(p, o.placement().position());
  o.placement().setPosition({0.f, 7.f, 0.f});  // a teleport between steps
  interp.drawPose(o, p, q);
  EXPECT_EQ(p, Vec3(0.f, 7.f, 0.f));
  engine.tweens().move(o, {0.f, 9.f, 0.f}, 1.f);  // a tween each frame
  engine.runFrame(1.0 / 60);
  engine.runFrame(1.0 / 60);
  interp.drawPose(o, p, q);
  EXPECT_EQ(p, o.placement().position());
  engine.scene().destroy(o);
  engine.runFrame(1.0 / 60);
  engine.runFrame(1.0 / 60);
  EXPECT_EQ(interp.tracked(), 0u);
}

}  // namespace
