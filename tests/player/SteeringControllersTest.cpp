// The pointer controllers on objects of their own in the game scene, one physics step per frame.
#include <cmath>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "platform/input/Input.h"
#include "platform/core/Time.h"
#include "platform/view/Camera.h"
#include "player/PlayerController.h"
#include "player/SteeringControllers.h"
#include "player/WrapAngle.h"

using namespace eng;

// Drives the pointer controllers through the engine's real input, one fixed step at a time, and
// checks the turn, position and drag value they end up with. A test builds its controller with
// make, which places it in the loaded scene and runs a step, then presses, moves and releases with
// steps between, so that the controller meets them as separate events. The controllers also read
// shared state on the scene's GameManager and PlayerController, which the tests set by hand.
// Expected values are mostly pixel counts times a controller's factor, so a change of scale or
// clamp shows up here.
struct SteeringTest : GameFixture {
  GameManager& gm() { return comp<GameManager>("GameManager"); }
  PlayerController& pc() { return comp<PlayerController>("PlayerRoot/Player"); }
  template <class T>
  T& make(const Vec3& at = Vec3(0.f, 0.f, 20.f)) {
    // The counter gives each object its own name, as one test may make several.
    SceneObject& o = engine->scene().create("Steered" + std::to_string(++made_));
    o.placement().setPosition(at);
    T& c = engine->scene().addComponent<T>(o);
    // The new component has been through one step before the caller gets it, so a press made next
    // is not also its first frame.
    step();
    return c;
  }
  void step(int n = 1) { frames(n, Time::kFixedStep); }
  Input& input() { return engine->input(); }
  // Wrapped so that a small turn either way reads as a small number: an Euler angle of 330 comes
  // back as -30.
  static float yaw(const Placement& p) { return WrapAngle(p.localEulerDeg().y); }
  int made_ = 0;
};

// The mapping is not symmetric, and the rows pin that down: 270 becomes -90, but -270 stays, since
// negative remainders are not raised. 540 leaves 180, which is not above 180 and so is kept.
TEST(WrapAngle, RemainderWithTheAnglesSignThenDownBy360AboveHalfATurn) {
  struct Row {
    float in, out;
  } rows[] = {{190, -170}, {360, 0}, {-190, -190}, {540, 180}, {-270, -270}, {270, -90}, {180, 180}, {0, 0}, {725, 5}};
  for (auto& r : rows) EXPECT_FLOAT_EQ(WrapAngle(r.in), r.out) << r.in;
}

// The negative movements reach -30 another way. -83.3333 gives -200, which the wrap leaves alone;
// -400 gives an xRot of -32, so -960, whose remainder is -240. Both then clamp to -30.
TEST_F(SteeringTest, PlayerTurnsToMinus30AtTwoHundredAsItDoesFarTheOtherWay) {
  gm().isGameStart = true;
  // 0.08 of the movement per step: 83.33 pixels make xRot x 30 = 200, which wraps to -160 and clamps.
  for (float dx : {83.3333f, -83.3333f, -400.f}) {
    Player& p = make<Player>();
    p.speed = 0.f;  // no forward run and no turn back: the turn of this step alone
    input().pointerDown({300.f, 500.f});
    step();
    input().pointerMove({300.f + dx, 500.f});
    step();
    if (dx > 0) {
      EXPECT_NEAR(p.xRot * 30.f, 200.f, 0.01f);
    }
    EXPECT_NEAR(yaw(p.placement()), -30.f, 1e-3f) << dx;
    // The pointer must be up before the next row presses again. Objects of earlier rows stay in
    // the scene and see the later input too, but just the newest one is checked.
    input().pointerUp();
    step();
    EXPECT_EQ(p.xRot, 0.f);
  }
}

// The press may reach a step only after the finger has moved (a frame without a step between them): the
// turn still counts from where the press went down, as it does when a step sees the press first.
TEST_F(SteeringTest, PlayerAndRotateCountTheMotionMadeBeforeAStepSawThePress) {
  gm().isGameStart = true;
  float xRot[2], aim[2];
  for (int late = 0; late < 2; ++late) {
    Player& p = make<Player>();
    Rotate& r = make<Rotate>();
    p.speed = 0.f;
    input().pointerDown({300.f, 500.f});
    if (late) {
      frames(1, 0.01);  // no step
    } else {
      step();
    }
    input().pointerMove({310.f, 500.f});
    if (late) {
      frames(1, 0.01);  // the step that sees the press and the move together
    } else {
      step();
    }
    xRot[late] = p.xRot;
    aim[late] = r._rotation.y;
    input().pointerUp();
    step();
  }
  EXPECT_NE(xRot[0], 0.f);
  EXPECT_FLOAT_EQ(xRot[1], xRot[0]);
  EXPECT_FLOAT_EQ(aim[0], 10.f * 0.12f);
  EXPECT_FLOAT_EQ(aim[1], aim[0]);
}

