#include <algorithm>
#include <cmath>
#include <vector>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "platform/path/CoursePath.h"
#include "player/PlayerController.h"
#include "player/PlayerMovement.h"
#include "platform/view/Camera.h"

using namespace eng;

// Steps of 0.02 s, so every frame runs exactly one physics step and the pointer is seen in it.
struct PlayerMovementTest : GameFixture {
  GameManager& gm() { return comp<GameManager>("GameManager"); }
  PlayerController& pc() { return comp<PlayerController>("PlayerRoot/Player"); }
  PlayerMovement& pm() { return comp<PlayerMovement>("PlayerRoot/Player"); }
  Placement& player() { return at("PlayerRoot/Player").placement(); }
  Placement& model() { return at("PlayerRoot/Player/Model").placement(); }
  Placement& viewTarget() { return at("PlayerRoot/Player/ViewTarget").placement(); }
  float turn() { return angleDeg(model().rotation(), kQuatIdentity); }
  void steps(int n) { frames(n, Time::kFixedStep); }
  // Starts the run with the course advance halted, so only steering moves the character.
  void startInPlace() {
    gm().TaptoPlay();
    pc().CanMoveForword = false;
    steps(1);
  }
  void press(float x, float y = 700.f) { engine->input().pointerDown({x, y}); }
  void move(float x, float y = 700.f) { engine->input().pointerMove({x, y}); }
  void release() { engine->input().pointerUp(); }
};

TEST_F(PlayerMovementTest, NothingMovesBeforeTapToPlay) {
  player().setPosition({2.f, 0.f, 0.f});
  Vec3 root = at("PlayerRoot").placement().position();
  press(300.f);
  steps(1);
  move(700.f);
  steps(10);
  EXPECT_FALSE(pm().canDrag);
  EXPECT_EQ(player().position(), Vec3(2.f, 0.f, 0.f));
  EXPECT_EQ(at("PlayerRoot").placement().position(), root);
  EXPECT_EQ(turn(), 0.f);
  EXPECT_EQ(viewTarget().position().x, 2.f);
}

TEST_F(PlayerMovementTest, TheRunStartsOnTheLaneCentreWhereverTheCharacterStood) {
  player().setPosition({2.f, 0.f, 0.f});
  gm().TaptoPlay();
  steps(1);
  EXPECT_EQ(player().position().x, 0.f);
  EXPECT_EQ(viewTarget().position().x, 0.f);
}

TEST_F(PlayerMovementTest, APressAloneMovesNothingAndTheCursorStartsAtTheCharacter) {
  startInPlace();
  pm().tempxPosition = 0.8f;  // inside the camera's band, so the view holds still once settled
  steps(60);
  Vec3 here = player().position();
  ASSERT_EQ(here.x, 0.8f);
  press(100.f, 300.f);  // anywhere: the offset taken at the press makes it the character's point
  steps(1);
  EXPECT_TRUE(pm().canDrag);
  steps(10);
  EXPECT_NEAR(distance(pm().cursorPosition, here), 0.f, 1e-4f);
  EXPECT_NEAR(player().position().x, 0.8f, 1e-4f);
  EXPECT_LT(turn(), 0.1f);
}

TEST_F(PlayerMovementTest, DraggingFarBeyondTheLaneStopsAtItsEdgeAndTheModelTurnsBack) {
  struct Row {
    float toPixel, edge;
  } rows[] = {{360.f + 5000.f, 3.f}, {360.f - 5000.f, -3.f}};
  startInPlace();
  for (auto& r : rows) {
    press(360.f);
    steps(1);
    move(r.toPixel);
    steps(3);
    EXPECT_GT(turn(), 5.f) << r.edge;  // leaning towards the finger while the position lags
    steps(120);
    EXPECT_EQ(pm().cursorPosition.x, r.edge);
    EXPECT_EQ(viewTarget().position().x, r.edge);
    EXPECT_NEAR(player().position().x, r.edge, 1e-4f);
    EXPECT_LT(turn(), 0.5f) << r.edge;  // the look target stopped at the edge too
    release();
    steps(1);
  }
}

