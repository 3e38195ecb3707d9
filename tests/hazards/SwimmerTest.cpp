#include <cmath>
#include <set>

#include "HazardFixture.h"
#include "hazards/Swimmer.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "platform/services/Haptics.h"
#include "platform/tween/SceneTweenSet.h"
#include "platform/ui/UiText.h"

using namespace eng;

// Before tap-to-play nothing moves the character, so the distances below are the ones placed.
struct SwimmerTest : HazardFixture {
  void SetUp() override {
    HazardFixture::SetUp();
    useLevel("Level26");
    // The game's scene sets a shorter range (the test below); these measure from the component's own default.
    sceneRange = PlayerController::Instance->AttackRange;
    PlayerController::Instance->AttackRange = 3.f;
  }
  float sceneRange = 0.f;
  // A swimmer of our own at a known place: its figure at `figure`, fleeing towards `flee`.
  Swimmer& swimmer(const Vec3& at, const Vec3& figure, const Vec3& flee, bool male = true) {
    Scene& s = engine->scene();
    SceneObject& o = s.create("TestSwimmer");
    o.placement().setPosition(at);
    SceneObject& fig = s.create("Figure", &o);
    fig.placement().setPosition(figure);
    SceneObject& target = s.create("Flee");
    target.placement().setPosition(flee);
    Swimmer& sw = s.addComponent<Swimmer>(o);
    sw.IsMale = male;
    sw.SwimmerCharacter = &fig;
    sw.FastSwimTarget = &target;
    return sw;
  }
  void playerAt(const Vec3& p) { player().placement().setPosition(p); }
  size_t frameOf(const std::string& event, const std::string& field, const std::string& value) {
    std::istringstream lines(engine->trace().text());
    for (std::string line; std::getline(lines, line);) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (j.value("event", "") == event && j.value(field, "") == value) return j.value("frame", size_t(0));
    }
    return size_t(-1);
  }
  std::vector<SceneObject*> deadSwimmers() {
    std::vector<SceneObject*> out;
    for (auto* c : at("PlayerRoot/Player/SwimmerAnchor").children())
      if (!c->destroyed()) out.push_back(c);
    return out;
  }
};

// The rows show both ends of the range and a value inside it: 0 is pulled to -2.7, -5 to -3.7, and
// -3 stays.
TEST_F(SwimmerTest, TheSwimmerIsHeldAtItsClampedStartX) {
  struct Row {
    float placed, held;
  } rows[] = {{0.f, -2.7f}, {-5.f, -3.7f}, {-3.f, -3.f}};
  std::vector<Swimmer*> made;
  for (auto& r : rows) made.push_back(&swimmer({r.placed, 0.f, 300.f}, {r.placed, 0.f, 300.f}, {0.f, 0.f, 300.f}));
  frames(1);
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->placement().position().x, rows[i].held) << rows[i].placed;
  // Whatever moves it, x returns to the held value; y and z follow the move.
  made[0]->placement().setPosition({4.f, 1.f, 310.f});
  frames(1);
  EXPECT_EQ(made[0]->placement().position(), Vec3(-2.7f, 1.f, 310.f));
}

TEST_F(SwimmerTest, ItNoticesTheSharkInsideTenScreamsOnceAndStopsItsSwimPath) {
  Swimmer& far = swimmer({-3.f, 0.f, 300.f}, {0.f, 0.f, 300.f}, {0.f, 0.f, 320.f});
  playerAt({0.f, 0.f, 290.f});  // exactly 10
  frames(3);
  EXPECT_FALSE(far.IsPlayerNear);
  EXPECT_EQ(sounds("MaleScream"), 0u);
  playerAt({0.f, 0.f, 290.01f});
  frames(1);
  EXPECT_TRUE(far.IsPlayerNear);
  EXPECT_EQ(sounds("MaleScream"), 1u);
  frames(20);
  EXPECT_EQ(sounds("MaleScream"), 1u);

  // A level swimmer: its looping path tween is killed where it is.
  Swimmer& level = comp<Swimmer>("Levels/Level26/Water/Swimmer2");  // female
  SceneObject& fig = *level.SwimmerCharacter;
  Tween path = fig.get<SceneTweenSet>()->tween(0);
  ASSERT_TRUE(path.playing());
  Vec3 swum = fig.placement().position();
  frames(5);
  EXPECT_GT(distance(fig.placement().position(), swum), 0.05f);  // swimming its path
  playerAt(fig.placement().position() + Vec3(0.f, 0.f, -8.f));
  frames(1);
  EXPECT_TRUE(level.IsPlayerNear);
  EXPECT_FALSE(path.playing());
  EXPECT_EQ(sounds("FemaleScream"), 1u);
}

