#include "GameFixture.h"
#include "player/CameraControll.h"

#include <algorithm>

#include "core/GameManager.h"
#include "platform/view/Camera.h"
#include "platform/view/StepInterpolation.h"

using namespace eng;

struct CameraControllTest : GameFixture {
  CameraControll& cam() { return comp<CameraControll>("Main Camera"); }
  Placement& camera() { return at("Main Camera").placement(); }
  Placement& player() { return at("PlayerRoot/Player").placement(); }
  Vec3 targetPosition() { return at("PlayerRoot/Player/CameraTarget").placement().position(); }
  void steps(int n) { frames(n, Time::kFixedStep); }
};

// Before tap-to-play, as in every game state: the camera follows whatever the character does.
TEST_F(CameraControllTest, SettlesOnTheTargetWithItsXInTheBand) {
  struct Row {
    float playerX, cameraX;
  } rows[] = {{3.f, 1.f}, {-3.f, -1.f}, {0.5f, 0.5f}};
  for (auto& r : rows) {
    player().setPosition({r.playerX, 0.f, 4.f});
    steps(100);
    Vec3 goal = targetPosition();
    EXPECT_NEAR(camera().position().x, r.cameraX, 1e-4f) << r.playerX;
    EXPECT_NEAR(camera().position().y, goal.y, 1e-4f) << r.playerX;
    EXPECT_NEAR(camera().position().z, goal.z, 1e-4f) << r.playerX;
  }
}

TEST_F(CameraControllTest, AStepOfAFifteenthOfASecondOrLongerLandsOnTheGoal) {
  for (float dt : {1.f / 15.f, 0.1f, 0.25f}) {
    camera().setPosition({-4.f, 2.f, -30.f});
    player().setPosition({3.f, 0.f, 10.f});
    Vec3 goal = targetPosition();
    goal.x = 1.f;
    cam().onPhysicsStep(dt);
    EXPECT_FLOAT_EQ(camera().position().x, goal.x) << dt;
    EXPECT_FLOAT_EQ(camera().position().y, goal.y) << dt;
    EXPECT_FLOAT_EQ(camera().position().z, goal.z) << dt;
  }
  camera().setPosition({-4.f, 2.f, -30.f});
  cam().onPhysicsStep(0.05f);  // shorter: three quarters of the way
  EXPECT_FLOAT_EQ(camera().position().x, -4.f + 0.75f * 5.f);
}

TEST_F(CameraControllTest, ApproachesAStoppedTargetWithoutOvershooting) {
  camera().setPosition({-1.f, 12.f, -40.f});
  player().setPosition({0.6f, 0.f, 20.f});
  Vec3 goal = targetPosition();
  Vec3 last = camera().position();
  for (int i = 0; i < 80; ++i) {
    steps(1);
    Vec3 now = camera().position();
    for (int k = 0; k < 3; ++k) {
      // Each coordinate moves towards the goal and never past it.
      EXPECT_LE(std::fabs(goal[k] - now[k]), std::fabs(goal[k] - last[k])) << "step " << i << " axis " << k;
      EXPECT_GE((goal[k] - now[k]) * (goal[k] - last[k]), 0.f) << "step " << i << " axis " << k;
    }
    last = now;
  }
  EXPECT_NEAR(distance(last, goal), 0.f, 1e-4f);
}

// The camera moves in fixed steps while the character runs every frame: drawn where the camera stands, the
// running character jumps on screen from frame to frame (-3 to +8 px at 60 fps); drawn between the camera's
// last two steps, as the renderer draws it, it glides.
// (Measured: -3.0 to +8.4 px a frame where the camera stands, -0.7 to +0.8 px drawn.)
TEST_F(CameraControllTest, TheDrawnCameraKeepsTheRunningCharacterSteadyOnScreen) {
  comp<GameManager>("GameManager").TaptoPlay();
  Camera& lens = *Camera::main(*engine);
  auto& interp = StepInterpolation::of(*engine);
  Vec3 eye;
  Quat look;
  interp.drawPose(lens.object(), eye, look);
  frames(120);  // up to speed, the camera settled behind
  float rawLo = 1e9f, rawHi = -1e9f, drawnLo = 1e9f, drawnHi = -1e9f;
  float lastRaw = 0.f, lastDrawn = 0.f;
  for (int f = 0; f < 120; ++f) {
    frames(1);
    interp.drawPose(lens.object(), eye, look);
    const Vec3 body = player().position();
    const float raw = lens.worldToScreen(body).y;
    const float drawn = lens.worldToScreen(body, Camera::Pose{eye, look}).y;
    if (f > 0) {
      rawLo = std::min(rawLo, raw - lastRaw);
      rawHi = std::max(rawHi, raw - lastRaw);
      drawnLo = std::min(drawnLo, drawn - lastDrawn);
      drawnHi = std::max(drawnHi, drawn - lastDrawn);
    }
    lastRaw = raw;
    lastDrawn = drawn;
  }
  EXPECT_GT(rawHi - rawLo, 3.f);     // the fault, as the camera's own placement shows it
  // Within a pixel either way from frame to frame (what is left: the camera's steps sample a target that
  // itself moves per frame).
  EXPECT_LT(std::max(-drawnLo, drawnHi), 1.f);
}

// A fall off the course (a bridge) is watched from above the road: the camera never sinks below MinY,
// turns to keep the character in frame, and keeps the scene's view direction while it is not held.
TEST_F(CameraControllTest, AFallIsWatchedFromAboveTheRoadNeverFromInsideIt) {
  const Quat scene = camera().rotation();
  player().setPosition({0.f, 0.f, 20.f});
  steps(60);
  EXPECT_EQ(camera().rotation(), scene) << "following on the road leaves the view as the scene set it";
  float lowest = 1e9f;
  for (int i = 1; i <= 60; ++i) {
    player().setPosition({0.5f, -0.15f * float(i), 20.f});  // falling 9 m into the pit
    steps(1);
    lowest = std::min(lowest, camera().position().y);
  }
  EXPECT_GE(lowest, cam().MinY - 1e-3f);
  // The character is in front of the camera, near the middle of its view.
  const Vec3 toPlayer = normalize(player().position() + Vec3(0.f, 0.9f, 0.f) - camera().position());
  const Vec3 forward = camera().rotation() * kVecForward;
  EXPECT_GT(dot(toPlayer, forward), 0.95f);
  // Thrown far below the pit, the view stays where it was.
  const Vec3 at = camera().position();
  const Quat look = camera().rotation();
  player().setPosition({0.5f, -60.f, 20.f});
  steps(30);
  EXPECT_EQ(camera().position(), at);
  EXPECT_EQ(camera().rotation(), look);
}