// As a shark the character swims on along the course, turning only a little towards the finger; on foot
// it still turns to face where it runs.
TEST(PlayerMovementLook, AHeadingIsKeptWithinTheLimitOnlyWhenThereIsOne) {
  struct Row {
    Vec3 d;
    float limit, deg;
  } rows[] = {{{3.f, 0.f, 4.f}, 0.f, 36.87f},  {{3.f, 0.f, 4.f}, 15.f, 15.f},  {{-3.f, 0.f, 4.f}, 15.f, 15.f},
              {{0.5f, 0.f, 4.f}, 15.f, 7.13f}, {{3.f, 0.f, -1.f}, 15.f, 0.f}, {{0.f, 0.f, 4.f}, 15.f, 0.f}};
  for (const Row& r : rows) {
    const Vec3 h = PlayerMovement::lookDirection(r.d, r.limit);
    EXPECT_NEAR(glm::degrees(std::atan2(std::abs(h.x), h.z)), r.deg, 0.01f) << r.d.x << "," << r.d.z << " limit " << r.limit;
  }
}

TEST_F(PlayerMovementTest, AsASharkTheModelTurnsOnlyALittleTowardsTheFinger) {
  startInPlace();
  for (bool shark : {false, true}) {
    pc().IsSharkAttack = shark;
    press(360.f);
    steps(1);
    move(360.f + 5000.f);  // to the lane's edge: 3 m across, the look target 4 m ahead
    float most = 0.f;
    for (int i = 0; i < 60; ++i) {
      steps(1);
      most = std::max(most, turn());
    }
    if (shark)
      EXPECT_LE(most, pm().sharkTurnLimit + 0.5f);
    else
      EXPECT_GT(most, pm().sharkTurnLimit + 4.f) << "on foot it turns further towards the finger";
    release();
    steps(60);
  }
}

TEST_F(PlayerMovementTest, TheWallFlagHoldsTheLateralPositionWhileTheModelStillTurns) {
  startInPlace();
  gm().IsCollidedWithWall = true;
  press(360.f);
  steps(1);
  move(560.f);
  steps(10);
  EXPECT_EQ(player().position().x, 0.f);
  EXPECT_GT(viewTarget().position().x, 0.5f);
  EXPECT_GT(turn(), 10.f);
  gm().IsCollidedWithWall = false;
  steps(10);
  EXPECT_GT(player().position().x, 0.5f);
}

TEST_F(PlayerMovementTest, ReleaseTurnsTheModelBackOverAFewStepsAndKeepsThePosition) {
  startInPlace();
  press(360.f);
  steps(1);
  move(560.f);
  steps(4);
  float x = player().position().x;
  float before = turn();
  ASSERT_GT(before, 5.f);
  release();
  steps(1);
  EXPECT_FALSE(pm().canDrag);
  EXPECT_EQ(pm().offset, kVecZero);
  EXPECT_EQ(pm().screenPoint, kVecZero);
  float after = turn();
  EXPECT_LT(after, before);
  EXPECT_GT(after, 1.f);  // not at once
  for (int i = 0; i < 20; ++i) {
    steps(1);
    EXPECT_LE(turn(), after);
    after = turn();
  }
  EXPECT_LT(after, 0.1f);
  EXPECT_EQ(player().position().x, x);
}

TEST_F(PlayerMovementTest, NewLaneLimitsTakeEffectAtTheNextDragOnly) {
  startInPlace();
  pm().tempxPosition = 2.5f;
  steps(1);
  pm().PlayerMoveLimit(-1.f, 1.f);
  EXPECT_EQ(pm().minX, -1.f);
  EXPECT_EQ(pm().maxX, 1.f);
  steps(20);
  EXPECT_EQ(player().position().x, 2.5f);
  press(360.f);  // a press and hold: the cursor at the character, clamped into the new lane
  steps(2);
  float last = player().position().x;
  EXPECT_LT(last, 2.5f);
  for (int i = 0; i < 60; ++i) {
    steps(1);
    EXPECT_LE(player().position().x, last);
    last = player().position().x;
  }
  EXPECT_NEAR(last, 1.f, 1e-4f);
}