TEST_F(SwimmerTest, AFleeingSwimmerIsCaughtAtThreeButNotBeyond) {
  // The target is where the figure already is, so fleeing does not change the distance under test.
  // Setting IsPlayerNear by hand skips the noticing step.
  Swimmer& sw = swimmer({-3.f, 0.f, 300.f}, {0.f, 0.f, 300.f}, {0.f, 0.f, 300.f});
  sw.IsPlayerNear = true;
  // The catch destroys the object, so `sw` must not be used after it; the Ref can still be asked
  // whether the object is gone.
  Ref<SceneObject> swimmerObject(&sw.object());
  playerAt({0.f, 0.f, 296.99f});  // 3.01
  frames(3);
  EXPECT_FALSE(swimmerObject.absent());
  EXPECT_EQ(sounds("Attack"), 0u);
  EXPECT_TRUE(deadSwimmers().empty());
  playerAt({0.f, 0.f, 297.f});  // 3
  frames(1);
  EXPECT_TRUE(swimmerObject.absent());
  EXPECT_EQ(sounds("Attack"), 1u);
  EXPECT_EQ(logged("shark collision with swimmer"), 1u);
  EXPECT_NE(frameOf("anim", "trigger", "Attack"), size_t(-1));
  auto dead = deadSwimmers();
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(dead[0]->name(), "DeadSwimmerMale");
}

// The game's character catches from 1.8 m, not 3: from 3 a swimmer was taken from across half the lane, so random
// steering caught nearly every one.
TEST_F(SwimmerTest, TheGamesSharkCatchesOnlyWithinItsShorterRange) {
  EXPECT_FLOAT_EQ(sceneRange, 1.8f);
  PlayerController::Instance->AttackRange = sceneRange;
  struct Row {
    float off;
    bool caught;
  } rows[] = {{1.79f, true}, {1.8f, true}, {1.85f, false}, {2.5f, false}};
  float z = 300.f;
  for (auto& r : rows) {
    Swimmer& sw = swimmer({-3.f, 0.f, z}, {0.f, 0.f, z}, {0.f, 0.f, z});
    sw.IsPlayerNear = true;
    Ref<SceneObject> swimmerObject(&sw.object());
    playerAt({r.off, 0.f, z});
    frames(1);
    EXPECT_EQ(swimmerObject.absent(), r.caught) << r.off;
    z += 100.f;
  }
}

TEST_F(SwimmerTest, ASwimmerFirstReachedWithinRangeScreamsAndIsCaughtInTheSameFrame) {
  swimmer({-3.f, 0.f, 300.f}, {0.f, 0.f, 300.f}, {0.f, 0.f, 320.f}, false);
  // Two away meets both limits at once, ten and three, with no earlier frame in which to notice.
  playerAt({0.f, 0.f, 298.f});  // 2
  frames(1);
  size_t scream = frameOf("sound", "name", "FemaleScream"), attack = frameOf("sound", "name", "Attack");
  ASSERT_NE(scream, size_t(-1));
  EXPECT_EQ(scream, attack);
  // The scream is asked for before the attack.
  auto names = traceValues(engine->trace(), "sound", "name");
  // Values from traceValues keep their JSON quotes, so the names searched for need them too.
  auto s = std::find(names.begin(), names.end(), "\"FemaleScream\"");
  auto a = std::find(names.begin(), names.end(), "\"Attack\"");
  EXPECT_LT(s, a);
  auto dead = deadSwimmers();
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(dead[0]->name(), "DeadSwimmerFemale");
}

