#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"

using namespace eng;

namespace {

// The world pose worked out from scratch, up the whole chain, for comparison with what a placement keeps.
Quat refRotation(const SceneObject& o) {
  const Quat local = o.placement().localRotation();
  return o.parent() ? glm::normalize(refRotation(*o.parent()) * local) : local;
}
Vec3 refScale(const SceneObject& o) {
  const Vec3 local = o.placement().localScale();
  return o.parent() ? refScale(*o.parent()) * local : local;
}
Vec3 refPosition(const SceneObject& o) { return Vec3(o.placement().worldMatrix()[3]); }

void expectWorldPoseFresh(const SceneObject& o) {
  SCOPED_TRACE(o.path());
  const Placement& p = o.placement();
  EXPECT_NEAR(glm::distance(p.position(), refPosition(o)), 0.f, 1e-4f);
  EXPECT_NEAR(std::abs(glm::dot(p.rotation(), refRotation(o))), 1.f, 1e-5f);
  EXPECT_NEAR(glm::distance(p.lossyScale(), refScale(o)), 0.f, 1e-5f);
}

// A world pose read once is kept, and every kind of change above or at an object shows in it (and in its
// world version) at the next read; a change elsewhere leaves both alone.
TEST(PlacementTest, WorldPoseFollowsEveryChangeAboveAndOnlyThose) {
  struct Case {
    const char* name;
    std::function<void(SceneObject& a, SceneObject& b, SceneObject& c, SceneObject& d)> change;
    bool movesC;
  };
  const std::vector<Case> cases = {
      {"root moved", [](auto& a, auto&, auto&, auto&) { a.placement().setLocalPosition({3, -1, 2}); }, true},
      {"root turned", [](auto& a, auto&, auto&, auto&) { a.placement().setLocalEulerDeg({10, 70, 0}); }, true},
      {"root turned by quaternion", [](auto& a, auto&, auto&, auto&) { a.placement().setLocalRotation(fromEulerDeg({0, 0, 45})); }, true},
      {"middle scaled", [](auto&, auto& b, auto&, auto&) { b.placement().setLocalScale({2, 1, 0.5f}); }, true},
      {"middle placed in the world", [](auto&, auto& b, auto&, auto&) { b.placement().setPosition({-4, 0, 9}); }, true},
      {"middle turned in the world", [](auto&, auto& b, auto&, auto&) { b.placement().setRotation(fromEulerDeg({0, -30, 0})); }, true},
      {"middle rotated on its own axes", [](auto&, auto& b, auto&, auto&) { b.placement().rotate({0, 15, 0}); }, true},
      {"middle rotated on the world's", [](auto&, auto& b, auto&, auto&) { b.placement().rotate({5, 0, 0}, Space::World); }, true},
      {"middle translated", [](auto&, auto& b, auto&, auto&) { b.placement().translate({1, 0, 0}); }, true},
      {"middle looks at a point", [](auto&, auto& b, auto&, auto&) { b.placement().lookAt({10, 3, -5}); }, true},
      {"leaf moved", [](auto&, auto&, auto& c, auto&) { c.placement().setLocalPosition({0, 5, 0}); }, true},
      {"middle moved under another root, world not kept", [](auto&, auto& b, auto&, auto& d) { b.setParent(&d, false); }, true},
      {"leaf moved to the scene root, world not kept", [](auto&, auto&, auto& c, auto&) { c.setParent(nullptr, false); }, true},
      {"another root moved", [](auto&, auto&, auto&, auto& d) { d.placement().setLocalPosition({0, 0, 50}); }, false},
      {"leaf's former parent moved after it left", [](auto& a, auto&, auto& c, auto&) {
         c.setParent(nullptr, true);
         a.placement().setLocalPosition({7, 7, 7});
       }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Engine engine;
    Scene& scene = engine.scene();
    auto& a = scene.create("A");
    auto& b = scene.create("B", &a);
    auto& c = scene.create("C", &b);
    auto& d = scene.create("D");
    a.placement().setLocalPosition({1, 2, 3});
    a.placement().setLocalEulerDeg({0, 90, 0});
    a.placement().setLocalScale({2, 2, 2});
    b.placement().setLocalPosition({0, 1, 4});
    b.placement().setLocalEulerDeg({30, 0, 0});
    c.placement().setLocalPosition({1, 0, 0});
    d.placement().setLocalEulerDeg({0, 0, 90});
    d.placement().setLocalScale({1, 3, 1});
    for (auto* o : {&a, &b, &c, &d}) expectWorldPoseFresh(*o);  // read: the poses are now kept
    const Vec3 before = c.placement().position();
    const uint32_t version = c.placement().worldVersion();
    k.change(a, b, c, d);
    for (auto* o : {&a, &b, &c, &d}) expectWorldPoseFresh(*o);
    EXPECT_EQ(c.placement().worldVersion() != version, k.movesC);
    if (!k.movesC) {
      EXPECT_EQ(c.placement().position(), before);
    }
  }
}

// Placements keep their local position in slots outside the objects, reused as objects come and go: a reused
// slot starts clean (no position left by the object before) and no two live objects share one; a slot holds its
// own object's local position through moves and reparenting.
TEST(PlacementTest, PoseSlotsAreReusedCleanAndNeverShared) {
  Engine engine;
  Scene& scene = engine.scene();
  std::vector<SceneObject*> objects;
  for (int i = 0; i < 2500; ++i) {  // more than one chunk of slots
    SceneObject* parent = i % 10 == 9 ? objects[size_t(i) - 1] : nullptr;
    SceneObject& o = scene.create("O", parent);
    o.placement().setLocalPosition({float(i), 1, 2});
    if (i % 2) (void)o.placement().position();  // the world pose kept
    objects.push_back(&o);
  }
  for (size_t i = 0; i < objects.size(); i += 3) scene.destroy(*objects[i]);  // some parents with their child
  std::vector<SceneObject*> alive;
  std::vector<size_t> aliveIndex;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->destroyed()) continue;
    alive.push_back(objects[i]);
    aliveIndex.push_back(i);
  }
  scene.flushDestroyed();
  std::vector<SceneObject*> made;
  for (int i = 0; i < 1200; ++i) made.push_back(&scene.create("N"));
  std::set<const PoseSlot*> slots;
  for (SceneObject* o : alive) slots.insert(&o->placement().poseSlot());
  for (SceneObject* o : made) {
    EXPECT_TRUE(slots.insert(&o->placement().poseSlot()).second);
    EXPECT_EQ(o->placement().poseSlot().pos, kVecZero);
    EXPECT_EQ(o->placement().localPosition(), kVecZero);
    o->placement().setLocalPosition({-1, -1, -1});
    EXPECT_EQ(o->placement().position(), Vec3(-1, -1, -1));
  }
  for (size_t k = 0; k < alive.size(); ++k) {
    SceneObject* o = alive[k];
    const size_t i = aliveIndex[k];
    SCOPED_TRACE(i);
    EXPECT_EQ(o->placement().localPosition(), Vec3(float(i), 1, 2));
    EXPECT_EQ(o->placement().poseSlot().pos, Vec3(float(i), 1, 2));
  }
  // Reparenting keeps the world position, so the local one in the slot changes with the parent; a destroyed
  // object's slot is the next one handed out (the lowest free), cleared.
  SceneObject& child = *made[0];
  made[1]->placement().setPosition({5, 0, 0});
  child.setParent(made[1]);
  EXPECT_EQ(child.placement().poseSlot().pos, Vec3(-6, -1, -1));
  EXPECT_EQ(child.placement().position(), Vec3(-1, -1, -1));
  child.setParent(nullptr);
  EXPECT_EQ(child.placement().poseSlot().pos, Vec3(-1, -1, -1));
  const PoseSlot* freed = &made[2]->placement().poseSlot();
  scene.destroy(*made[2]);
  scene.flushDestroyed();
  SceneObject& next = scene.create("Next");
  EXPECT_EQ(&next.placement().poseSlot(), freed);
  EXPECT_EQ(next.placement().poseSlot().pos, kVecZero);
}

}  // namespace
