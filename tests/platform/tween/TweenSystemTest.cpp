#include <functional>

#include "TweenTestKit.h"
#include "platform/core/ContentFault.h"

using namespace tweentest;

namespace {

struct TweenSystemTest : TweenFixture {};

// Every kind, default ease: halfway through the time is three quarters of the way (out-quadratic).
TEST_F(TweenSystemTest, EachKindReachesItsEndThroughTheDefaultEase) {
  struct Case {
    const char* name;
    std::function<Tween(TweenSystem&, SceneObject&, Fader&)> start;
    std::function<Vec3(SceneObject&, Fader&)> read;
    Vec3 from, to;
  };
  float plain = 2.f;
  float bound = -2.f;
  const Case cases[] = {
      {"move (world, under a moved parent)", [](TweenSystem& t, SceneObject& o, Fader&) { return t.move(o, {20, 0, 0}, 1.f); },
       [](SceneObject& o, Fader&) { return o.placement().position(); }, {10, 0, 0}, {20, 0, 0}},
      {"moveLocal", [](TweenSystem& t, SceneObject& o, Fader&) { return t.moveLocal(o, {0, 4, 0}, 1.f); },
       [](SceneObject& o, Fader&) { return o.placement().localPosition(); }, {0, 0, 0}, {0, 4, 0}},
      {"scale", [](TweenSystem& t, SceneObject& o, Fader&) { return t.scale(o, 3.f, 1.f); },
       [](SceneObject& o, Fader&) { return o.placement().localScale(); }, {1, 1, 1}, {3, 3, 3}},
      {"rotate (local Euler)", [](TweenSystem& t, SceneObject& o, Fader&) { return t.rotate(o, {0, 90, 0}, 1.f); },
       [](SceneObject& o, Fader&) { return o.placement().localEulerDeg(); }, {0, 0, 0}, {0, 90, 0}},
      {"rotateWorld", [](TweenSystem& t, SceneObject& o, Fader&) { return t.rotateWorld(o, {0, 80, 0}, 1.f); },
       [](SceneObject& o, Fader&) { return o.placement().eulerDeg(); }, {0, 40, 0}, {0, 80, 0}},
      {"fade (first alpha component)", [](TweenSystem& t, SceneObject& o, Fader&) { return t.fade(o, 0.f, 1.f); },
       [](SceneObject&, Fader& f) { return Vec3(f.alpha); }, {1, 1, 1}, {0, 0, 0}},
      {"value", [&](TweenSystem& t, SceneObject&, Fader&) { return t.value([&] { return plain; }, [&](float v) { plain = v; }, 6.f, 1.f); },
       [&](SceneObject&, Fader&) { return Vec3(plain); }, {2, 2, 2}, {6, 6, 6}},
      {"value (bound float)", [&](TweenSystem& t, SceneObject&, Fader&) { return t.value(bound, 2.f, 1.f); },
       [&](SceneObject&, Fader&) { return Vec3(bound); }, {-2, -2, -2}, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& parent = make("Parent", {10, 0, 0});
    parent.placement().setEulerDeg({0, 40, 0});
    SceneObject& o = scene.create("O", &parent);  // at the parent's origin: world yaw 40
    o.add<Fader>();
    Fader& fader = *o.get<Fader>();
    Tween t = c.start(tw, o, fader);
    expectNear(c.read(o, fader), c.from, 1e-3f);  // nothing happens before the first update
    step(0.5f);
    expectNear(c.read(o, fader), c.from + (c.to - c.from) * 0.75f, 1e-3f);
    step(0.5f);
    expectNear(c.read(o, fader), c.to, 1e-3f);
    EXPECT_FALSE(t.alive());  // auto-killed at completion
    scene.destroy(parent);
    scene.flushDestroyed();
  }
  EXPECT_EQ(tw.liveCount(), 0u);
}

TEST_F(TweenSystemTest, CounterSetsTheNearestWholeNumberHalvesAwayFromZero) {
  struct Case {
    int32_t from, to;
    bool relative;
    std::vector<int32_t> expect;  // set at each update of 0.125 s over 1 s, linear
  };
  const Case cases[] = {
      {0, 3, false, {0, 1, 1, 2, 2, 2, 3, 3}},      // 0.375, 0.75, 1.125, 1.5, 1.875, 2.25, 2.625, 3
      {0, -3, false, {0, -1, -1, -2, -2, -2, -3, -3}},
      {10, 3, true, {10, 11, 11, 12, 12, 12, 13, 13}},  // relative: 10 → 13
  };
  for (const Case& c : cases) {
    std::vector<int32_t> seen;
    int32_t held = 99;  // the getter is not read when a from-value is given
    tw.counter([&] { return held; }, [&](int32_t v) { seen.push_back(v); }, c.to, 1.f).from(c.from).relative(c.relative).ease(Ease::Linear);
    step(0.125f, 8);
    EXPECT_EQ(seen, c.expect);
  }
  // Without from-value it starts at what the getter reads when it starts.
  int32_t score = 7;
  tw.counter([&] { return score; }, [&](int32_t v) { score = v; }, 0, 1.f).ease(Ease::Linear).delay(0.5f);
  score = 4;
  step(0.5f);
  step(0.5f);
  EXPECT_EQ(score, 2);
}

// Like tweens made together run as one stretch of the frame loop; mixed kinds, eases and owners in between
// each keep their own curve and kind.
TEST_F(TweenSystemTest, MixedRunsKeepEachTweensKindAndEase) {
  SceneObject& ownerObj = make("Owner");
  Fader& owner = ownerObj.add<Fader>();
  enum class Kind { Move, LocalMove, Scale, Bound };
  const Ease eases[] = {Ease::OutQuad, Ease::OutQuad, Ease::Linear, Ease::InSine, Ease::OutQuad, Ease::InOutQuad, Ease::Linear};
  const Kind kinds[] = {Kind::Move, Kind::Move, Kind::LocalMove, Kind::Scale, Kind::Bound, Kind::Bound, Kind::Move};
  std::vector<SceneObject*> objects;
  std::vector<float> floats(70, 0.f);
  for (int i = 0; i < 70; ++i) {
    const Kind kind = kinds[i % 7];
    const Ease ease = eases[(i / 7 + i) % 7];
    SceneObject& o = make("O");
    objects.push_back(&o);
    Tween t = kind == Kind::Move        ? tw.move(o, {4, 0, 0}, 1.f)
              : kind == Kind::LocalMove ? tw.moveLocal(o, {4, 0, 0}, 1.f)
              : kind == Kind::Scale     ? tw.scale(o, {5, 1, 1}, 1.f)
                                        : tw.value(floats[i], 4.f, 1.f);
    t.ease(ease);
    if (i % 5 == 0) t.owner(owner);
  }
  step(0.25f, 2);  // the first update captures the starts; the second runs as the frame loop usually does
  for (int i = 0; i < 70; ++i) {
    SCOPED_TRACE(i);
    const Kind kind = kinds[i % 7];
    const float want = 4.f * applyEase(eases[(i / 7 + i) % 7], 0.5f);
    const float got = kind == Kind::Bound ? floats[i] : kind == Kind::Scale ? objects[i]->placement().localScale().x - 1.f : objects[i]->placement().position().x;
    EXPECT_NEAR(got, want, 1e-5f);
  }
}

TEST_F(TweenSystemTest, LoopsRestartAndYoyo) {
  struct Case {
    int32_t loops;
    LoopType type;
    int steps;  // of 0.25 s, each cycle 1 s from x 0 to 10, linear
    float x;
    bool alive;
  };
  const Case cases[] = {
      {2, LoopType::Restart, 5, 2.5f, true},   {2, LoopType::Restart, 8, 10.f, false}, {2, LoopType::Yoyo, 5, 7.5f, true},
      {2, LoopType::Yoyo, 8, 0.f, false},      {3, LoopType::Yoyo, 12, 10.f, false},  {-1, LoopType::Yoyo, 22, 5.f, true},
      {-1, LoopType::Restart, 401, 2.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.loops << " loops, type " << int(c.type) << ", " << c.steps << " steps");
    SceneObject& o = make("O");
    int completions = 0;
    Tween t = tw.move(o, {10, 0, 0}, 1.f).ease(Ease::Linear).loops(c.loops, c.type).onComplete([&] { ++completions; });
    step(0.25f, c.steps);
    EXPECT_NEAR(o.placement().position().x, c.x, 1e-3f);
    EXPECT_EQ(t.alive(), c.alive);
    EXPECT_EQ(completions, c.alive ? 0 : 1);
    t.kill();
    scene.destroy(o);
    scene.flushDestroyed();
  }
}

TEST_F(TweenSystemTest, DelayRelativeAndFromValue) {
  SceneObject& a = make("A");
  SceneObject& b = make("B", {1, 0, 0});
  SceneObject& c = make("C", {5, 5, 5});
  tw.move(a, {0, 10, 0}, 1.f).ease(Ease::Linear).delay(0.5f);
  tw.move(b, {0, 2, 0}, 1.f).ease(Ease::Linear).relative();
  tw.move(c, {10, 0, 0}, 1.f).ease(Ease::Linear).from({0, 0, 0});
  step(0.25f);
  expectNear(c.placement().position(), {2.5f, 0, 0});
  a.placement().setPosition({3, 0, 0});  // still waiting: the start is read when the delay ends
  step(0.25f);
  expectNear(a.placement().position(), {3, 0, 0});
  step(0.5f);
  expectNear(a.placement().position(), {1.5f, 5, 0});
  expectNear(b.placement().position(), {1, 2, 0});  // end = start + value
}

// Bound floats take the frame loop's own path while plain; every option still holds.
TEST_F(TweenSystemTest, BoundFloatsKeepDelayFromRelativeLoopsAndOwner) {
  float delayed = 1.f, from = 7.f, relative = 3.f, yoyo = 0.f, owned = 0.f;
  SceneObject& ownerObj = make("Owner");
  Fader& owner = ownerObj.add<Fader>();
  int completions = 0;
  tw.value(delayed, 5.f, 1.f).ease(Ease::Linear).delay(0.5f);
  tw.value(from, 10.f, 1.f).ease(Ease::Linear).from(0.0);
  tw.value(relative, 2.f, 1.f).ease(Ease::Linear).relative();
  Tween y = tw.value(yoyo, 10.f, 1.f).ease(Ease::Linear).loops(2, LoopType::Yoyo).onComplete([&] { ++completions; });
  Tween o = tw.value(owned, 1.f, 1.f).owner(owner);
  step(0.25f);
  EXPECT_FLOAT_EQ(delayed, 1.f);
  EXPECT_FLOAT_EQ(from, 2.5f);
  delayed = 3.f;  // still waiting: the start is read when the delay ends
  step(0.5f);
  EXPECT_FLOAT_EQ(delayed, 3.5f);
  EXPECT_FLOAT_EQ(relative, 4.5f);
  scene.destroy(ownerObj);
  scene.flushDestroyed();
  const float left = owned;
  step(0.5f);
  EXPECT_FLOAT_EQ(owned, left);  // ended with its owner
  EXPECT_FALSE(o.alive());
  EXPECT_FLOAT_EQ(yoyo, 7.5f);  // on its way back
  step(0.75f);
  EXPECT_FLOAT_EQ(yoyo, 0.f);
  EXPECT_FLOAT_EQ(from, 10.f);
  EXPECT_FLOAT_EQ(relative, 5.f);
  EXPECT_FALSE(y.alive());
  EXPECT_EQ(completions, 1);
}

// Setters run in the frame loop's own path for runs of like tweens. A setter is game code: it may fail, make
// tweens (the storage grows under it), end its own tween or a later one, and the run goes on around it.
TEST_F(TweenSystemTest, SettersInARunMayFailMakeAndEndTweens) {
  SceneObject& o = make("O");
  Fader& owner = o.add<Fader>();
  std::vector<float> fill(300, 0.f);
  float plain = 0.f, faulty = 0.f, selfEnding = 0.f, later = 0.f, made = 0.f;
  Ref<SceneObject> none;
  Tween self, victim;
  auto get = [] { return 0.f; };
  tw.value(get, [&](float v) { plain = v; }, 1.f, 1.f).ease(Ease::Linear);
  tw.value(get, [&](float v) { faulty = v; none->setActive(false); }, 1.f, 1.f).ease(Ease::Linear).owner(owner);
  self = tw.value(get, [&](float v) { selfEnding = v; if (v >= 0.5f) self.kill(); }, 1.f, 1.f).ease(Ease::Linear);
  tw.value(get, [&](float) {
        if (fill[0] != 0.f) return;
        fill[0] = 1.f;
        for (float& f : fill) tw.value(f, 2.f, 1.f);  // made by a setter: they start in the next pass
        tw.value(made, 1.f, 1.f).ease(Ease::Linear);
        victim.kill();
      },
      1.f, 1.f);
  victim = tw.value(get, [&](float v) { later = v; }, 1.f, 1.f);
  step(0.25f);
  EXPECT_FLOAT_EQ(plain, 0.25f);
  EXPECT_FLOAT_EQ(faulty, 0.25f);
  EXPECT_FLOAT_EQ(later, 0.f);  // ended by an earlier setter in the same run, before its turn
  EXPECT_FLOAT_EQ(made, 0.f);
  EXPECT_TRUE(engine.log().contains("TweenTestFader on 'O', tween setter: missing reference", LogLevel::Error));
  step(0.25f);
  EXPECT_FLOAT_EQ(selfEnding, 0.5f);
  EXPECT_FALSE(self.alive());
  EXPECT_FLOAT_EQ(made, 0.25f);
  step(0.25f);
  EXPECT_FLOAT_EQ(selfEnding, 0.5f);
  EXPECT_FLOAT_EQ(plain, 0.75f);
  EXPECT_FLOAT_EQ(faulty, 0.75f);  // a failing setter fails alone; its tween plays on
  EXPECT_EQ(engine.log().count(LogLevel::Error), 3u);
  step(0.25f);
  EXPECT_FLOAT_EQ(plain, 1.f);
  EXPECT_FLOAT_EQ(made, 0.75f);
  EXPECT_FLOAT_EQ(fill[299], 2.f * 0.75f * (2.f - 0.75f));
  EXPECT_EQ(tw.liveCount(), fill.size() + 1);
}

TEST_F(TweenSystemTest, ZeroOrNegativeDurationCompletesOnTheFirstUpdate) {
  for (float duration : {0.f, -1.f}) {
    SceneObject& o = make("O");
    std::vector<std::string> log;
    Tween t = tw.move(o, {4, 0, 0}, duration)
                  .onUpdate([&] { log.push_back("update x=" + std::to_string(int(o.placement().position().x))); })
                  .onComplete([&] { log.push_back("complete"); });
    step(0.f);  // even a frame of no time
    EXPECT_EQ(log, (std::vector<std::string>{"update x=4", "complete"}));
    EXPECT_FALSE(t.alive());
  }
}

TEST_F(TweenSystemTest, UpdateRunsEveryFrameAfterTheValueAndCompletionOnceAfterTheLast) {
  SceneObject& o = make("O");
  std::vector<float> seen;
  int completions = 0;
  tw.move(o, {8, 0, 0}, 1.f)
      .ease(Ease::Linear)
      .onUpdate([&] { seen.push_back(o.placement().position().x); })
      .onComplete([&] {
        ++completions;
        EXPECT_EQ(seen.size(), 4u);
      });
  step(0.25f, 6);
  EXPECT_EQ(seen, (std::vector<float>{2, 4, 6, 8}));
  EXPECT_EQ(completions, 1);
}

// A tween made inside a frame starts at that frame's tween phase; its duration is counted from then.
TEST_F(TweenSystemTest, TweenMadeDuringAFrameRunsItsFullDurationInFrames) {
  struct Starter : Component {
    static void describe(TypeBuilder<Starter>&) {}
    Tween made;
    bool done = false;
    void onFrame(float) override {
      if (done) return;
      done = true;
      made = engine().tweens().move(object(), {1, 0, 0}, 1.f).ease(Ease::Linear).owner(*this);
    }
  };
  TypeRegistry::global().add<Starter>("TweenTestStarter");
  SceneObject& o = make("O");
  Starter& s = o.add<Starter>();
  engine.runFrame(0.02);
  ASSERT_TRUE(s.made.alive());
  EXPECT_EQ(o.placement().position().x, 0.f);
  for (int i = 0; i < 49; ++i) engine.runFrame(0.02);
  EXPECT_TRUE(s.made.alive());
  EXPECT_NEAR(o.placement().position().x, 0.98f, 1e-4f);
  engine.runFrame(0.02);
  EXPECT_FALSE(s.made.alive());
  EXPECT_EQ(o.placement().position().x, 1.f);

  // Made between frames (as at scene load): the next frame advances it.
  SceneObject& p = make("P");
  tw.move(p, {1, 0, 0}, 1.f).ease(Ease::Linear);
  engine.runFrame(0.02);
  EXPECT_NEAR(p.placement().position().x, 0.02f, 1e-5f);
}

// A tween started by a completion starts at the moment that completion fell inside the frame, so a chain
// keeps its length: stages of 0.37 s, 1 s (a sequence after a 0.01 s interval) and 0.03 s, restarted by id
// from the last completion, end at 1.41 s and restart then, at 60 frames a second.
TEST_F(TweenSystemTest, ATweenStartedByACompletionStartsAtThatMoment) {
  SceneObject& o = make("O");
  SceneObject& bar = make("Bar");
  tw.move(bar, {0, 1, 0}, 0.5f).ease(Ease::Linear).id("bar").autoKill(false).pause();
  double ended = -1;
  double t = 0;
  tw.move(o, {1, 0, 0}, 0.37f).ease(Ease::Linear).onComplete([&] {
    tw.sequence()
        .appendInterval(0.01f)
        .append(tw.move(o, {2, 0, 0}, 1.f).ease(Ease::Linear).onComplete([&] {
          tw.scale(o, 2.f, 0.03f).onComplete([&] {
            ended = t;
            tw.restart("bar");
          });
        }));
  });
  const float dt = 1.f / 60;
  while (ended < 0 && t < 3) {
    t += dt;
    step(dt);
  }
  EXPECT_NEAR(ended, 85.0 / 60, 1e-6);  // the first frame at or after 1.41 s
  step(dt);
  // Restarted at 1.41 s: one frame later 1.4333 - 1.41 s of its 0.5 s have passed.
  EXPECT_NEAR(bar.placement().position().y, (86.0 / 60 - 1.41) / 0.5, 1e-4);
}

TEST_F(TweenSystemTest, TimeScaleZeroFreezesTweensAndTheirDelays) {
  SceneObject& o = make("O");
  SceneObject& d = make("D");
  tw.move(o, {1, 0, 0}, 1.f).ease(Ease::Linear);
  tw.move(d, {1, 0, 0}, 0.1f).delay(0.3f);
  engine.runFrame(0.25);
  engine.time().timeScale = 0.f;
  for (int i = 0; i < 20; ++i) engine.runFrame(0.25);
  EXPECT_NEAR(o.placement().position().x, 0.25f, 1e-5f);
  EXPECT_EQ(d.placement().position().x, 0.f);
  engine.time().timeScale = 1.f;
  engine.runFrame(0.25);
  EXPECT_NEAR(o.placement().position().x, 0.5f, 1e-5f);
  EXPECT_EQ(d.placement().position().x, 1.f);
}

TEST_F(TweenSystemTest, RunsOnInactiveObjectsAndDiesSilentlyWithTargetOrOwner) {
  SceneObject& hidden = make("Hidden");
  hidden.setActive(false);
  SceneObject& doomed = make("Doomed");
  SceneObject& ownerObj = make("Owner");
  Fader& owner = ownerObj.add<Fader>();
  SceneObject& held = make("Held");
  int callbacks = 0;
  auto count = [&] { ++callbacks; };
  Tween a = tw.move(hidden, {1, 0, 0}, 1.f).ease(Ease::Linear);
  Tween b = tw.move(doomed, {1, 0, 0}, 1.f).onUpdate(count).onComplete(count);
  Tween c = tw.scale(held, 2.f, 1.f).owner(owner).onUpdate(count).onComplete(count);
  Tween p = tw.move(held, {1, 0, 0}, 1.f).pause();
  step(0.5f);
  EXPECT_NEAR(hidden.placement().position().x, 0.5f, 1e-5f);
  callbacks = 0;
  scene.destroy(doomed);  // marked: its tween stops at once
  scene.destroy(ownerObj);
  scene.destroy(held);    // the paused one goes too
  step(0.25f);
  scene.flushDestroyed();
  step(1.f);
  EXPECT_EQ(callbacks, 0);
  EXPECT_FALSE(b.alive());
  EXPECT_FALSE(c.alive());
  EXPECT_FALSE(p.alive());
  EXPECT_FALSE(a.alive());  // completed
  EXPECT_EQ(tw.liveCount(), 0u);
  EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
}

// The frame loop may keep the objects it resolved while no handle anywhere has been revoked; an object freed
// (its memory perhaps taken by the next one made) or a handle revoked in place makes it resolve again.
TEST_F(TweenSystemTest, TweensDropTargetsFreedOrRevokedBetweenFrames) {
  SceneObject& a = make("A");
  SceneObject* b = &make("B");
  SceneObject& c = make("C");
  Tween ta = tw.move(a, {4, 0, 0}, 1.f).ease(Ease::Linear);
  Tween tb = tw.move(*b, {4, 0, 0}, 1.f).ease(Ease::Linear);
  Tween tc = tw.moveLocal(c, {4, 0, 0}, 1.f).ease(Ease::Linear);
  step(0.25f, 2);
  scene.destroy(*b);
  scene.flushDestroyed();
  SceneObject& next = make("Next");  // likely where B was
  step(0.25f);
  EXPECT_FALSE(tb.alive());
  EXPECT_EQ(next.placement().position(), kVecZero);
  EXPECT_FLOAT_EQ(a.placement().position().x, 3.f);
  c.revokeHandles();  // still in memory, as a pooled object handed back
  step(0.125f);
  EXPECT_FALSE(tc.alive());
  EXPECT_FLOAT_EQ(c.placement().localPosition().x, 3.f);
  EXPECT_FLOAT_EQ(a.placement().position().x, 3.5f);
  EXPECT_TRUE(ta.alive());
}

// Moves write the placement's slot alone while nothing has read the world pose since and (a world move) the
// target is a root; otherwise through the placement. Read or not, every world pose below a moved object stays
// what its chain gives, reparenting mid-move switches between the two, and a target marked for destruction is
// not written again. Both with targets trusted (no handle revoked) and resolved (one revoked every frame).
TEST_F(TweenSystemTest, MovesKeepWorldPosesBelowThemFreshThroughParentsAndReparenting) {
  for (const bool revokeEachFrame : {false, true}) {
    SCOPED_TRACE(revokeEachFrame ? "resolved" : "trusted");
    tw.clear();
    SceneObject& p = make("P", {1, 0, 0});
    p.placement().setLocalEulerDeg({0, 90, 0});
    p.placement().setLocalScale({2, 2, 2});
    SceneObject& c = make("C", {0, 1, 0}, &p);
    SceneObject& g = make("G", {1, 1, 1}, &c);
    SceneObject& r = make("R");
    SceneObject& q = make("Q", {0, 0, 3});  // a root put under P halfway
    SceneObject& k = make("K", {5, 0, 0}, &p);  // a child moved to the root halfway
    SceneObject& d = make("D");
    const Vec3 qStart = q.placement().position(), kStart = k.placement().position(), cStart = c.placement().position();
    tw.moveLocal(p, {4, 0, 0}, 1.f).ease(Ease::Linear);
    tw.move(c, {1, 1, 1}, 1.f).ease(Ease::Linear);
    tw.move(r, {0, 4, 0}, 1.f).ease(Ease::Linear);
    tw.move(q, {2, 2, 2}, 1.f).ease(Ease::Linear);
    tw.move(k, {3, 3, 3}, 1.f).ease(Ease::Linear);
    Tween td = tw.move(d, {9, 9, 9}, 1.f).ease(Ease::Linear);
    step(0.f);  // starts captured
    for (int frame = 1; frame <= 7; ++frame) {
      SCOPED_TRACE(frame);
      if (revokeEachFrame) make("Spare").revokeHandles();
      if (frame == 3) {
        q.setParent(&p);
        k.setParent(nullptr);
        scene.destroy(d);
      }
      const Vec3 dAt = d.placement().localPosition();
      step(0.125f);
      const float t = 0.125f * float(frame);
      expectNear(p.placement().localPosition(), Vec3(1, 0, 0) + (Vec3(4, 0, 0) - Vec3(1, 0, 0)) * t);
      expectNear(r.placement().position(), Vec3(0, 4, 0) * t);
      if (frame % 2) {  // read on odd frames only, so the next write finds the world pose kept or not
        expectNear(c.placement().position(), cStart + (Vec3(1, 1, 1) - cStart) * t);
        expectNear(q.placement().position(), qStart + (Vec3(2, 2, 2) - qStart) * t);
        expectNear(k.placement().position(), kStart + (Vec3(3, 3, 3) - kStart) * t);
        for (SceneObject* o : {&p, &c, &g, &q, &k}) expectNear(o->placement().position(), Vec3(o->placement().worldMatrix()[3]));
      }
      if (frame >= 3) {
        EXPECT_EQ(d.placement().localPosition(), dAt);
        EXPECT_FALSE(td.alive());
      }
    }
    scene.flushDestroyed();
    for (SceneObject* o : {&p, &c, &g, &r, &q, &k}) scene.destroy(*o);
    scene.flushDestroyed();
    step(0.125f);
    EXPECT_EQ(tw.liveCount(), 0u);
  }
}

TEST_F(TweenSystemTest, ControlByIdentifierTargetAndHandle) {
  SceneObject& a1 = make("A1");
  SceneObject& a2 = make("A2");
  SceneObject& b = make("B");
  int completions = 0;
  tw.move(a1, {1, 0, 0}, 1.f).ease(Ease::Linear).id("A").onComplete([&] { ++completions; });
  tw.move(a2, {1, 0, 0}, 1.f).ease(Ease::Linear).id("A").onComplete([&] { ++completions; });
  Tween tb = tw.move(b, {1, 0, 0}, 1.f).ease(Ease::Linear).id("B").onComplete([&] { ++completions; });
  Tween other = tw.scale(b, 2.f, 1.f).ease(Ease::Linear);

  EXPECT_EQ(tw.pause("A"), 2);
  step(0.25f);
  EXPECT_EQ(a1.placement().position().x, 0.f);
  EXPECT_EQ(tw.play("A"), 2);
  step(0.25f);
  EXPECT_NEAR(a1.placement().position().x, 0.25f, 1e-5f);
  EXPECT_EQ(tw.complete("A"), 2);  // at the end at once, completions run, then gone
  EXPECT_EQ(a2.placement().position().x, 1.f);
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(tw.count("A"), 0u);

  EXPECT_EQ(tw.kill(b), 2);  // every tween moving it, without completion
  EXPECT_FALSE(tb.alive());
  EXPECT_FALSE(other.alive());
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(tw.restart("NoSuchId"), 0);

  // A dead handle stays inert after its slot is reused.
  Tween fresh = tw.move(b, {5, 0, 0}, 1.f);
  tb.restart().pause().delay(3.f);
  tb.kill();
  EXPECT_TRUE(fresh.alive());
  EXPECT_TRUE(fresh.playing());
  EXPECT_EQ(Tween().ease(Ease::Linear).alive(), false);

  // A scene reload clears every tween without callbacks.
  tw.move(a1, {2, 0, 0}, 1.f).onComplete([&] { ++completions; });
  tw.clear();
  step(2.f);
  EXPECT_FALSE(fresh.alive());
  EXPECT_EQ(tw.liveCount(), 0u);
  EXPECT_EQ(completions, 2);
}

// Restart rewinds to the start captured at the first play and plays the delay again; nothing is re-read,
// unless the tween was built with recapture().
TEST_F(TweenSystemTest, RestartRewindsToTheCapturedStartWithItsDelay) {
  SceneObject& o = make("O", {1, 0, 0});
  SceneObject& r = make("R", {1, 0, 0});
  int completions = 0;
  Tween t = tw.move(o, {0, 0, 2}, 1.f).relative().ease(Ease::Linear).delay(0.5f).autoKill(false).onComplete([&] { ++completions; });
  Tween rc = tw.move(r, {0, 0, 2}, 1.f).relative().ease(Ease::Linear).autoKill(false).recapture();
  step(0.5f, 3);
  expectNear(o.placement().position(), {1, 0, 2});
  EXPECT_TRUE(t.completed());
  EXPECT_EQ(completions, 1);

  o.placement().setPosition({9, 9, 9});
  t.restart();
  expectNear(o.placement().position(), {1, 0, 0});  // at once
  step(0.25f);
  expectNear(o.placement().position(), {1, 0, 0});  // its delay again
  step(0.75f);
  expectNear(o.placement().position(), {1, 0, 1});
  step(0.5f);
  expectNear(o.placement().position(), {1, 0, 2});  // the same end, not 2 further
  EXPECT_EQ(completions, 2);

  r.placement().setPosition({5, 0, 0});
  EXPECT_EQ(rc.restart().alive(), true);
  expectNear(r.placement().position(), {5, 0, 0});  // no rewind: it reads the start anew
  step(1.f);
  expectNear(r.placement().position(), {5, 0, 2});
}

TEST_F(TweenSystemTest, CallbacksMayMakePauseRestartAndKillTweensAndDestroyObjects) {
  SceneObject& o = make("O");
  SceneObject& victim = make("Victim");
  // Completion chains a new tween; it starts on the next update.
  Tween chained;
  tw.move(o, {1, 0, 0}, 0.5f).onComplete([&] { chained = tw.move(o, {1, 5, 0}, 0.5f).ease(Ease::Linear); });
  // An update that kills its own tween: no completion.
  int killedCompletions = 0;
  Tween self;
  self = tw.value([] { return 0.f; }, [](float) {}, 1.f, 0.5f).onUpdate([&] { self.kill(); }).onComplete([&] { ++killedCompletions; });
  // An update that pauses every tween of its identifier, itself included: it does not complete while paused.
  int stallCompletions = 0;
  int32_t counted = 0;
  bool stalled = false;
  tw.move(victim, {0, 0, 9}, 10.f).id("block");
  Tween stall = tw.counter([] { return 0; }, [&](int32_t v) { counted = v; }, 4, 0.5f)
                    .id("block")
                    .ease(Ease::Linear)
                    .onUpdate([&] {
                      if (counted >= 4 && !stalled) {
                        stalled = true;
                        tw.pause("block");
                      }
                    })
                    .onComplete([&] { ++stallCompletions; });
  // A completion that destroys an object another tween moves, and one that restarts itself.
  SceneObject& gone = make("Gone");
  tw.move(gone, {0, 1, 0}, 5.f);
  tw.move(o, {0, 0, 0}, 0.25f).onComplete([&] { scene.destroy(gone); });
  int laps = 0;
  Tween again;
  again = tw.value([] { return 0.f; }, [](float) {}, 1.f, 0.25f).onComplete([&] {
    if (++laps < 3) again.restart();
  });

  step(0.25f, 2);
  EXPECT_TRUE(chained.alive());
  EXPECT_EQ(o.placement().position().y, 0.f);
  step(0.25f);
  EXPECT_NEAR(o.placement().position().y, 2.5f, 1e-4f);
  EXPECT_FALSE(self.alive());
  EXPECT_EQ(killedCompletions, 0);
  EXPECT_TRUE(stall.alive());
  EXPECT_FALSE(stall.playing());
  EXPECT_EQ(stallCompletions, 0);
  const float victimZ = victim.placement().position().z;
  step(0.25f, 4);
  EXPECT_EQ(victim.placement().position().z, victimZ);
  EXPECT_EQ(laps, 3);
  EXPECT_FALSE(again.alive());
  scene.flushDestroyed();
  EXPECT_EQ(tw.play("block"), 2);
  step(0.25f);
  EXPECT_EQ(stallCompletions, 1);  // played again, it finishes
  EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
}

TEST_F(TweenSystemTest, AFaultInACallbackEndsThatCallbackOnly) {
  SceneObject& o = make("O");
  Fader& owner = o.add<Fader>();
  std::vector<std::string> log;
  Ref<SceneObject> none;
  tw.move(o, {1, 0, 0}, 0.5f)
      .owner(owner)
      .onUpdate([&] {
        log.push_back("update");
        none->setActive(false);  // a missing reference used as required
        log.push_back("unreached");
      })
      .onComplete([&] { log.push_back("complete"); });
  step(0.25f, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"update", "update", "complete"}));
  EXPECT_EQ(o.placement().position().x, 1.f);
  EXPECT_EQ(engine.log().count(LogLevel::Error), 2u);
  EXPECT_TRUE(engine.log().contains("TweenTestFader on 'O', tween update: missing reference", LogLevel::Error));

