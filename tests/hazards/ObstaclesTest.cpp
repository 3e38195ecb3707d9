#include "HazardFixture.h"
#include "hazards/Obstacles.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SpringJoint.h"
#include "platform/core/Time.h"
#include "platform/ui/UiText.h"
#include "player/PlayerMovement.h"
#include "ui/RunScoreLabel.h"
#include "ui/UiManager.h"

using namespace eng;

struct ObstaclesTest : HazardFixture {
  void SetUp() override {
    HazardFixture::SetUp();
    useLevel("Level16");
  }
  Obstacles& obstacle(const std::string& name) { return comp<Obstacles>("Levels/Level16/" + name); }
  Obstacles& walls() { return comp<Obstacles>("Levels/Level16/Corridor/Switch"); }
  // Error lines from the hooks that run every frame or step: one absence must not write one a frame.
  size_t frameFaults() {
    size_t n = 0;
    for (auto& l : engine->log().lines())
      n += l.level == LogLevel::Error &&
           (l.text.find(", onFrame:") != std::string::npos || l.text.find(", onPhysicsStep:") != std::string::npos);
    return n;
  }
};

TEST_F(ObstaclesTest, AnObstacleEndsTheLevelOnceAndASecondOneEndsItAgain) {
  auto& pm = comp<PlayerMovement>("PlayerRoot/Player");
  pm.forwardSpeed = 0.3f;
  Obstacles& first = obstacle("Barrier1");  // with a hit effect
  first.DeathTrigger();
  first.DeathTrigger();
  EXPECT_TRUE(first.IsPlayerCollided);
  EXPECT_TRUE(gm().isGameOver);
  EXPECT_EQ(pm.forwardSpeed, 0.f);
  EXPECT_EQ(sounds("Captured"), 1u);
  EXPECT_EQ(sounds("Lose"), 1u);
  EXPECT_EQ(fails(), 1u);
  EXPECT_EQ(logged("death trigger"), 1u);
  // Each obstacle guards only itself; one without an effect still ends the level and is marked.
  Obstacles& second = obstacle("Barrier2");
  second.DeathTrigger();
  EXPECT_TRUE(second.IsPlayerCollided);
  EXPECT_EQ(fails(), 2u);
  EXPECT_EQ(sounds("Captured"), 2u);
  frames(1);
  EXPECT_EQ(rootsNamed("Crash"), 1u);  // the first obstacle's only
}

TEST_F(ObstaclesTest, TheWallFlagHoldsOffEveryObstacleWhichStaysArmed) {
  walls().PlayerCollidedWithWall();
  EXPECT_TRUE(gm().IsCollidedWithWall);
  obstacle("Barrier1").DeathTrigger();
  EXPECT_FALSE(obstacle("Barrier1").IsPlayerCollided);
  EXPECT_FALSE(gm().isGameOver);
  EXPECT_EQ(sounds("Captured"), 0u);
  walls().PlayerNotCollidedWithWall();
  EXPECT_FALSE(gm().IsCollidedWithWall);
  obstacle("Barrier1").DeathTrigger();
  EXPECT_TRUE(obstacle("Barrier1").IsPlayerCollided);
  EXPECT_EQ(fails(), 1u);
}

TEST_F(ObstaclesTest, TheHitEffectStandsAtTheObstacleUnturnedForTwoSeconds) {
  Vec3 where = at("Levels/Level16/Barrier1").placement().position();
  obstacle("Barrier1").EffectControll();
  EXPECT_TRUE(obstacle("Barrier1").IsPlayerCollided);
  SceneObject* fx = nullptr;
  for (auto* r : engine->scene().roots())
    if (r->name() == "Crash") fx = r;
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->placement().position(), where);
  EXPECT_EQ(fx->placement().rotation(), kQuatIdentity);
  seconds(1.95);
  EXPECT_EQ(rootsNamed("Crash"), 1u);
  seconds(0.1);
  EXPECT_EQ(rootsNamed("Crash"), 0u);
}

TEST_F(ObstaclesTest, RunningIntoTheVolumesEndsTheLevelAndTheWalledStretchDisarmsIt) {
  Vec3 bar = at("Levels/Level16/Barrier1/Volume").placement().position();
  putPlayerAt(bar + Vec3(0.f, 0.f, -3.f));
  EXPECT_FALSE(gm().isGameOver);
  putPlayerAt(bar);
  EXPECT_TRUE(gm().isGameOver);
  EXPECT_EQ(fails(), 1u);
  gm().isGameOver = false;
  // Through the corridor: the turnstile inside it never fires, and the flag clears at the exit.
  Vec3 corridor = at("Levels/Level16/Corridor").placement().position();
  for (float dz = -1.f; dz <= 11.f; dz += 0.25f) putPlayerAt(corridor + Vec3(0.f, 0.f, dz));
  EXPECT_FALSE(comp<Obstacles>("Levels/Level16/Corridor/Turnstile").IsPlayerCollided);
  EXPECT_FALSE(gm().IsCollidedWithWall);
  EXPECT_EQ(fails(), 1u);
}

