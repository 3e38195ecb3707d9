// Drawn-only motion and effects: spin and bob, limb swing, particle bursts on activation, a level's sky.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Scene.h"
#include "platform/view/Camera.h"
#include "platform/view/Animator.h"
#include "platform/view/DrawnEffects.h"

using namespace eng;

namespace {

Engine makeEngine() {
  registerEngineTypes();
  EngineConfig cfg;
  cfg.memoryStore = true;
  return Engine(cfg);
}

Vec3 apply(const Mat4& m, Vec3 p) { return Vec3(m * Vec4(p, 1.f)); }

}  // namespace

TEST(DrawnEffects, SpinTurnsAndBobsWithoutDriftAndSwingFollowsItsPhase) {
  Spin s;
  s.degreesPerSecond = 90.f;
  s.bobHeight = 0.2f;
  s.bobPerSecond = 1.f;
  EXPECT_NEAR(glm::distance(apply(s.pose(0.f), {1, 0, 0}), Vec3(1, 0, 0)), 0.f, 1e-5f);
  // A quarter turn in a second, and the bob back at its middle after a whole period.
  Vec3 p = apply(s.pose(1.f), {1, 0, 0});
  EXPECT_NEAR(p.x, 0.f, 1e-4f);
  EXPECT_NEAR(std::abs(p.z), 1.f, 1e-4f);
  EXPECT_NEAR(apply(s.pose(0.25f), {0, 0, 0}).y, 0.2f, 1e-4f);
  // Hours into a run the pose is as exact as at the start.
  EXPECT_NEAR(glm::distance(apply(s.pose(36000.f), {1, 0, 0}), Vec3(1, 0, 0)), 0.f, 1e-3f);
  LimbSwing a, b;
  b.phase = 0.5f;
  float t = 0.1f;
  Vec3 fa = apply(a.pose(t), {0, -1, 0}), fb = apply(b.pose(t), {0, -1, 0});
  EXPECT_GT(std::abs(fa.z), 0.1f);
  EXPECT_NEAR(fa.z, -fb.z, 1e-4f) << "opposite limbs swing opposite ways";
}

TEST(DrawnEffects, BurstsQueueOnEachActivationWithTheirOwnSeedsAndAreCapped) {
  Engine e = makeEngine();
  SceneObject& o = e.scene().create("Sparkle");
  o.placement().setPosition({1, 2, 3});
  auto& b = o.add<ParticleBurst>();
  b.color = {1, 0, 0, 1};
  b.offset = {0, 1, 0};
  e.runFrame(1.0 / 60);
  o.setActive(false);
  o.setActive(true);
  std::vector<BurstRequest> got;
  BurstQueue::of(e).take(got);
  ASSERT_EQ(got.size(), 2u) << "one as it came into play, one as it came back";
  EXPECT_EQ(got[1].position, Vec3(1, 3, 3));
  EXPECT_EQ(got[1].color, Color(1, 0, 0, 1));
  EXPECT_NE(got[0].seed, got[1].seed);
  got.clear();
  BurstQueue::of(e).take(got);
  EXPECT_TRUE(got.empty()) << "taking empties the queue";
  for (size_t i = 0; i < BurstQueue::kMax + 10; ++i) BurstQueue::of(e).push(BurstRequest{});
  BurstQueue::of(e).take(got);
  EXPECT_EQ(got.size(), BurstQueue::kMax) << "a run nobody draws does not grow the queue without end";
}

TEST(DrawnEffects, SkyColorsPaintTheMainCameraAndNeedNone) {
  Engine e = makeEngine();
  SceneObject& lonely = e.scene().create("Sky");
  lonely.add<SkyColors>();  // no camera: nothing happens
  e.runFrame(1.0 / 60);
  SceneObject& cam = e.scene().create("Camera");
  cam.setTag("MainCamera");
  auto& c = cam.add<Camera>();
  SceneObject& sky = e.scene().create("Sky2");
  auto& s = sky.add<SkyColors>();
  s.top = {0, 0, 1, 1};
  s.horizon = {1, 1, 1, 1};
  sky.setActive(false);
  sky.setActive(true);
  EXPECT_EQ(c.skyTop, Color(0, 0, 1, 1));
  EXPECT_EQ(c.background, Color(1, 1, 1, 1));
}