TEST_F(SteeringTest, PlayerWithAStillFingerTurnsBackAndAdvancesWithinItsLimits) {
  gm().isGameStart = true;
  Player& p = make<Player>(Vec3(0.f, 0.f, 20.f));
  input().pointerDown({300.f, 500.f});
  step();
  input().pointerMove({360.f, 500.f});
  step();
  float turned = std::fabs(yaw(p.placement()));
  EXPECT_GT(turned, 1.f);
  float z = p.placement().position().z;
  step();  // held still: no new turn, only the way back to straight ahead
  EXPECT_LT(std::fabs(yaw(p.placement())), turned);
  EXPECT_NEAR(p.placement().position().z, z + 1.f, 1e-4f);  // speed 1 per step
  // Far more than the lane needs, over enough steps to reach the limit: the first check forbids
  // overshooting 2, the second demands that it gets there.
  input().pointerMove({3000.f, 500.f});
  step(40);
  EXPECT_LE(p.placement().position().x, 2.f);
  EXPECT_NEAR(p.placement().position().x, 2.f, 1e-3f);
  // Something else pushing it sideways is undone on the next step.
  input().pointerUp();
  step();
  // The finger is already up, so the return from 1 to 2 cannot come from a drag.
  p.placement().setPosition(p.placement().position() + Vec3(-1.f, 0.f, 0.f));
  step();
  EXPECT_NEAR(p.placement().position().x, 2.f, 1e-3f);
  // It keeps running after a game over.
  gm().isGameOver = true;
  z = p.placement().position().z;
  step();
  EXPECT_NEAR(p.placement().position().z, z + 1.f, 1e-4f);
}

// Both controllers read the same pointer, so one movement of 10 pixels tests both: 10 x 0.08 =
// 0.8. The finite checks catch an infinity or NaN, which would otherwise spread from the drag
// value into the placement.
TEST_F(SteeringTest, ASensitivityOfZeroCountsAsTheEditorsMinimum) {
  gm().isGameStart = true;
  Player& p = make<Player>();
  DragObject& d = make<DragObject>();
  p.sensitivity = 0.f;
  d.sensitivity = 0.f;
  input().pointerDown({300.f, 500.f});
  step();
  input().pointerMove({310.f, 500.f});
  step();
  EXPECT_TRUE(std::isfinite(p.xRot));
  EXPECT_NEAR(p.xRot, 10.f * 0.08f, 1e-5f);  // as with sensitivity 1
  EXPECT_TRUE(std::isfinite(d.xRot));
  EXPECT_NEAR(d.xRot, 10.f * 0.08f, 1e-5f);
  EXPECT_TRUE(std::isfinite(p.placement().position().x));
}

// With forwardSpeed 0.01 the step grows in a straight line with the score: 0.005 at 0, 0.00625 at
// 50, 0.0075 at 100.
TEST_F(SteeringTest, DragInXAdvancesByTheScoreAndStandsStillWhileABlockIsPushed) {
  DragInX& d = make<DragInX>();
  d.forwardSpeed = 0.01f;
  pc().PlayerScore = 50.f;
  float z = d.placement().position().z;
  step();
  EXPECT_EQ(d.placement().position().z, z);  // not before tap-to-play
  gm().isGameStart = true;
  step();
  EXPECT_NEAR(d.placement().position().z - z, 0.00625f, 1e-6f);
  struct Row {
    float score, perStep;
  } rows[] = {{0, 0.005f}, {100, 0.0075f}};
  for (auto& r : rows) {
    pc().PlayerScore = r.score;
    z = d.placement().position().z;
    step();
    EXPECT_NEAR(d.placement().position().z - z, r.perStep, 1e-6f) << r.score;
  }
  pc().CanMoveLeftRight = false;
  z = d.placement().position().z;
  step(5);
  EXPECT_EQ(d.placement().position().z, z);
  // Steering is allowed again first, so that the standstill below is due to the game over alone.
  pc().CanMoveLeftRight = true;
  gm().isGameOver = true;
  step(5);
  EXPECT_EQ(d.placement().position().z, z);
}

TEST_F(SteeringTest, DragMovementFollowsTheFingerAtOnceWithinTwoAndAHalfInAnyGameState) {
  gm().isGameOver = true;  // it runs whatever the state
  DragMovement& d = make<DragMovement>(Vec3(0.f, 0.f, 6.f));
  Camera& cam = *Camera::main(*engine);
  // Pressing exactly on the object's own screen point leaves no gap between finger and object, so
  // the expected place is simply the world point under the finger.
  Vec3 screen = cam.worldToScreen(d.placement().position());
  input().pointerDown({screen.x, screen.y});
  step();
  EXPECT_TRUE(d.canDrag);
  // screen.z hands back the object's depth; at another depth the same pixel would map to another
  // x.
  Vec3 want = cam.screenToWorld({screen.x + 40.f, screen.y, screen.z});
  input().pointerMove({screen.x + 40.f, screen.y});
  step();
  EXPECT_NEAR(d.placement().position().x, clamp(want.x, -2.5f, 2.5f), 1e-3f);
  EXPECT_NEAR(d.placement().position().z, 6.f, 1e-5f);
  for (float far : {5000.f, -5000.f}) {
    input().pointerMove({screen.x + far, screen.y});
    step();
    EXPECT_FLOAT_EQ(std::fabs(d.placement().position().x), 2.5f) << far;
  }
  input().pointerUp();
  step();
  EXPECT_FALSE(d.canDrag);
}

