#include "GameFixture.h"
#include "player/CameraControll.h"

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
