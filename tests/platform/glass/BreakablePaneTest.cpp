#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/glass/BreakablePane.h"
#include "platform/glass/Fracture.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/view/Material.h"

using namespace eng;

namespace {

// A window pane as a scene builds one: a unit box scaled to 2 x 3 x 0.05, turned, with a solid collider,
// a trigger volume, a renderer sharing the "Glass" material, and the splinter material "Shards".
EngineConfig seeded(uint64_t seed) {
  EngineConfig c;
  c.seed = seed;
  return c;
}

struct PaneScene {
  explicit PaneScene(uint64_t seed) : engine(seeded(seed)) {
    registerEngineTypes();
    engine.log().setCapture(true);
    Scene& scene = engine.scene();
    glass = &scene.create("Glass").add<Material>();
    shards = &scene.create("Shards").add<Material>();
    shards->color = {0.2f, 0.8f, 0.3f, 0.7f};
    scene.create("Floor").add<BoxCollider>().size = {50.f, 1.f, 50.f};
    scene.find("Floor")->placement().setPosition({0.f, -0.5f, 0.f});
    SceneObject& w = scene.create("Window");
    w.placement().setPosition({1.f, 2.f, 5.f});
    w.placement().setEulerDeg({0.f, 30.f, 0.f});
    w.placement().setLocalScale({2.f, 3.f, 0.05f});
    w.add<MeshRenderer>().setMaterial(glass);
    solid = &w.add<BoxCollider>();
    trigger = &w.add<BoxCollider>();
    trigger->isTrigger = true;
    pane = &w.add<BreakablePane>();
    run(0.02f);
  }
  void run(float seconds) {
    for (int i = 0, n = int(std::lround(seconds / 0.02f)); i < n; ++i) engine.runFrame(0.02);
  }
  Engine engine;
  Material* glass = nullptr;
  Material* shards = nullptr;
  BoxCollider* solid = nullptr;
  BoxCollider* trigger = nullptr;
  BreakablePane* pane = nullptr;
};

TEST(BreakablePaneTest, ShattersIntoFallingSplintersOfTheMaterialThatTileThePane) {
  PaneScene s(11);
  auto splinters = s.pane->breakPane(s.shards);
  ASSERT_GE(splinters.size(), 12u);
  Placement& pane = s.pane->placement();
  float area = 0.f, startY = 0.f;
  for (auto& ref : splinters) {
    SceneObject& o = *ref;
    auto* view = o.get<MeshRenderer>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->sharedMaterial(), s.shards);
    EXPECT_TRUE(view->enabled());
    ASSERT_NE(o.get<RigidBody>(), nullptr);
    ASSERT_NE(o.get<BoxCollider>(), nullptr);
    EXPECT_TRUE(o.get<RigidBody>()->inWorld());
    // The triangle, placed by the splinter's own transform, lies in the pane where it broke off.
    for (Vec2 c : o.get<GlassSplinter>()->corners) {
      Vec3 local = pane.inverseTransformPoint(o.placement().transformPoint({c.x, c.y, 0.f}));
      EXPECT_LE(std::fabs(local.x), 0.5f + 1e-4f);
      EXPECT_LE(std::fabs(local.y), 0.5f + 1e-4f);
      EXPECT_NEAR(local.z, 0.f, 1e-4f);
    }
    EXPECT_NEAR(o.placement().lossyScale().z, 0.05f, 1e-5f);  // as thick as the pane
    area += 0.5f * o.placement().lossyScale().x * o.placement().lossyScale().y;  // a triangle is half its slab
    startY += o.placement().position().y;
  }
  EXPECT_NEAR(area, 2.f * 3.f, 1e-3f);  // together they are the pane, in world units
  EXPECT_FALSE(s.pane->object().get<MeshRenderer>()->enabled());
  EXPECT_FALSE(s.solid->enabled());
  EXPECT_FALSE(s.solid->inWorld());
  EXPECT_TRUE(s.trigger->inWorld());

  s.run(0.5f);
  float y = 0.f;
  for (auto& ref : splinters) y += ref->placement().position().y;
  EXPECT_LT(y / float(splinters.size()), startY / float(splinters.size()) - 0.5f);  // they fall
  EXPECT_EQ(s.engine.log().count(LogLevel::Error), 0u);
}

TEST(BreakablePaneTest, SplintersFadeAndGoAfterTheirLifetimeAndASecondBreakIsInert) {
  PaneScene s(5);
  auto splinters = s.pane->breakPane(s.shards);
  const size_t objects = s.engine.scene().objectCount();
  EXPECT_TRUE(s.pane->broken());
  EXPECT_TRUE(s.pane->breakPane(s.shards).empty());
  EXPECT_TRUE(callOperation(*s.pane, "Break", Arg::ofComponent(s.glass)));
  EXPECT_EQ(s.engine.scene().objectCount(), objects);

  s.run(2.5f);  // half-way through the last second of their life: half faded
  for (auto& ref : splinters) {
    ASSERT_TRUE(ref);
    EXPECT_NEAR(ref->get<MeshRenderer>()->drawnMaterial().color.a, 0.5f * 0.7f, 0.02f);
  }
  EXPECT_FLOAT_EQ(s.shards->color.a, 0.7f);  // the shared material is untouched
  s.run(0.4f);
  for (auto& ref : splinters) EXPECT_TRUE(ref);
  s.run(0.2f);
  for (auto& ref : splinters) EXPECT_FALSE(ref);
}