TEST(DrawnEffects, CameraShakeFadesOutAndIsStillOtherwise) {
  Engine e = makeEngine();
  auto& shake = e.scene().create("Camera").add<CameraShake>();
  shake.strength = 0.2f;
  shake.duration = 0.3f;
  EXPECT_EQ(shake.offset(0.f), Vec3(0.f)) << "never shaken";
  e.runFrame(1.0 / 60);
  const float t0 = float(e.time().gameTime);
  shake.Shake();
  float early = 0, late = 0;
  for (int i = 1; i <= 5; ++i) early = std::max(early, glm::length(shake.offset(t0 + 0.01f * i)));
  for (int i = 1; i <= 5; ++i) late = std::max(late, glm::length(shake.offset(t0 + 0.24f + 0.01f * i)));
  EXPECT_GT(early, 0.02f);
  EXPECT_LE(early, 0.2f * 1.5f);
  EXPECT_LT(late, early) << "eases out";
  EXPECT_EQ(shake.offset(t0 + 0.3f), Vec3(0.f)) << "still again after its duration";
  EXPECT_EQ(shake.offset(t0 - 0.1f), Vec3(0.f));
}

TEST(DrawnEffects, AKickIsOneKnockAndTheFlourishHopsAndSquashesOnlyWhileItLasts) {
  Engine e = makeEngine();
  SceneObject& cam = e.scene().create("Camera");
  auto& shake = cam.add<CameraShake>();
  e.runFrame(1.0 / 60);
  const float t0 = float(e.time().gameTime);
  shake.Kick();
  EXPECT_LT(shake.offset(t0 + 0.06f).y, -0.02f) << "the view dips";
  EXPECT_GT(shake.offset(t0 + 0.06f).z, 0.02f) << "and pulls back";
  EXPECT_EQ(shake.offset(t0 + shake.kickDuration), Vec3(0.f));

  SceneObject& model = e.scene().create("Model");
  auto& f = model.add<Flourish>();
  EXPECT_EQ(f.pose(t0), Mat4(1.f)) << "still until played";
  f.Hop();
  const Vec3 top = apply(f.pose(t0 + f.hopDuration / 2), {0, 0, 0});
  EXPECT_NEAR(top.y, f.hopHeight, 1e-3f);
  EXPECT_EQ(f.pose(t0 + f.hopDuration), Mat4(1.f)) << "landed";
  f.Squash();
  const Vec3 head = apply(f.pose(t0 + 0.001f), {0, 1, 0});  // the hop has barely left the ground
  EXPECT_LT(head.y, 0.85f) << "flattens first";
  EXPECT_GT(apply(f.pose(t0 + 0.001f), {1, 0, 0}).x, 1.05f) << "and widens against it";
  EXPECT_EQ(f.pose(t0 + std::max(f.squashDuration, f.hopDuration)), Mat4(1.f));
  EXPECT_EQ(model.placement().localPosition(), Vec3(0.f)) << "only the drawing moves";
}

// A look back over the shoulder: still until called, round to its angle and held, back to straight ahead,
// the other way on the next call; only the drawing turns.
TEST(DrawnEffects, AGlanceTurnsOneWayThenTheOtherAndEndsFacingAhead) {
  Engine e = makeEngine();
  SceneObject& head = e.scene().create("Head");
  auto& g = head.add<Glance>();
  g.degrees = 80.f;
  g.duration = 0.8f;
  e.runFrame(1.0 / 60);
  const float t0 = float(e.time().gameTime);
  auto facing = [&](float t) {
    const Vec3 f = Vec3(g.pose(t) * Vec4(0.f, 0.f, 1.f, 0.f));
    return glm::degrees(std::atan2(f.x, f.z));
  };
  EXPECT_EQ(g.pose(t0), Mat4(1.f)) << "still until called";
  g.Look();
  struct Row {
    float at, deg;
  } first[] = {{0.f, 0.f}, {0.1f, 40.f}, {0.2f, 80.f}, {0.4f, 80.f}, {0.6f, 80.f}, {0.7f, 40.f}, {0.8f, 0.f}};
  for (const Row& r : first) EXPECT_NEAR(facing(t0 + r.at), r.deg, 0.5f) << r.at;
  g.Look();  // the next look goes the other way
  EXPECT_NEAR(facing(t0 + 0.4f), -80.f, 0.5f);
  EXPECT_EQ(g.pose(t0 + 0.8f), Mat4(1.f));
  EXPECT_EQ(head.placement().rotation(), kQuatIdentity) << "only the drawing turns";
}