// A finger that moved on before the frame saw its press: DragMovement drags from where it went down (the object
// follows the whole motion) and DragObject counts the motion, as when each move comes in a frame of its own.
TEST_F(SteeringTest, DragMovementAndDragObjectCountTheMotionMadeBeforeAFrameSawThePress) {
  // A press, then a move of 40 px: fed with a frame between them, or both before one frame and a still one.
  auto drag = [&](int late, float screenX, float screenY) {
    input().pointerDown({screenX, screenY});
    if (!late) step();
    input().pointerMove({screenX + 40.f, screenY});
    step();
    if (late) step();
  };
  gm().isGameOver = true;  // DragMovement runs whatever the state; the camera stands still
  float x[2];
  for (int late = 0; late < 2; ++late) {
    DragMovement& d = make<DragMovement>(Vec3(0.f, 0.f, 6.f));
    Camera& cam = *Camera::main(*engine);
    const Vec3 screen = cam.worldToScreen(d.placement().position());
    drag(late, screen.x, screen.y);
    x[late] = d.placement().position().x;
    EXPECT_NEAR(x[late], clamp(cam.screenToWorld({screen.x + 40.f, screen.y, screen.z}).x, -2.5f, 2.5f), 1e-3f) << late;
    input().pointerUp();
    step();
  }
  EXPECT_FLOAT_EQ(x[1], x[0]);
  gm().isGameOver = false;
  gm().isGameStart = true;
  float xRot[2];
  for (int late = 0; late < 2; ++late) {
    DragObject& o = make<DragObject>();
    drag(late, 300.f, 500.f);
    xRot[late] = o.xRot;
    input().pointerUp();
    step();
  }
  EXPECT_NE(xRot[0], 0.f);
  EXPECT_FLOAT_EQ(xRot[1], xRot[0]);
}

TEST_F(SteeringTest, DragObjectOutsideTargetModeNeverTurnsItOnlyAdvancesPerFrame) {
  gm().isGameStart = true;
  DragObject& d = make<DragObject>();
  d.forwardSpeed = 0.05f;
  pc().PlayerScore = 40.f;
  Quat start = d.placement().rotation();
  input().pointerDown({300.f, 500.f});
  step();
  float z = d.placement().position().z;
  for (float x : {900.f, -2000.f, 4000.f}) {
    input().pointerMove({x, 500.f});
    step();
  }
  // A drag value other than zero shows that the movement was read, so the unchanged rotation is
  // not just missed input.
  EXPECT_NE(d.xRot, 0.f);
  EXPECT_EQ(d.placement().rotation(), start);
  // Three frames of 0.05 + 40 x 0.005 = 0.25 each, 0.75 in all.
  EXPECT_NEAR(d.placement().position().z - z, 3 * (0.05f + 40.f * 0.005f), 1e-4f);
  // In target mode the drag value turns it, clamped to 15 degrees, and it stops advancing.
  gm().isPlayerReachAtTarget = true;
  z = d.placement().position().z;
  // The pointer does not move in this step; the turn comes from what the earlier moves left in the
  // drag.
  step();
  EXPECT_NE(d.placement().rotation(), start);
  EXPECT_LE(std::fabs(yaw(d.placement())), 15.f + 1e-3f);
  EXPECT_EQ(d.placement().position().z, z);
}

TEST_F(SteeringTest, RotateFollowsTheMovementThenAStillFingerAndTheReleaseEaseBackToZero) {
  Rotate& r = make<Rotate>();  // runs before tap-to-play
  EXPECT_FLOAT_EQ(r.Sensitivity(), 0.12f);
  input().pointerDown({300.f, 500.f});
  step();
  input().pointerMove({310.f, 500.f});
  step();
  EXPECT_FLOAT_EQ(r._rotation.y, 10.f * 0.12f);
  float moved = yaw(r.placement());
  EXPECT_GT(std::fabs(moved), 0.1f);
  step(60);  // held still: the aim is 0
  EXPECT_FLOAT_EQ(r._rotation.y, 0.f);
  EXPECT_LT(std::fabs(yaw(r.placement())), 0.05f);
  input().pointerMove({340.f, 500.f});
  step(2);
  EXPECT_GT(std::fabs(yaw(r.placement())), 0.1f);
  input().pointerUp();
  step(120);
  EXPECT_TRUE(r.isAngleSetToZero);
  EXPECT_LT(std::fabs(yaw(r.placement())), 0.01f);
  // Having reached zero it must also stay there, not drift or swing past.
  step(30);
  EXPECT_LT(std::fabs(yaw(r.placement())), 0.01f);
  // Over: it stops.
  gm().isGameOver = true;
  // Compared exactly: a drag of 100 pixels after the game over may not change the rotation at all.
  Quat held = r.placement().rotation();
  input().pointerDown({300.f, 500.f});
  step();
  input().pointerMove({400.f, 500.f});
  step();
  EXPECT_EQ(r.placement().rotation(), held);
}