// With the character gone (taken by a clean-up volume after a fall off the bridge) a swimmer has nothing to
// flee from and says nothing: it once wrote "missing reference: PlayerController" every frame until the
// replay. What the scene itself must supply still writes its line when it is missing.
TEST_F(SwimmerTest, WithTheCharacterGoneASwimmerIsQuietButAMissingFigureStillLogs) {
  Swimmer& sw = swimmer({-3.f, 0.f, 300.f}, {0.f, 0.f, 300.f}, {0.f, 0.f, 320.f});
  frames(1);
  engine->scene().destroy(player());
  frames(1);
  ASSERT_TRUE(PlayerController::Instance.absent());
  size_t before = errors();
  frames(120);
  EXPECT_EQ(errors(), before);
  EXPECT_EQ(sw.placement().position().x, -3.f);  // still held where it swims
  Swimmer& bare = swimmer({-3.f, 0.f, 310.f}, {0.f, 0.f, 310.f}, {0.f, 0.f, 320.f});
  bare.SwimmerCharacter = nullptr;
  frames(1);  // its start and its first frame each stop at the missing figure
  EXPECT_EQ(errors(), before + 2);
  frames(1);
  EXPECT_EQ(errors(), before + 3);
  std::string last;
  for (auto& l : engine->log().lines())
    if (l.level == LogLevel::Error) last = l.text;
  EXPECT_NE(last.find("Swimmer on 'TestSwimmer', onFrame: missing reference: SwimmerCharacter"), std::string::npos) << last;
  expectedErrors = errors();
}

TEST_F(SwimmerTest, TheFlightIsAStepPerFrameSoItIsFasterAtAHigherFrameRate) {
  struct Row {
    double dt;
    int frames;
    float moved;
  } rows[] = {{1.0 / 30, 30, 5.1f}, {1.0 / 60, 60, 10.2f}};
  float z = 300.f;
  for (auto& r : rows) {
    Swimmer& sw = swimmer({-3.f, 0.f, z}, {0.f, 0.f, z}, {0.f, 0.f, z + 100.f});
    sw.IsPlayerNear = true;
    playerAt({0.f, 0.f, z - 50.f});
    frames(r.frames, r.dt);
    EXPECT_NEAR(sw.SwimmerCharacter->placement().position().z - z, r.moved, 1e-3f) << r.dt;
    EXPECT_NEAR(angleDeg(sw.SwimmerCharacter->placement().rotation(), kQuatIdentity), 0.f, 1e-3f);  // faces its target
    // The swimmer of the last row is still in the scene, so the next one is set far enough away to
    // keep the two apart.
    z += 200.f;
  }
  // At the target it stays, and can still be caught there.
  Swimmer& sw = swimmer({-3.f, 0.f, z}, {0.f, 0.f, z}, {0.f, 0.f, z + 0.1f});
  sw.IsPlayerNear = true;
  playerAt({0.f, 0.f, z - 20.f});
  frames(5);
  EXPECT_EQ(sw.SwimmerCharacter->placement().position(), Vec3(0.f, 0.f, z + 0.1f));
  playerAt({0.f, 0.f, z - 2.f});
  frames(1);
  EXPECT_EQ(deadSwimmers().size(), 1u);
}

TEST_F(SwimmerTest, TheFigureBurstsAtOneSecondForTwentyPointsAndIsGoneAtTwo) {
  struct Row {
    float start, expect;
  } rows[] = {{10.f, 30.f}, {90.f, 100.f}};
  for (auto& r : rows) {
    pc().PlayerScore = r.start;
    engine->haptics().clearRequests();
    size_t eats = sounds("Eat");
    pc().DeadSwimerActivate(true);
    frames(1);
    SceneObject* fig = deadSwimmers().back();
    Ref<SceneObject> figure(fig);
    std::vector<RigidBody*> parts;
    fig->getAllInChildren(parts);
    ASSERT_EQ(parts.size(), 6u);
    seconds(0.95);
    EXPECT_EQ(pc().PlayerScore, r.start);
    for (auto* p : parts) EXPECT_TRUE(p->isKinematic);
    seconds(0.1);
    EXPECT_EQ(pc().PlayerScore, r.expect);
    EXPECT_EQ(sounds("Eat"), eats + 1);
    EXPECT_GE(engine->haptics().requests().size(), 2u);
    EXPECT_TRUE(at("Canvas/HUD/Praise").activeSelf());
    EXPECT_TRUE(fig->find("Blood")->activeSelf());
    for (auto* p : parts) {
      EXPECT_EQ(p->object().parent(), nullptr);
      EXPECT_FALSE(p->isKinematic);
    }
    seconds(1.0);
    EXPECT_TRUE(figure.absent());
    size_t left = 0;
    for (auto* root : engine->scene().roots()) left += root->name() == "Torso" && !root->destroyed();
    EXPECT_GE(left, 1u);  // the body parts stay until the scene is reloaded
  }
}