TEST_F(ObstaclesTest, ReleasingTheCageFreesItsSpringDetachesItAndPlaysItsFall) {
  SceneObject& cage = at("Levels/Level16/Cage/Holder/Cage");
  auto& spring = comp<SpringJoint>("Levels/Level16/Cage/Holder/Cage");
  frames(2);
  EXPECT_TRUE(spring.holding());
  Vec3 hung = cage.placement().position();
  EXPECT_GT(hung.y, 3.f);
  // The character reaches the release volume ahead of the cage.
  putPlayerAt(at("Levels/Level16/Cage/Release").placement().position());
  EXPECT_EQ(cage.parent(), nullptr);
  EXPECT_EQ(spring.connectedBody.get(), nullptr);
  frames(1, Time::kFixedStep);
  EXPECT_FALSE(spring.holding());
  EXPECT_NEAR(cage.placement().position().y, hung.y, 0.05f);  // detached where it hung
  seconds(0.6);
  Vec3 landed = cage.placement().position();
  EXPECT_NEAR(landed.y, 0.f, 1e-3f);
  EXPECT_NEAR(landed.x, at("Levels/Level16/Cage").placement().position().x, 1e-3f);
  // Landed in the lane, it captures a character that runs into it.
  putPlayerAt(landed + Vec3(0.f, 0.f, -2.f));
  putPlayerAt(landed);
  EXPECT_TRUE(cage.get<Obstacles>()->IsPlayerCollided);
  EXPECT_EQ(sounds("Captured"), 1u);
}

TEST_F(ObstaclesTest, APropSoundsOnEveryBumpByTheCharacterAndNeverOnItsOwn) {
  SceneObject& crate = at("Levels/Level16/Props/Crate0");
  seconds(1.0);  // resting on its road: contacts with the road are not the character's
  EXPECT_EQ(sounds("Dotch"), 0u);
  for (int bump = 1; bump <= 2; ++bump) {
    // Run at it from behind, at the running speed, until it is hit.
    Vec3 c = crate.placement().position();
    putPlayerAt({c.x, 0.f, c.z - 3.f});
    for (int step = 0; step < 60 && sounds("Dotch") < size_t(bump); ++step)
      putPlayerAt(player().placement().position() + Vec3(0.f, 0.f, 0.12f));
    EXPECT_EQ(sounds("Dotch"), size_t(bump));
    EXPECT_EQ(logged("extra sound"), size_t(bump));
    putPlayerAt({c.x + 3.f, 0.f, c.z - 6.f});
    seconds(1.5);  // let it come to rest
  }
  // Called directly with another object, it stays silent.
  comp<Extras>("Levels/Level16/Props/Crate1").onContact(at("Levels/Level16/Props/Crate2"));
  EXPECT_EQ(sounds("Dotch"), 2u);
}

TEST_F(ObstaclesTest, ACleanUpVolumeDestroysWhateverEntersItTheCharacterIncluded) {
  // Held by handle: once removed at the end of its frame the object is freed, and only a handle may ask.
  Ref<SceneObject> crate(&at("Levels/Level16/Props/Crate1"));
  Vec3 side = at("Levels/Level16/Props/CleanupL").placement().position();
  crate->placement().setPosition(side);
  frames(2, Time::kFixedStep);
  EXPECT_TRUE(crate.absent());
  EXPECT_FALSE(engine->scene().find("Levels/Level16/Props/Crate1"));

  // What another component refers to: the cage, named by its holder. Releasing it later reads it as absent
  // and stops that one call with one error line.
  comp<Destroyer>("Levels/Level16/Props/CleanupL").onTriggerEnter(at("Levels/Level16/Cage/Holder/Cage"));
  frames(1, Time::kFixedStep);
  EXPECT_TRUE(comp<CageUpper>("Levels/Level16/Cage/Holder").Obstacle.absent());
  size_t faults = errors();
  putPlayerAt(at("Levels/Level16/Cage/Release").placement().position());
  EXPECT_EQ(errors(), faults + 1);

  // The character, after its level has ended: nothing dangles, nothing crashes, and the camera and the
  // progress bar, which read it every step and every frame, wait where they are without a line a frame.
  Ref<SceneObject> camera(&at("Main Camera"));
  gm().isGameOver = true;
  gm().GameOver();
  player().placement().setPosition(side);
  frames(3, Time::kFixedStep);
  EXPECT_TRUE(PlayerController::Instance.absent());
  Vec3 stood = camera->placement().position();
  seconds(3.0);
  EXPECT_TRUE(comp<UiManager>("Canvas").levelFailed.panel->activeInScene());
  EXPECT_EQ(frameFaults(), 0u);
  // The failed screen's score line shows the score the level ended with (it once stopped with a line).
  EXPECT_EQ(comp<UiText>("Canvas/LevelFailed/ScoreLine").text(), comp<RunScoreLabel>("Canvas/LevelFailed/ScoreLine").textFor(10.f));
  expectedErrors = faults + 1;
  ASSERT_FALSE(camera.absent());
  EXPECT_EQ(camera->placement().position(), stood);
  // A reload brings the character back.
  gm().Replay();
  frames(1);
  EXPECT_FALSE(PlayerController::Instance.absent());
}

// Taken during the run, before anything ends the level: the followers of the character fall quiet too.
TEST_F(ObstaclesTest, ACharacterTakenMidRunLeavesNoLineAFrame) {
  gm().TaptoPlay();
  seconds(0.5);
  Ref<SceneObject> camera(&at("Main Camera"));
  comp<Destroyer>("Levels/Level16/Props/CleanupL").onTriggerEnter(player());
  frames(1);
  ASSERT_TRUE(PlayerController::Instance.absent());
  EXPECT_FALSE(gm().isGameOver);
  Vec3 stood = camera->placement().position();
  seconds(2.0);
  EXPECT_EQ(frameFaults(), 0u);
  EXPECT_EQ(camera->placement().position(), stood);
}

TEST_F(ObstaclesTest, PropsWithoutBehaviourDoNothing) {
  SceneObject& o = engine->scene().create("Prop");
  auto& granny = engine->scene().addComponent<Granny>(o);
  auto& ground = engine->scene().addComponent<Ground>(o);
  granny.Attack();
  ground.onContact(player());
  EXPECT_FALSE(gm().isGameOver);
  EXPECT_EQ(errors(), 0u);
}