TEST(DrawnEffects, LabelsFadeWithDistanceAndPassedThingsFadeAsTheyNearTheCamera) {
  LabelFade labels;
  EXPECT_EQ(labels.alphaAt(5.f), 1.f);
  EXPECT_EQ(labels.alphaAt(labels.fullWithin), 1.f);
  const float mid = labels.alphaAt((labels.fullWithin + labels.goneBeyond) / 2);
  EXPECT_GT(mid, 0.f);
  EXPECT_LT(mid, 1.f);
  EXPECT_EQ(labels.alphaAt(labels.goneBeyond + 1.f), 0.f);
  PassFade pass;
  EXPECT_EQ(pass.alphaAt(20.f), 1.f) << "ahead: full";
  EXPECT_EQ(pass.alphaAt(pass.goneAt - 0.1f), 0.f) << "passed: gone";
  EXPECT_LT(pass.alphaAt(pass.fadeFrom - 0.5f), 1.f);
  EXPECT_EQ(pass.alphaAt(-3.f), 0.f) << "behind the camera";
  EXPECT_EQ(pass.labelAlphaAt(14.f), 1.f) << "labels leave with the rest unless told otherwise";
  pass.labelsFrom = 20.f;
  pass.labelsGoneAt = 16.f;
  struct Row {
    float depth, low, high;
  } rows[] = {{30.f, 1.f, 1.f}, {20.f, 1.f, 1.f}, {18.f, 0.2f, 0.8f}, {16.f, 0.f, 0.f}, {12.f, 0.f, 0.f}};
  for (const Row& r : rows) {
    EXPECT_GE(pass.labelAlphaAt(r.depth), r.low) << r.depth;
    EXPECT_LE(pass.labelAlphaAt(r.depth), r.high) << r.depth;
  }
  EXPECT_EQ(pass.alphaAt(12.f), 1.f) << "the sign itself still stands there";
}

// A sign sliding out past the screen's side fades before its letters reach the edge: none is ever cut by it.
TEST(DrawnEffects, ALabelFadesOutAsItsSignNearsTheScreensEdge) {
  LabelFade labels;  // from 0.9 of the way to the edge, gone at it
  const Mat4 flat(1.f);  // clip space is the plane itself: x and y of -1..1 span the screen
  struct Row {
    Vec3 at;
    float halfWidth, halfHeight, low, high;
  } rows[] = {{{0.f, 0.f, 0.f}, 0.3f, 0.1f, 1.f, 1.f},   {{0.5f, 0.f, 0.f}, 0.3f, 0.1f, 1.f, 1.f},
              {{0.65f, 0.f, 0.f}, 0.3f, 0.1f, 0.05f, 0.95f}, {{0.75f, 0.f, 0.f}, 0.3f, 0.1f, 0.f, 0.f},
              {{-0.9f, 0.f, 0.f}, 0.12f, 0.1f, 0.f, 0.f},  {{0.f, 0.92f, 0.f}, 0.3f, 0.1f, 0.f, 0.f},
              {{0.f, -0.5f, 0.f}, 0.3f, 0.1f, 1.f, 1.f}};
  for (const Row& r : rows) {
    const float a = labels.edgeAlphaAt(flat, glm::translate(Mat4(1.f), r.at), r.halfWidth, r.halfHeight);
    EXPECT_GE(a, r.low) << r.at.x << "," << r.at.y;
    EXPECT_LE(a, r.high) << r.at.x << "," << r.at.y;
  }
  Mat4 behind(1.f);
  behind[3][3] = -1.f;  // w below zero: behind the eye
  EXPECT_EQ(labels.edgeAlphaAt(behind, Mat4(1.f), 0.1f, 0.1f), 0.f);
  // Under the HUD's band: gone from where the band begins, whatever the sides do.
  labels.topFrom = 0.56f;
  labels.topAt = 0.64f;
  struct Top {
    float y, low, high;
  } tops[] = {{0.3f, 1.f, 1.f}, {0.55f, 0.05f, 0.95f}, {0.6f, 0.f, 0.f}, {-0.5f, 1.f, 1.f}};
  for (const Top& r : tops) {
    const float a = labels.edgeAlphaAt(flat, glm::translate(Mat4(1.f), {0.f, r.y, 0.f}), 0.3f, 0.05f);
    EXPECT_GE(a, r.low) << r.y;
    EXPECT_LE(a, r.high) << r.y;
  }
  // Through a real lens: a sign ahead in the middle reads, the same sign well to the side is gone.
  const Mat4 lens = glm::perspective(glm::radians(60.f), 0.46f, 0.1f, 100.f);
  EXPECT_EQ(labels.edgeAlphaAt(lens, glm::translate(Mat4(1.f), {0.f, 0.f, -12.f}), 0.6f, 0.25f), 1.f);
  EXPECT_EQ(labels.edgeAlphaAt(lens, glm::translate(Mat4(1.f), {3.f, 0.f, -12.f}), 0.6f, 0.25f), 0.f);
}