TEST_F(SwimmerTest, TheBurstFlingsEachPartWithSidewaysFactorsFromMinusThreeToTwo) {
  // One free part a figure, so nothing but the burst and gravity moves it in its first step:
  // v = ((f.x h, l, f.z 50) x ExplosionSpeed / mass + gravity) x step.
  std::set<int> hs, ls;
  Scene& s = engine->scene();
  // Sixty throws are enough for both ends of each random range to turn up. The figures stand ten
  // apart so that their parts do not meet.
  for (int n = 0; n < 60; ++n) {
    SceneObject& fig = s.create("Figure");
    fig.placement().setPosition({0.f, 50.f, 400.f + 10.f * float(n)});
    SceneObject& blood = s.create("Blood", &fig);
    blood.setActive(false);
    SceneObject& part = s.create("Part", &fig);
    auto& rb = s.addComponent<RigidBody>(part);
    rb.isKinematic = true;
    rb.useGravity = true;
    rb.mass = 4.f;
    auto& burst = s.addComponent<BodyExplosion>(fig);
    burst.BloodParticle = &blood;
    frames(1, Time::kFixedStep);
    burst.SwimmerExplote();
    // The facing is read between the burst and the step, since the formula needs the one the force
    // was built from.
    Vec3 f = part.placement().forward();
    frames(1, Time::kFixedStep);
    // The speed that one unit of force gives in one step; dividing a velocity by it gives the
    // factor back.
    const float k = burst.ExplosionSpeed * Time::kFixedStep / rb.mass;
    Vec3 v = rb.velocity();
    // Gravity has already pulled for one step, so its share is added back before dividing.
    float l = (v.y + 9.81f * Time::kFixedStep) / k;
    EXPECT_NEAR(l, std::round(l), 0.02f);
    ls.insert(int(std::lround(l)));
    EXPECT_NEAR(v.z, f.z * 50.f * k, 1e-3f);
    // With f.x near zero the division would blow up rounding errors, so those throws are left out
    // of the sideways check.
    if (std::fabs(f.x) > 0.2f) {
      float h = v.x / (f.x * k);
      EXPECT_NEAR(h, std::round(h), 0.02f);
      hs.insert(int(std::lround(h)));
    }
    EXPECT_EQ(part.parent(), nullptr);
    s.destroy(part);
  }
  // A set is ordered, so its first and last elements are the least and greatest factors seen.
  EXPECT_EQ(*hs.begin(), -3);
  EXPECT_EQ(*hs.rbegin(), 2);  // never 3
  EXPECT_EQ(*ls.begin(), 10);
  EXPECT_EQ(*ls.rbegin(), 14);
}

TEST_F(SwimmerTest, TheSharkVolumesFlipTheSharkFlagInAndOut) {
  SharkAttack& water = comp<SharkAttack>("Levels/Level26/Water");
  water.SharkAttackk();
  EXPECT_TRUE(pc().IsSharkAttack);
  water.SharkAttackk();
  EXPECT_FALSE(pc().IsSharkAttack);
  putPlayerAt(at("Levels/Level26/Water/SharkIn").placement().position());
  EXPECT_TRUE(pc().IsSharkAttack);
  EXPECT_TRUE(at("PlayerRoot/Player/Model/SharkForm").activeSelf());  // the shark the character becomes
  EXPECT_FALSE(at("PlayerRoot/Player/Model/Human").activeSelf());
  putPlayerAt(at("Levels/Level26/Water/SharkOut").placement().position());
  EXPECT_FALSE(pc().IsSharkAttack);
  EXPECT_FALSE(at("PlayerRoot/Player/Model/SharkForm").activeSelf());
  EXPECT_TRUE(at("PlayerRoot/Player/Model/Human").activeSelf());
  EXPECT_TRUE(at("PlayerRoot/Player/Model/Outfits").activeSelf());
}
