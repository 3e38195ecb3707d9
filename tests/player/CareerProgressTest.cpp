// The career during a run: each level's starting stage, the score thresholds, the stage change and its
// celebration on the move.
#include "GameFixture.h"
#include "core/GameManager.h"
#include "core/TraceCount.h"
#include "platform/services/Haptics.h"
#include "platform/view/Animator.h"
#include "player/CareerProgress.h"
#include "player/PlayerController.h"
#include "player/PlayerMovement.h"
#include "platform/ui/UiText.h"
#include "platform/view/DrawnEffects.h"

using namespace eng;

// Components are looked up by path on each call. After the reload in the level test, a fresh call
// is what reaches the current objects, so don't keep these references across one.
struct CareerProgressTest : GameFixture {
  PlayerController& pc() { return comp<PlayerController>("PlayerRoot/Player"); }
  GameManager& gm() { return comp<GameManager>("GameManager"); }
  CareerProgress& career() { return comp<CareerProgress>("Levels/Level1/Career"); }
  bool dress(int i) { return at("PlayerRoot/Player/Model/Outfits/Dress" + std::to_string(i)).activeSelf(); }
  bool cap() { return at("PlayerRoot/Player/Model/Cap").activeSelf(); }
  // The frame after the tap lets the start of the run take effect before a test changes the score.
  void play() {
    gm().TaptoPlay();
    frames(1);
  }
};

TEST_F(CareerProgressTest, ThresholdsRaiseTheStageFromTheLevelsStartAndStopAtTheTop) {
  // stageFor is called directly, so no run or frame is needed. Each threshold met adds one stage
  // to the start, and meeting it exactly counts: 24.9 gives 0, 25 gives 1. Senior is 2, so a score
  // of 50, past 25 and 45, gives 4, and the result stops at 8.
  CareerProgress& c = career();
  struct Row {
    PlayerController::Stages start;
    float score;
    int32_t stage;
  } rows[] = {{PlayerController::Stages::Student, 10, 0},   {PlayerController::Stages::Student, 24.9f, 0},
              {PlayerController::Stages::Student, 25, 1},   {PlayerController::Stages::Student, 64, 2},
              {PlayerController::Stages::Student, 85, 4},   {PlayerController::Stages::Student, 100, 4},
              {PlayerController::Stages::Senior, 50, 4},    {PlayerController::Stages::Graduate, 100, 8},
              {PlayerController::Stages::PHD, 70, 8},       {PlayerController::Stages::Student, 0, 0}};
  for (auto& r : rows) {
    c.startStage = r.start;
    EXPECT_EQ(c.stageFor(r.score), r.stage) << int(r.start) << " at " << r.score;
  }
}

TEST_F(CareerProgressTest, EachLevelStartsAtItsOwnStageQuietlyAndWalksAsIt) {
  EXPECT_EQ(pc().stages, PlayerController::Stages::Student);
  EXPECT_TRUE(dress(0));
  // The campus's first level starts at Graduate: its outfit and the cap, no sound or effect before the run.
  gm().set_currentLevel(storedLevelOf("Level11"));
  engine->requestReload();
  frames(2);
  ASSERT_TRUE(at("Levels/Level11").activeSelf());
  EXPECT_EQ(pc().stages, PlayerController::Stages::Graduate);
  EXPECT_TRUE(dress(4));
  EXPECT_FALSE(dress(0));
  EXPECT_TRUE(cap());
  EXPECT_FALSE(at("PlayerRoot/Player/StageEffect").activeSelf());
  EXPECT_EQ(soundCount(engine->trace(), "StageChange"), 0u);
  play();
  EXPECT_EQ(pc().anim->triggers().back(), "Walk4");
}

TEST_F(CareerProgressTest, AScoreOverAThresholdChangesTheStageOnceAndCelebratesOnTheMove) {
  at("Canvas/HUD").setActive(true);  // as the tap to play shows it
  play();
  engine->haptics().clearRequests();
  pc().PassoutFromGate(40);  // 10 -> 50: over 25 and 45 at once
  frames(1);
  EXPECT_EQ(pc().stages, PlayerController::Stages::Senior);
  EXPECT_EQ(soundCount(engine->trace(), "StageChange"), 1u);
  EXPECT_EQ(engine->haptics().requests().size(), 2u);
  EXPECT_TRUE(dress(2));
  EXPECT_FALSE(dress(0));
  EXPECT_TRUE(at("PlayerRoot/Player/StageEffect").activeSelf());
  auto& trig = pc().anim->triggers();
  ASSERT_FALSE(trig.empty());
  EXPECT_EQ(trig.back(), "Walk2");  // the walk of the stage reached, with no happy stop before it
  EXPECT_TRUE(pc().CanMoveForword);
  // The stage's name pops up in the HUD, and the model's drawn hop has begun (its placement untouched).
  UiText& name = comp<UiText>("Canvas/HUD/StageName");
  EXPECT_TRUE(name.object().activeSelf());
  EXPECT_EQ(name.text(), "Senior!");
  const Mat4 hop = comp<Flourish>("PlayerRoot/Player/Model").pose(float(engine->time().gameTime) + 0.2f);
  EXPECT_GT(hop[3][1], 0.3f);
  EXPECT_EQ(at("PlayerRoot/Player/Model").placement().localPosition(), Vec3(0.f));
  seconds(1.5);
  EXPECT_FALSE(name.object().activeSelf());  // the label's own show ends it
  // Falling back below a threshold keeps the stage; passing it again changes nothing.
  pc().PassoutFromGate(-30);
  frames(2);
  pc().PassoutFromGate(30);
  frames(2);
  EXPECT_EQ(pc().stages, PlayerController::Stages::Senior);
  EXPECT_EQ(soundCount(engine->trace(), "StageChange"), 1u);
  pc().PassoutFromGate(40);  // 90: Graduate, with the cap
  frames(1);
  EXPECT_EQ(pc().stages, PlayerController::Stages::Graduate);
  EXPECT_TRUE(cap());
  EXPECT_EQ(name.text(), "Graduate!");
}

TEST_F(CareerProgressTest, AStageChangeNeverStopsTheRunNorTouchesABlockPush) {
  play();
  const float before = comp<PathFollower>("PlayerRoot").distanceTravelled;
  pc().CanMoveLeftRight = false;  // as during a push
  pc().speed = 2.f;
  pc().PassoutFromGate(20);
  frames(1);
  EXPECT_EQ(pc().stages, PlayerController::Stages::Junior);
  EXPECT_TRUE(pc().CanMoveForword);
  seconds(1);
  // The push's own state stays as the push set it: nothing of the change walks the character on.
  EXPECT_FALSE(pc().CanMoveLeftRight);
  EXPECT_EQ(pc().speed, 2.f);
  pc().CanMoveLeftRight = true;
  pc().speed = 6.f;
  pc().PassoutFromGate(20);  // 50: Senior on the open course
  frames(1);
  EXPECT_TRUE(pc().CanMoveForword);
  seconds(0.5);
  EXPECT_GT(comp<PathFollower>("PlayerRoot").distanceTravelled, before + 4.f);
}
