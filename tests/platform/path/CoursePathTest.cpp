/*
 * Checks CoursePath as a curve addressed by distance: points and rotations are read at a distance
 * along it, and closestDistance leads from a world point back to a distance. The tests build paths
 * from control points in the path object's local space and compare them with shapes whose answers
 * can be worked out by hand, such as straight lines and circles. Further cases cover change
 * notification, control points taken from child objects, degenerate point lists and an end rule
 * outside the enum. The fixture captures the log, so a test can also assert how many warnings or
 * errors a query or callback caused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/DiagLog.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/path/CoursePath.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"

using namespace eng;

namespace {

constexpr float kPi = 3.14159265f;

// Holds the subscription inside the component it belongs to, so the handle goes when the listener
// goes.
struct Listener : Component {
  static void describe(TypeBuilder<Listener>&) {}
  int calls = 0;
  PathSubscription sub;
};

void expectNear(const Vec3& a, const Vec3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

bool finiteVec(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct CoursePathTest : ::testing::Test {
  void SetUp() override {
    registerPathTypes(TypeRegistry::global());
    TypeRegistry::global().add<Listener>("PathListener");
    engine.log().setCapture(true);
  }
  // Writes the fields directly instead of calling setPoints and setClosed. Tests measure the path
  // straight afterwards, so a query has to pick up such writes without a notification or a frame
  // in between.
  CoursePath& makePath(std::vector<Vec3> pts, bool closed = false, SceneObject* parent = nullptr) {
    SceneObject& o = scene.create("Path", parent);
    auto& p = o.add<CoursePath>();
    p.points = std::move(pts);
    p.closed = closed;
    return p;
  }
  // Control points on a horizontal circle of radius r about the origin, counter-clockwise seen from above.
  static std::vector<Vec3> circle(int n, float r) {
    std::vector<Vec3> v;
    for (int i = 0; i < n; ++i) {
      // Point n would fall on point 0 again, so the loop stops before it and the closed flag
      // supplies the last stretch. With n = 8 the points are 45 degrees apart, starting on +x.
      float a = 2.f * kPi * float(i) / float(n);
      v.push_back({r * std::cos(a), 0.f, r * std::sin(a)});
    }
    return v;
  }
  // Must stay declared before scene, which is bound to this engine's scene during construction.
  Engine engine;
  Scene& scene = engine.scene();
};

TEST_F(CoursePathTest, StraightPathFollowsItsPlacementAndMeasuresWorldUnits) {
  SceneObject& holder = scene.create("Holder");
  holder.placement().setPosition({5.f, 1.f, -2.f});
  holder.placement().setEulerDeg({0.f, 90.f, 0.f});  // local +x becomes world -z
  holder.placement().setLocalScale(Vec3(2.f));
  // The spacing is uneven (1, 1.5, 1.5), so a distance cannot be mistaken for a share of the
  // control points. The local length of 4 doubles to 8 through the holder's scale, and distance 3
  // lands at z = -2 - 3 = -5.
  CoursePath& p = makePath({{0, 0, 0}, {1, 0, 0}, {2.5f, 0, 0}, {4, 0, 0}}, false, &holder);
  EXPECT_NEAR(p.length(), 8.f, 1e-4f);
  for (float d : {0.f, 0.7f, 3.f, 5.5f, 8.f})
    expectNear(p.pointAtDistance(d, EndOfPath::Stop), Vec3(5.f, 1.f, -2.f - d), 1e-4f);
  // Moving the holder moves the path with it.
  holder.placement().setPosition({0.f, 0.f, 0.f});
  // Only the position was reset; the turn and the scale still apply, so the path still runs along
  // -z.
  expectNear(p.pointAtDistance(3.f, EndOfPath::Stop), Vec3(0.f, 0.f, -3.f), 1e-4f);
}

TEST_F(CoursePathTest, CurveIsTravelledAtUniformSpeedThroughItsControlPoints) {
  const float r = 10.f;
  CoursePath& closedPath = makePath(circle(8, r), true);
  // Two of the points lie only about half a unit apart between much longer stretches, where a
  // plain curve parameter would change speed sharply.
  std::vector<Vec3> wiggle = {{0, 0, 0}, {3, 0, 4}, {4, 1, 9}, {-2, 0, 12}, {-2.5f, 0, 12.2f}, {0, 2, 20}};
  CoursePath& openPath = makePath(wiggle);
  for (CoursePath* p : {&closedPath, &openPath}) {
    SCOPED_TRACE(p->closed ? "closed circle" : "open wiggle");
    const float len = p->length();
    // With a length of zero every chord and h would be 0 and the comparisons below would pass
    // without testing anything.
    ASSERT_GT(len, 10.f);
    // Equal steps of distance give equal chords: the distance is arc length, not curve parameter.
    const int n = 4000;
    const float h = len / n;
    float sum = 0.f;
    Vec3 prev = p->pointAtDistance(0.f, EndOfPath::Stop);
    for (int i = 1; i <= n; ++i) {
      Vec3 q = p->pointAtDistance(h * float(i), EndOfPath::Stop);
      float chord = distance(prev, q);
      // The tolerance is relative to the step. On the circle h is about 0.0157, so a chord may be
      // off by about 0.00003. ASSERT stops at the first bad step instead of reporting thousands.
      ASSERT_NEAR(chord, h, 2e-3f * h) << "step " << i;
      sum += chord;
      prev = q;
    }
    EXPECT_NEAR(sum, len, 1e-3f * len);
    // The curve interpolates its control points, and distance and point are inverse to each other.
    for (const Vec3& c : p->points) expectNear(p->pointAtDistance(p->closestDistance(c), EndOfPath::Stop), c, 1e-3f);
  }
  // A circle through eight points is close to the true circumference.
  EXPECT_NEAR(closedPath.length(), 2.f * kPi * r, 0.01f * 2.f * kPi * r);
  // The full length of a closed path is its start again, here with the default end rule.
  expectNear(closedPath.pointAtDistance(closedPath.length()), closedPath.points[0], 1e-3f);
}

TEST_F(CoursePathTest, EndRulesAtAndPastTheEndsAndForNegativeDistances) {
  CoursePath& p = makePath({{0, 0, 0}, {10, 0, 0}});
  struct Row {
    EndOfPath rule;
    float d;
    float x;
    // True on the return leg of Reverse, where the rotation looks against the direction of the
    // control points.
    bool facesBack;
  };
  // The path is 10 long. Loop wraps by 10, so -23 becomes 7 and exactly 10 is already 0. Reverse
  // repeats every 20: 12 is 20 - 12 = 8 on the way back, -3 is the same as 17 and gives 3 facing
  // back, and -13 is the same as 7 going forward. The turning points 10 and 20 still face forward.
  // Distances that are not finite give the start under Loop and Reverse.
  const Row rows[] = {
      {EndOfPath::Loop, 0.f, 0.f, false},     {EndOfPath::Loop, 4.f, 4.f, false},
      {EndOfPath::Loop, 10.f, 0.f, false},    {EndOfPath::Loop, 12.f, 2.f, false},
      {EndOfPath::Loop, 35.f, 5.f, false},    {EndOfPath::Loop, -3.f, 7.f, false},
      {EndOfPath::Loop, -23.f, 7.f, false},   {EndOfPath::Reverse, 10.f, 10.f, false},
      {EndOfPath::Reverse, 12.f, 8.f, true},  {EndOfPath::Reverse, 20.f, 0.f, false},
      {EndOfPath::Reverse, 23.f, 3.f, false}, {EndOfPath::Reverse, -3.f, 3.f, true},
      {EndOfPath::Reverse, -13.f, 7.f, false}, {EndOfPath::Stop, 10.f, 10.f, false},
      {EndOfPath::Stop, 12.f, 10.f, false},   {EndOfPath::Stop, -3.f, 0.f, false},
      {EndOfPath::Stop, 1e30f, 10.f, false},  {EndOfPath::Loop, NAN, 0.f, false},
      {EndOfPath::Reverse, INFINITY, 0.f, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "rule " << int(row.rule) << " at " << row.d);
    expectNear(p.pointAtDistance(row.d, row.rule), Vec3(row.x, 0.f, 0.f), 1e-4f);
    Vec3 fwd = p.rotationAtDistance(row.d, row.rule) * kVecForward;
    expectNear(fwd, Vec3(row.facesBack ? -1.f : 1.f, 0.f, 0.f), 1e-4f);
  }
  // Odd distances, NaN and infinity included, are handled quietly; only a bad rule warns.
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 0u);
}

TEST_F(CoursePathTest, RotationFacesAlongThePathWithWorldUp) {
  CoursePath& ring = makePath(circle(12, 6.f), true);
  CoursePath& ramp = makePath({{0, 0, 0}, {0, 3, 4}});
  for (float d = 0.f; d < ring.length(); d += 1.3f) {
    Quat q = ring.rotationAtDistance(d);
    // The tangent is estimated from two points 0.02 apart around d. At d = 0 the earlier one is
    // asked for at -0.01, before the start, so the default end rule comes into play.
    Vec3 tangent = normalizeOrZero(ring.pointAtDistance(d + 0.01f) - ring.pointAtDistance(d - 0.01f));
    expectNear(q * kVecForward, tangent, 1e-3f);
    expectNear(q * kVecUp, kVecUp, 1e-3f);  // a level path keeps the object upright
  }
  // The ramp rises 3 over 4 and is 5 long, so its direction is (0, 0.6, 0.8) at each distance.
  Quat q = ramp.rotationAtDistance(2.f, EndOfPath::Stop);
  expectNear(q * kVecForward, Vec3(0.f, 0.6f, 0.8f), 1e-4f);
  EXPECT_NEAR((q * kVecRight).y, 0.f, 1e-5f);  // pitched, not rolled
  // An upside-down rotation would also keep the right vector level, so the up vector is checked as
  // well.
  EXPECT_GT((q * kVecUp).y, 0.f);
}

TEST_F(CoursePathTest, ClosestDistanceNearBeforeAndAfterThePath) {
  CoursePath& line = makePath({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  CoursePath& curve = makePath({{0, 0, 0}, {5, 0, 5}, {10, 0, 0}, {15, 0, -5}, {20, 0, 0}});
  struct Row {
    Vec3 point;
    float d;
  };
  // The first two points project onto the line at their own x. The last two lie beyond its ends
  // and clamp to 0 and to the length, 20.
  const Row rows[] = {{{7.f, 0.5f, -1.f}, 7.f}, {{13.f, 0.f, 2.f}, 13.f}, {{-4.f, 1.f, 3.f}, 0.f}, {{26.f, 0.f, -1.f}, 20.f}};
  for (const Row& row : rows) EXPECT_NEAR(line.closestDistance(row.point), row.d, 1e-4f);

  const float len = curve.length();
  for (float d : {0.5f, 4.f, 9.f, 15.f, len - 1.f}) {
    // Step off the curve sideways (horizontally, perpendicular to the tangent): the distance comes back.
    Vec3 side = curve.rotationAtDistance(d, EndOfPath::Stop) * kVecRight;
    // The curve lies flat at y = 0, so the lift of 0.3 does not shift the nearest point. The
    // sideways step has to stay small against the bends, or another stretch could become the
    // nearest.
    Vec3 off = curve.pointAtDistance(d, EndOfPath::Stop) + 0.8f * side + Vec3(0.f, 0.3f, 0.f);
    EXPECT_NEAR(curve.closestDistance(off), d, 2e-3f) << "at " << d;
  }
  EXPECT_NEAR(curve.closestDistance({-3.f, 0.f, -2.f}), 0.f, 1e-4f);
  EXPECT_NEAR(curve.closestDistance({24.f, 0.f, -1.f}), len, 1e-4f);

  CoursePath& ring = makePath(circle(8, 5.f), true);
  // The control points run from +x towards +z, so +z is a quarter of the way round.
  float d = ring.closestDistance({0.f, 0.f, 9.f});  // outside, nearest the quarter point
  EXPECT_NEAR(d, ring.length() * 0.25f, 1e-2f);
  // This point sits just short of the seam, about 0.01 before point 0, where the distance is close
  // to the full length. The result has to stay at or above 0 and below the length.
  EXPECT_GE(ring.closestDistance({5.1f, 0.f, -0.01f}), 0.f);
  EXPECT_LT(ring.closestDistance({5.1f, 0.f, -0.01f}), ring.length());
}

TEST_F(CoursePathTest, ChangeNotificationReachesLiveSubscribersOnce) {
  SceneObject& holder = scene.create("Holder");
  CoursePath& p = makePath({{0, 0, 0}, {4, 0, 0}}, false, &holder);
  SceneObject& a = scene.create("A");
  SceneObject& b = scene.create("B");
  Listener& la = a.add<Listener>();
  Listener& lb = b.add<Listener>();
  la.sub = p.subscribe(la, [&] { la.calls++; });
  lb.sub = p.subscribe(lb, [&] { lb.calls++; });
  engine.runFrame(0.02);
  EXPECT_EQ(la.calls, 0);  // nothing changed yet

  p.setPoints({{0, 0, 0}, {8, 0, 0}});  // code changes notify at once, after the new shape is in
  EXPECT_EQ(la.calls, 1);
  EXPECT_NEAR(p.length(), 8.f, 1e-4f);

  holder.placement().setPosition({0.f, 0.f, 3.f});  // placement changes are seen within the frame
  engine.runFrame(0.02);
  engine.runFrame(0.02);
  // Two frames ran after the single move, yet each listener was called only once more.
  EXPECT_EQ(la.calls, 2);
  EXPECT_EQ(lb.calls, 2);

  lb.sub.reset();
  EXPECT_FALSE(lb.sub.active());
  p.setClosed(true);
  EXPECT_EQ(la.calls, 3);
  EXPECT_EQ(lb.calls, 2);

  scene.destroy(a);  // a subscriber that goes is not called, even before its removal at the frame's end
  p.setClosed(false);
  EXPECT_EQ(la.calls, 3);
  engine.runFrame(0.02);
  // The other listener was reset above, so this shows that the destroyed one's entry is gone too.
  EXPECT_EQ(p.subscriberCount(), 0u);

  // A subscription that outlives its path ends quietly.
  Listener& lc = b.add<Listener>();
  lc.sub = p.subscribe(lc, [&] { lc.calls++; });
  scene.destroy(p.object());
  engine.runFrame(0.02);
  EXPECT_FALSE(lc.sub.active());
  // Resetting a handle whose path is already gone must do no harm.
  lc.sub.reset();
}

TEST_F(CoursePathTest, ChildrenAsControlPointsAndAFaultingSubscriber) {
  CoursePath& p = makePath({});
  // The point list is empty, so the shape can come only from the two children created below.
  p.useChildren = true;
  SceneObject& c1 = scene.create("P1", &p.object());
  SceneObject& c2 = scene.create("P2", &p.object());
  c1.placement().setLocalPosition({0.f, 0.f, 0.f});
  c2.placement().setLocalPosition({0.f, 0.f, 6.f});
  EXPECT_NEAR(p.length(), 6.f, 1e-4f);

  SceneObject& o = scene.create("L");
  Listener& bad = o.add<Listener>();
  Listener& good = o.add<Listener>();
  // Using an empty Ref faults inside the callback. The faulting listener subscribes first, so if
  // callbacks run in that order, a fault that ended the whole round would leave good.calls at 0.
  bad.sub = p.subscribe(bad, [] { Ref<SceneObject>()->setActive(false); });
  good.sub = p.subscribe(good, [&] { good.calls++; });
  // The path object itself is untouched; moving a child is enough to change the shape, and the
  // next frame reports it.
  c2.placement().setLocalPosition({0.f, 0.f, 9.f});
  engine.runFrame(0.02);
  EXPECT_EQ(good.calls, 1);  // the fault ended only the faulting call
  EXPECT_EQ(engine.log().count(LogLevel::Error), 1u);
  EXPECT_NEAR(p.length(), 9.f, 1e-4f);
}

TEST_F(CoursePathTest, DegeneratePathsGiveTheirSinglePointAndNeverNaN) {
  struct Row {
    const char* name;
    std::vector<Vec3> points;
    bool closed;
    Vec3 expect;  // world
  };
  SceneObject& holder = scene.create("Holder");
  holder.placement().setPosition({1.f, 2.f, 3.f});
  holder.placement().setEulerDeg({0.f, 30.f, 0.f});
  // Without points the path's own position is the answer. The other rows go through
  // transformPoint, because the holder is turned as well as moved.
  const Row rows[] = {
      {"no points", {}, false, {1.f, 2.f, 3.f}},
      {"one point", {{0.f, 0.f, 2.f}}, false, holder.placement().transformPoint({0.f, 0.f, 2.f})},
      {"all equal", {{1.f, 1.f, 1.f}, {1.f, 1.f, 1.f}, {1.f, 1.f, 1.f}}, true, holder.placement().transformPoint(Vec3(1.f))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CoursePath& p = makePath(row.points, row.closed, &holder);
    // Puts the path exactly on its holder, so the holder's placement gives the expected values.
    p.placement().setLocalPosition(kVecZero);
    EXPECT_EQ(p.length(), 0.f);
    for (EndOfPath rule : {EndOfPath::Loop, EndOfPath::Reverse, EndOfPath::Stop})
      for (float d : {-5.f, 0.f, 7.f, NAN, INFINITY}) {
        Vec3 at = p.pointAtDistance(d, rule);
        // Stops here on a value that is not finite, before the comparisons below use it.
        ASSERT_TRUE(finiteVec(at));
        expectNear(at, row.expect, 1e-5f);
        // A single point has no direction, so the rotation falls back to that of the placement.
        EXPECT_LT(angleDeg(p.rotationAtDistance(d, rule), holder.placement().rotation()), 1e-3f);
      }
    EXPECT_EQ(p.closestDistance({9.f, 9.f, 9.f}), 0.f);
  }
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 0u);
}

TEST_F(CoursePathTest, OutOfRangeRuleIsStopWithOneWarning) {
  CoursePath& p = makePath({{0, 0, 0}, {10, 0, 0}});
  const auto bad = static_cast<EndOfPath>(7);
  // Nine queries with the bad rule, through both the point and the rotation call, must share one
  // warning. Like Stop, they clamp 14 to 10 and -2 to 0.
  for (int i = 0; i < 3; ++i) {
    expectNear(p.pointAtDistance(14.f, bad), Vec3(10.f, 0.f, 0.f), 1e-4f);
    expectNear(p.pointAtDistance(-2.f, bad), Vec3(0.f, 0.f, 0.f), 1e-4f);
    expectNear(p.rotationAtDistance(14.f, bad) * kVecForward, kVecRight, 1e-4f);
  }
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 1u);
  EXPECT_TRUE(engine.log().contains("end-of-path rule 7", LogLevel::Warning));
}

TEST_F(CoursePathTest, RegisteredWithSettingsAndRefresh) {
  const ComponentType* t = TypeRegistry::global().find("CoursePath");
  ASSERT_NE(t, nullptr);
  for (const char* s : {"points", "useChildren", "closed"}) EXPECT_NE(t->findSetting(s), nullptr) << s;
  EXPECT_NE(t->findOperation("Refresh"), nullptr);
  // The null pointer only selects the enum type. Indexing by the enum value requires the name list
  // to keep the order of the enum.
  EXPECT_EQ(enumNames(static_cast<EndOfPath*>(nullptr))[size_t(EndOfPath::Reverse)], "Reverse");
}

}  // namespace
