#include <cmath>

#include "HazardFixture.h"
#include "hazards/Bridge.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "player/PlayerMovement.h"
#include "ui/UiManager.h"

using namespace eng;

struct BridgeTest : HazardFixture {
  void SetUp() override {
    HazardFixture::SetUp();
    useLevel("Level21");
  }
  Bridge& tilted() { return comp<Bridge>("Levels/Level21/Bridge"); }
  PlayerMovement& pm() { return comp<PlayerMovement>("PlayerRoot/Player"); }
  RigidBody& rb() { return comp<RigidBody>("PlayerRoot/Player"); }
  void steps(int n) { frames(n, Time::kFixedStep); }
  // A finger pressed mid-screen and dragged sideways to x pixels.
  void dragTo(float x) {
    engine->input().pointerDown({360.f, 468.f});
    steps(1);
    engine->input().pointerMove({x, 468.f});
  }
};

TEST_F(BridgeTest, OnlyTheExactTextBeforeNarrowsTheLane) {
  struct Row {
    const char* text;
    float lo, hi;
    const char* line;
  } rows[] = {{"before", -1, 1, "before"}, {"after", -3, 3, "after"}, {"Before", -3, 3, "after"},
              {"", -3, 3, "after"},        {"before ", -3, 3, "after"}, {"before", -1, 1, "before"}};
  size_t lines = 0;
  for (auto& r : rows) {
    tilted().PlayermoveLimit(r.text);
    EXPECT_EQ(pm().minX, r.lo) << '"' << r.text << '"';
    EXPECT_EQ(pm().maxX, r.hi) << '"' << r.text << '"';
    EXPECT_EQ(engine->log().lines().back().text, r.line);
    ++lines;
  }
  EXPECT_EQ(logged("before") + logged("after"), lines);
}

TEST_F(BridgeTest, BeforeLetsTheCharacterFallUprightAndAnyOtherTextLocksItsHeight) {
  rb().setKinematic(false);  // as the bridge's entry volume hands it to physics
  player().placement().setPosition({0.f, 5.f, -30.f});  // in the air, away from any deck
  tilted().ChangePlayerPhysics("before");
  RigidBodyConstraints upright;
  upright.freezeRotationX = upright.freezeRotationZ = true;
  EXPECT_EQ(rb().constraints, upright);
  EXPECT_TRUE(rb().useGravity);
  EXPECT_EQ(engine->log().lines().back().text, "Unfreeze");
  rb().setAngularVelocity({3.f, 0.f, 3.f});
  steps(25);  // half a second: about 1.2 down
  Vec3 p = player().placement().position();
  EXPECT_NEAR(p.y, 5.f - 0.5f * 9.81f * 0.25f, 0.15f);
  Vec3 e = player().placement().eulerDeg();
  EXPECT_NEAR(e.x, 0.f, 1e-3f);
  EXPECT_NEAR(e.z, 0.f, 1e-3f);

  for (const char* other : {"after", "Before", "x"}) {
    tilted().ChangePlayerPhysics(other);
    RigidBodyConstraints locked = upright;
    locked.freezePositionY = true;
    EXPECT_EQ(rb().constraints, locked) << other;
    EXPECT_FALSE(rb().useGravity) << other;
    EXPECT_EQ(engine->log().lines().back().text, "freeze");
    float y = player().placement().position().y;
    steps(10);
    EXPECT_NEAR(player().placement().position().y, y, 1e-4f) << other;
  }
}