// A frame of 0.01 s after whole steps runs no physics step, so what the pointer did in it goes unseen.
// The input layer keeps a press or release until a step has seen it, so neither is lost in a frame that runs
// no physics step (phones draw at 90 to 120 Hz, steps come at 50 Hz).
TEST_F(PlayerMovementTest, APressOrReleaseInAFrameWithoutAPhysicsStepIsSeenByTheNextStep) {
  startInPlace();
  press(360.f);
  frames(1, 0.01);  // no step
  EXPECT_FALSE(pm().canDrag);
  frames(1, 0.01);  // a step: it sees the press of the frame before
  EXPECT_TRUE(pm().canDrag);
  move(560.f);
  steps(3);
  float x = player().position().x;
  EXPECT_GT(x, 0.f);
  EXPECT_GT(turn(), 1.f);
  release();
  frames(1, 0.01);  // no step
  EXPECT_TRUE(pm().canDrag);
  frames(1, 0.01);
  EXPECT_FALSE(pm().canDrag);
  steps(10);
  EXPECT_LT(turn(), 0.1f);  // back to straight ahead
  EXPECT_EQ(player().position().x, x);
}

// A finger that moves before the step that sees its press keeps that motion: the drag starts where the
// press went down. At 240 fps a step comes every 4.8 frames; a press followed one frame later by a move
// once left the character at x = 0 in most phases of the step grid (the press point was read as the moved
// one), while a press seen before the move reached x of about 1.4.
TEST_F(PlayerMovementTest, TheMotionBeforeTheStepThatSeesThePressStillCounts) {
  std::vector<float> reached;
  for (int phase = 0; phase < 6; ++phase) {
    SCOPED_TRACE(phase);
    ASSERT_TRUE(engine->loadScene());
    startInPlace();
    for (int f = 0; f < phase; ++f) frames(1, 1.0 / 240);
    press(360.f);
    frames(1, 1.0 / 240);
    move(560.f);
    frames(240, 1.0 / 240);
    EXPECT_TRUE(pm().canDrag);
    reached.push_back(player().position().x);
    release();
  }
  for (float x : reached) {
    EXPECT_GT(x, 1.f);
    EXPECT_NEAR(x, reached[0], 0.02f);
  }
}

// 60 fps on the 50 Hz step: one frame in six runs no step. A press there and a move in the next frame
// count as if the step had seen the press first.
TEST_F(PlayerMovementTest, APressInAFrameWithoutAStepStartsTheDragAtThePressPoint) {
  float x[2];
  for (int late = 0; late < 2; ++late) {
    ASSERT_TRUE(engine->loadScene());
    startInPlace();
    press(360.f);
    if (late) {
      frames(1, 0.01);  // no step: the press waits for the next one
    } else {
      steps(1);
    }
    move(560.f);
    steps(1);
    EXPECT_TRUE(pm().canDrag);
    EXPECT_GT(pm().cursorPosition.x, 1.f) << late;
    steps(60);
    x[late] = player().position().x;
    release();
  }
  EXPECT_GT(x[0], 1.f);
  EXPECT_NEAR(x[1], x[0], 0.02f);
}

// The camera follows the character sideways; the drag maps through the camera as it stood at the press,
// so a finger nudged and then held still holds the character still where the nudge put it (mapping through
// the moving camera carried a 10 px nudge to x 1.07, a 20 px one a whole lane), running or standing.
TEST_F(PlayerMovementTest, AFingerHeldStillHoldsTheCharacterStill) {
  for (bool running : {false, true}) {
    for (float nudge : {10.f, 20.f, -40.f}) {
      SCOPED_TRACE(testing::Message() << "running " << running << ", nudge " << nudge);
      ASSERT_TRUE(engine->loadScene());
      startInPlace();
      pc().CanMoveForword = running;
      press(360.f);
      steps(1);
      const Vec3 at = player().position();
      eng::Camera& cam = *eng::Camera::main(*engine);
      const float ppu = cam.worldToScreen(at + Vec3(1.f, 0.f, 0.f)).x - cam.worldToScreen(at).x;
      move(360.f + nudge);
      steps(150);  // 3 s: the smoothing has long settled, the camera too
      const float settled = player().position().x;
      steps(150);
      EXPECT_NEAR(settled, nudge / ppu, 0.02f);
      EXPECT_NEAR(player().position().x, settled, 1e-4f);
      release();
      steps(1);
    }
  }
}

TEST_F(PlayerMovementTest, ForwardSpeedAdvancesAlongTheOwnAxisEachStep) {
  struct Row {
    float forwardSpeed, perStep;
  } rows[] = {{0.f, 0.f}, {0.5f, 0.3f}, {2.f, 1.2f}};
  startInPlace();
  for (auto& r : rows) {
    pm().forwardSpeed = r.forwardSpeed;
    float z = player().position().z;
    steps(5);
    EXPECT_NEAR(player().position().z - z, 5 * r.perStep, 1e-4f) << r.forwardSpeed;
  }
}