  // Without an owner the line names the object the tween moves.
  SceneObject& lone = make("Lone", kVecZero, &o);
  tw.scale(lone, 2.f, 0.25f).onComplete([&] { none->setActive(false); });
  step(0.25f);
  EXPECT_TRUE(engine.log().contains("on 'O/Lone', tween completion: missing reference", LogLevel::Error));
}

TEST_F(TweenSystemTest, PathMovesThroughItsPointsEvenlyByLength) {
  SceneObject& o = make("O", {0, 0, 0});
  const std::vector<Vec3> points{{3, 0, 0}, {3, 4, 0}};  // 3 then 4 units long
  Tween t = tw.path(o, points, 7.f).ease(Ease::Linear).autoKill(false);
  step(1.f);
  expectNear(o.placement().position(), {1, 0, 0});
  step(3.5f);
  expectNear(o.placement().position(), {3, 1.5f, 0});
  step(3.f);
  expectNear(o.placement().position(), {3, 4, 0});
  t.restart();
  expectNear(o.placement().position(), {0, 0, 0});
}

TEST_F(TweenSystemTest, AFadeNeedsAnAlphaComponent) {
  SceneObject& bare = make("Bare");
  EXPECT_FALSE(tw.fade(bare, 0.f, 1.f).alive());
  EXPECT_TRUE(engine.log().contains("fade: 'Bare' has no component with an alpha", LogLevel::Warning));
}

}  // namespace
