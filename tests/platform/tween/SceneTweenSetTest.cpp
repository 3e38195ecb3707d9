/*
 * Checks a component that holds tween records as scene data and plays them on its object or on
 * another target. The fixture's loader fills the records while the scene is staged, then
 * integrates the object and runs the starts, after which engine frames of a quarter second move
 * the values. The tests reach the resulting tweens by shared identifier, by named operation and by
 * record index, so a record's place in the list matters.
 */
#include "TweenTestKit.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/tween/SceneTweenSet.h"

using namespace tweentest;

namespace {

// The fixture is constructed anew for each test while the registry is global, so registering the
// tween types has to tolerate repetition.
struct SceneTweenSetTest : TweenFixture {
  SceneTweenSetTest() { registerTweenTypes(TypeRegistry::global()); }
  static TweenRecord record(std::string id, TweenKind kind, Vec3 to, float duration) {
    TweenRecord r;
    r.id = std::move(id);
    r.kind = kind;
    r.to = to;
    r.duration = duration;
    r.ease = Ease::Linear;
    return r;
  }
  // As the scene loader does: objects built staged, then brought in with their creation hooks.
  SceneTweenSet& load(SceneObject*& holder, std::vector<TweenRecord> records) {
    scene.beginStaging();
    holder = &scene.create("Swivel");
    auto& set = holder->add<SceneTweenSet>();
    // The records must be in place before integration and the starts, since the tweens are built
    // from them.
    set.tweens = std::move(records);
    scene.endStaging();
    scene.integrate(*holder);
    scene.runStarts();
    return set;
  }
  void frames(int n, double dt = 0.25) {
    for (int i = 0; i < n; ++i) engine.runFrame(dt);
  }
};

TEST_F(SceneTweenSetTest, PausedUnlessAutoPlayAndRestartedByIdentifierWithTheirDelay) {
  TweenRecord right = record("Right", TweenKind::Rotate, {0, 90, 0}, 1.f);
  right.relative = true;
  right.delay = 0.5f;
  right.autoPlay = false;
  TweenRecord bob = record("Bob", TweenKind::LocalMove, {0, 1, 0}, 1.f);
  bob.loops = -1;
  bob.loopType = LoopType::Yoyo;
  SceneObject* o = nullptr;
  SceneTweenSet& set = load(o, {right, bob});
  SceneObject& other = make("Other");
  // Left to end by itself, this tween is gone after its one second, which is why the second
  // restart below finds one tween and not two.
  tw.move(other, {1, 0, 0}, 1.f).id("Right");

  frames(2);
  EXPECT_NEAR(o->placement().localPosition().y, 0.5f, 1e-5f);
  EXPECT_NEAR(o->placement().localEulerDeg().y, 0.f, 1e-3f);
  EXPECT_FALSE(set.tween(0).playing());

  EXPECT_EQ(tw.restart("Right"), 2);  // the set's and the one made in code
  frames(2);
  EXPECT_NEAR(o->placement().localEulerDeg().y, 0.f, 1e-3f);  // its delay
  frames(4);
  EXPECT_NEAR(o->placement().localEulerDeg().y, 90.f, 1e-3f);
  EXPECT_TRUE(set.tween(0).completed());  // kept for restarts

  EXPECT_EQ(tw.restart("Right"), 1);
  EXPECT_NEAR(o->placement().localEulerDeg().y, 0.f, 1e-3f);  // rewound at once
  // One second less the half-second delay leaves half of the turn: 90 * 0.5 = 45.
  frames(4);
  EXPECT_NEAR(o->placement().localEulerDeg().y, 45.f, 1e-3f);
  frames(2);
  EXPECT_NEAR(o->placement().localEulerDeg().y, 90.f, 1e-3f);  // the same turn again, not a further one
}

TEST_F(SceneTweenSetTest, OperationsPlayRestartAndKillItsOwnTweens) {
  TweenRecord fall = record("", TweenKind::Move, {0, -2, 0}, 1.f);
  fall.autoPlay = false;
  TweenRecord grow = record("Grow", TweenKind::Scale, {2, 2, 2}, 1.f);
  grow.autoPlay = false;
  SceneObject* o = nullptr;
  SceneTweenSet& set = load(o, {fall, grow});

  EXPECT_TRUE(callOperation(set, "Play"));
  frames(4);
  expectNear(o->placement().position(), {0, -2, 0});
  expectNear(o->placement().localScale(), {2, 2, 2});
  EXPECT_TRUE(callOperation(set, "Restart", Arg::ofText("Grow")));
  expectNear(o->placement().localScale(), {1, 1, 1});
  expectNear(o->placement().position(), {0, -2, 0});  // only the named one
  frames(2);
  EXPECT_TRUE(callOperation(set, "RestartAll"));
  expectNear(o->placement().position(), {0, 0, 0});
  // A quarter of the one-second fall to -2 gives -0.5, the height at which Kill must leave it.
  frames(1);
  EXPECT_TRUE(callOperation(set, "Kill"));  // stops where they are
  const Vec3 stopped = o->placement().position();
  EXPECT_NEAR(stopped.y, -0.5f, 1e-5f);
  callOperation(set, "Play");
  frames(2);
  expectNear(o->placement().position(), stopped);
  EXPECT_EQ(tw.liveCount(), 0u);
}

TEST_F(SceneTweenSetTest, TargetsPathsAndBadRecords) {
  SceneObject& swimmer = make("Swimmer", {0, 0, 0});
  TweenRecord swim = record("Swim", TweenKind::Path, {}, 2.f);
  swim.target = &swimmer;
  // Two legs of 2 units in 2 s make 2 units a second: x = 1 after 0.5 s, and after 1.5 s 3 units,
  // one into the second leg.
  swim.points = {{2, 0, 0}, {2, 0, 2}};
  TweenRecord fade = record("Fade", TweenKind::Fade, {}, 1.f);  // the holder has no alpha component
  TweenRecord empty = record("Empty", TweenKind::Path, {}, 1.f);
  TweenRecord odd = record("Odd", TweenKind::Scale, {3, 3, 3}, 1.f);
  odd.ease = static_cast<Ease>(42);
  SceneObject* o = nullptr;
  SceneTweenSet& set = load(o, {swim, fade, empty, odd});
  EXPECT_TRUE(engine.log().contains("'Swivel' has no component with an alpha", LogLevel::Warning));
  EXPECT_TRUE(engine.log().contains("tween 2 'Empty': a path needs at least one point", LogLevel::Warning));
  EXPECT_TRUE(engine.log().contains("tween 3 'Odd': unknown ease 42", LogLevel::Warning));
  // A refused record keeps its index with a dead handle, so the later ones do not shift.
  EXPECT_FALSE(set.tween(1).alive());
  frames(2);
  expectNear(swimmer.placement().position(), {1, 0, 0});
  // Out-quadratic at half time is 0.75, so the scale is 1 + 2 * 0.75 = 2.5.
  EXPECT_NEAR(o->placement().localScale().x, 2.5f, 1e-4f);  // the default ease: out-quadratic
  frames(4);
  expectNear(swimmer.placement().position(), {2, 0, 1});
  // The swim still has half a second to go and its target lives on, so only the loss of the set
  // can end it.
  scene.destroy(*o);
  frames(1);
  EXPECT_EQ(tw.liveCount(), 0u);  // they end with the set
}

}  // namespace