TEST_F(PlayerMovementTest, AfterGameOverOrWithWalkOffNothingSteers) {
  struct Row {
    bool over, walk;
  } rows[] = {{true, true}, {false, false}};
  startInPlace();
  pm().forwardSpeed = 1.f;
  for (auto& r : rows) {
    gm().isGameOver = r.over;
    pm().isPlayerWalk = r.walk;
    Vec3 p = player().position();
    press(360.f);
    steps(1);
    move(700.f);
    steps(10);
    EXPECT_FALSE(pm().canDrag) << r.over;
    EXPECT_EQ(player().position(), p) << r.over;
    EXPECT_EQ(turn(), 0.f) << r.over;
    release();
    steps(1);
  }
}

// ---- the path follower on the course path ----

struct PathFollowerTest : PlayerMovementTest {
  PathFollower& follower() { return comp<PathFollower>("PlayerRoot"); }
  CoursePath& path() { return comp<CoursePath>("Course/Path"); }
  Placement& root() { return at("PlayerRoot").placement(); }
};

TEST_F(PathFollowerTest, EndRulesMapTheDistanceOnTheCourse) {
  // The course path runs straight along z from 0, so a distance on it is its z.
  const float L = path().length();
  ASSERT_GT(L, 50.f);
  struct Row {
    EndOfPath rule;
    float distance, z;
    bool backward;
  } rows[] = {
      {EndOfPath::Loop, L + 12.f, 12.f, false},        {EndOfPath::Loop, 30.f, 30.f, false},
      {EndOfPath::Reverse, L + 12.f, L - 12.f, true},  {EndOfPath::Reverse, 2.f * L + 4.f, 4.f, false},
      {EndOfPath::Stop, L + 23.f, L, false},           {EndOfPath::Stop, -5.f, 0.f, false},
  };
  gm().TaptoPlay();
  pc().CanMoveForword = false;
  for (auto& r : rows) {
    follower().endOfPathInstruction = r.rule;
    follower().distanceTravelled = r.distance;
    frames(1);
    EXPECT_EQ(follower().distanceTravelled, r.distance);
    EXPECT_NEAR(root().position().z, r.z, 1e-3f) << int(r.rule) << " at " << r.distance;
    float facing = (root().rotation() * kVecForward).z;
    EXPECT_NEAR(facing, r.backward ? -1.f : 1.f, 1e-4f) << int(r.rule) << " at " << r.distance;
  }
}

TEST_F(PathFollowerTest, AdvancesAtTheSpeedOnlyWhileMovingForwardIsAllowed) {
  frames(30);
  EXPECT_EQ(follower().distanceTravelled, 0.f);
  EXPECT_EQ(root().position(), kVecZero);
  gm().TaptoPlay();
  frames(30, 0.02);
  EXPECT_NEAR(follower().distanceTravelled, 6.f * 0.6f, 1e-4f);  // speed 6 for 0.6 s
  EXPECT_NEAR(root().position().z, 3.6f, 1e-3f);
  pc().CanMoveForword = false;
  float d = follower().distanceTravelled;
  Vec3 p = root().position();
  frames(30);
  EXPECT_EQ(follower().distanceTravelled, d);
  EXPECT_EQ(root().position(), p);
  gm().isGameOver = true;
  pc().CanMoveForword = true;
  frames(30);
  EXPECT_EQ(follower().distanceTravelled, d);
}

TEST_F(PathFollowerTest, APathChangeSetsTheDistanceToTheClosestPoint) {
  gm().TaptoPlay();
  pc().CanMoveForword = false;
  follower().distanceTravelled = 30.f;
  frames(1);
  ASSERT_NEAR(root().position().z, 30.f, 1e-3f);
  path().setPoints({{0.f, 0.f, -10.f}, {0.f, 0.f, 49.f}, {0.f, 0.f, 108.f}});
  EXPECT_NEAR(follower().distanceTravelled, 40.f, 1e-3f);
  frames(1);
  EXPECT_NEAR(root().position().z, 30.f, 1e-3f);  // the same place on the moved path
}