namespace {

struct Posed {
  Engine e = makeEngine();
  Animator* anim = nullptr;
  StatePose* pose = nullptr;
  Posed() {
    SceneObject& o = e.scene().create("Character");
    anim = &o.add<Animator>();
    anim->states = {"Idle", "Walk3", "Dance"};
    for (const char* t : {"Walk3", "Dance"}) anim->transitions.push_back({"*", t, t});
    pose = &e.scene().create("Arm", &o).add<StatePose>();
    // Entries are tried in order; a state takes the first whose name starts it.
    pose->poses = {{"Walk", {0, 0, 0}, {0, 0, 0}, {40, 0, 0}, 1.f, 0.f}, {"Dance", {0, 0, 90}, {0, 0.5f, 0}, {0, 0, 0}, 1.f, 0.f},
                   {"", {0, 0, 10}, {0, 0, 0}, {0, 0, 0}, 1.f, 0.f}};
  }
  void until(double t) {
    while (e.time().gameTime + 1e-9 < t) e.runFrame(1.0 / 60);
  }
  Vec3 hand(float time) const { return apply(pose->pose(*anim, time), {0, -1, 0}); }
};

}  // namespace

TEST(DrawnEffects, APartTakesThePoseOfItsStateAndEasesIntoANewOne) {
  Posed p;
  // Idle: the fallback entry, 10 degrees out.
  EXPECT_NEAR(p.hand(0.f).x, std::sin(glm::radians(10.f)), 1e-4f);
  p.anim->setTrigger("Walk3");
  p.until(1.0);
  // Walking: a swing about X, forward a quarter period in, back three quarters in.
  EXPECT_NEAR(p.hand(1.25f).z, -std::sin(glm::radians(40.f)), 1e-3f);
  EXPECT_NEAR(p.hand(1.75f).z, std::sin(glm::radians(40.f)), 1e-3f);
  p.anim->setTrigger("Dance");
  const float t0 = float(p.anim->enteredAt());
  // Just after the change it is still near the walk's pose; after the blend it is the dance's: arm out, lifted.
  Vec3 early = p.hand(t0 + 0.01f), settled = p.hand(t0 + StatePose::kBlendSeconds + 0.01f);
  EXPECT_LT(std::abs(early.x), 0.1f);
  EXPECT_NEAR(settled.x, 1.f, 1e-3f);
  EXPECT_NEAR(settled.y, 0.5f, 1e-3f);
}

TEST(DrawnEffects, AShownPartIsOnlyInItsStates) {
  StateShow s;
  s.states = {"Walk", "Happy"};
  EXPECT_TRUE(s.shows("Walk0"));
  EXPECT_TRUE(s.shows("Happy"));
  EXPECT_FALSE(s.shows("Sad"));
  EXPECT_FALSE(s.shows("Wal"));
  EXPECT_FALSE(s.shows(""));
}

TEST(DrawnEffects, ABurstRemembersWhenItWasAskedFor) {
  Engine e = makeEngine();
  SceneObject& o = e.scene().create("Confetti");
  o.add<ParticleBurst>();
  for (int i = 0; i < 30; ++i) e.runFrame(1.0 / 60);
  o.setActive(false);
  o.setActive(true);
  std::vector<BurstRequest> got;
  BurstQueue::of(e).take(got);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_DOUBLE_EQ(got[0].time, 0.0);
  EXPECT_NEAR(got[1].time, 0.5, 1e-6);
}