TEST(BreakablePaneTest, SameSeedSameShatterOtherSeedOther) {
  auto shatter = [](uint64_t seed) {
    PaneScene s(seed);
    std::vector<Vec3> out;
    auto splinters = s.pane->breakPane(s.shards);
    for (auto& r : splinters) out.push_back(r->placement().position());
    s.run(0.4f);  // the flight is repeatable too
    for (auto& r : splinters) out.push_back(r->placement().position());
    return out;
  };
  auto a = shatter(3), b = shatter(3), c = shatter(4);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

// The draws come one a statement in a documented order (impact x, y; the pattern; per splinter the burst,
// then the spin x, y, z), so gcc and clang builds break a pane the same way. Replaying that order on a copy
// of the engine's generator gives every splinter's spin exactly.
TEST(BreakablePaneTest, DrawsInAFixedOrderThatEveryCompilerKeeps) {
  PaneScene s(23);
  Rng replay = s.engine.rng();
  const BreakablePane& p = *s.pane;
  const float reach = clamp01(p.impactJitter);
  const float jx = replay.range(-reach, reach);
  const float jy = replay.range(-reach, reach);
  const Vec2 impact = p.impactPoint + Vec2(jx, jy) * (0.5f * p.size);
  const std::vector<Shard> shards = fracturePane({p.size, impact, p.cracks, p.rings}, replay);
  auto splinters = s.pane->breakPane(s.shards);
  ASSERT_EQ(splinters.size(), shards.size());
  for (size_t i = 0; i < splinters.size(); ++i) {
    replay.range(0.6f, 1.f);  // the burst
    const float x = replay.range(-1.f, 1.f);
    const float y = replay.range(-1.f, 1.f);
    const float z = replay.range(-1.f, 1.f);
    const Vec3 spin = splinters[i]->get<RigidBody>()->angularVelocity();
    EXPECT_NEAR(spin.x, 4.f * x, 1e-5f) << i;
    EXPECT_NEAR(spin.y, 4.f * y, 1e-5f) << i;
    EXPECT_NEAR(spin.z, 4.f * z, 1e-5f) << i;
  }
}

TEST(BreakablePaneTest, WithoutAMaterialSplintersKeepThePanesOwn) {
  PaneScene s(9);
  s.pane->lifetime = 0.5f;
  auto splinters = s.pane->breakPane(nullptr);
  ASSERT_FALSE(splinters.empty());
  EXPECT_EQ(splinters[0]->get<MeshRenderer>()->sharedMaterial(), s.glass);
  s.run(0.6f);
  EXPECT_FALSE(splinters[0]);  // the lifetime setting is honoured
}

}  // namespace

// Splinters are made with the pane and only lent out: a shatter creates no object, a splinter's end hands it
// back (old references read it as gone), and the next pane to break takes the same objects again.
TEST(BreakablePaneTest, SplintersAreLentFromAPoolMadeWithThePane) {
  PaneScene s(13);
  SceneObject& w2 = s.engine.scene().create("Window2");
  w2.placement().setPosition({-3.f, 2.f, 5.f});
  w2.placement().setLocalScale({2.f, 3.f, 0.05f});
  w2.add<MeshRenderer>().setMaterial(s.glass);
  BreakablePane& second = w2.add<BreakablePane>();
  s.pane->lifetime = 0.5f;
  s.run(0.02f);
  const size_t objects = s.engine.scene().objectCount();

  const std::vector<Ref<SceneObject>> first = s.pane->breakPane(s.shards);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(s.engine.scene().objectCount(), objects);  // nothing made at the shatter
  std::vector<SceneObject*> lent;
  for (auto& r : first) {
    EXPECT_TRUE(r->activeInScene());
    lent.push_back(r.get());
  }
  s.run(0.6f);
  for (auto& r : first) EXPECT_FALSE(r);  // handed back: gone to whoever held them
  for (SceneObject* o : lent) EXPECT_FALSE(o->activeInScene());

  const std::vector<Ref<SceneObject>> again = second.breakPane(nullptr);
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(s.engine.scene().objectCount(), objects);
  size_t reused = 0;
  for (auto& r : again) {
    reused += std::find(lent.begin(), lent.end(), r.get()) != lent.end();
    // A lent splinter starts afresh: the pane's material, in the world, falling from where it broke off.
    EXPECT_EQ(r->get<MeshRenderer>()->sharedMaterial(), s.glass);
    EXPECT_FALSE(r->get<MeshRenderer>()->hasOwnMaterial());
    EXPECT_FLOAT_EQ(r->get<GlassSplinter>()->age(), 0.f);
    EXPECT_TRUE(r->get<RigidBody>()->inWorld());
    EXPECT_LT(std::fabs(r->placement().position().x + 3.f), 1.01f);
  }
  EXPECT_GT(reused, 0u);
  s.run(0.2f);
  for (auto& r : again) EXPECT_LT(r->placement().position().y, 2.f + 1.5f);
  EXPECT_EQ(s.engine.log().count(LogLevel::Error), 0u);
}