TEST_F(BridgeTest, TheDeathPushFollowsTheBridgesOwnDownAxisAndEndsTheLevelEachTime) {
  struct Row {
    const char* bridge;
    float tilt;
  } rows[] = {{"Levels/Level21/Bridge", 6.f}, {"Levels/Level21/Bridge2", 0.f}};
  size_t calls = 0;
  for (auto& r : rows) {
    Bridge& b = comp<Bridge>(r.bridge);
    rb().setKinematic(false);
    rb().clearConstraints();
    rb().useGravity = false;
    player().placement().setPosition({0.f, 5.f, -30.f});
    steps(1);
    rb().setVelocity(Vec3(0.f));
    pm().forwardSpeed = 0.4f;
    b.DeathTrigger();
    ++calls;
    steps(1);  // one step of 1000 on a body of 1: 20 per second
    Vec3 v = rb().velocity();
    Vec3 down = -b.placement().up();
    EXPECT_NEAR(glm::length(v), 1000.f * Time::kFixedStep / rb().mass, 0.05f) << r.bridge;
    EXPECT_NEAR(glm::dot(glm::normalize(v), down), 1.f, 1e-4f) << r.bridge;
    EXPECT_NEAR(v.x, 20.f * std::sin(glm::radians(r.tilt)), 0.02f) << r.bridge;
    steps(1);
    EXPECT_NEAR(glm::length(rb().velocity()), 20.f, 0.05f);  // a force for one step, not a lasting push
    EXPECT_EQ(pm().forwardSpeed, 0.f);
    EXPECT_TRUE(gm().isGameOver);
    EXPECT_EQ(fails(), calls);  // no once-only guard
  }
}

TEST_F(BridgeTest, CrossingOnTheDeckHandsTheCharacterBackToTheRoad) {
  gm().TaptoPlay();
  // Across the tilted bridge at the middle of its deck.
  Vec3 first = tilted().placement().position();
  for (int i = 0; i < 600 && player().placement().position().z < first.z + 9.f; ++i) steps(1);
  EXPECT_FALSE(gm().isGameOver);
  EXPECT_TRUE(rb().isKinematic);
  EXPECT_EQ(pm().minX, -3.f);
  EXPECT_EQ(pm().maxX, 3.f);
  EXPECT_NEAR(player().placement().position().y, 0.f, 0.1f);
  EXPECT_EQ(logged("Unfreeze"), 1u);
  EXPECT_EQ(logged("freeze"), 1u);
  // The second bridge's deck is as wide as its lane: dragged to the edge, the character stays on it.
  Vec3 second = comp<Bridge>("Levels/Level21/Bridge2").placement().position();
  for (int i = 0; i < 900 && player().placement().position().z < second.z - 3.f; ++i) steps(1);
  EXPECT_FALSE(rb().isKinematic);
  EXPECT_EQ(pm().maxX, 1.f);
  dragTo(719.f);
  for (int i = 0; i < 900 && player().placement().position().z < second.z + 7.f; ++i) steps(1);
  EXPECT_FALSE(gm().isGameOver);
  // Back on the road the lane is wide again: the character goes on to the finger's point, the screen's edge
  // (about 2.5 to the side of where the drag began), beyond the deck's limit of 1.
  EXPECT_GT(player().placement().position().x, 2.f);
  EXPECT_NEAR(player().placement().position().x, pm().cursorPosition.x, 0.1f);
  EXPECT_NEAR(player().placement().position().y, 0.f, 0.1f);
}

TEST_F(BridgeTest, SteppingOffTheDeckEndsTheLevelAndTheCharacterComesToRestOnThePitsFloorInSight) {
  gm().TaptoPlay();
  Vec3 first = tilted().placement().position();
  for (int i = 0; i < 600 && player().placement().position().z < first.z - 5.f; ++i) steps(1);
  EXPECT_FALSE(rb().isKinematic);
  dragTo(719.f);
  for (int i = 0; i < 180 && !gm().isGameOver; ++i) steps(1);
  EXPECT_TRUE(gm().isGameOver);
  EXPECT_EQ(fails(), 1u);
  EXPECT_LT(player().placement().position().y, -1.f);
  EXPECT_GT(player().placement().position().x, 0.8f);
  // Thrown down, it lands on the pit's floor and stays there, where the camera still sees it (it used to
  // fall through the floor, out of the picture, to a clean-up volume 110 m down).
  seconds(2.5);
  ASSERT_FALSE(PlayerController::Instance.absent());
  const float floor = at("Levels/Level21/Bridge/Chasm/FloorBody").placement().position().y + 0.25f;
  EXPECT_NEAR(player().placement().position().y, floor, 0.3f);
  EXPECT_LT(std::abs(rb().velocity().y), 0.5f) << "at rest";
  EXPECT_TRUE(comp<UiManager>("Canvas").levelFailed.panel->activeInScene());
  EXPECT_EQ(fails(), 1u);
}
