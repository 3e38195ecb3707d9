#include "platform/glass/BreakablePane.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/glass/Fracture.h"
#include "platform/glass/SplinterPool.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/time/Scheduler.h"
#include "platform/view/Material.h"

namespace eng {

namespace {

// A shard laid out in the pane's world plane: the rectangle on its longest edge that holds it.
struct Slab {
  Vec2 center;  // world units, in the pane's right/up plane
  float angle;  // of the long side, from the pane's right axis
  Vec2 extent;  // long side, height
  Vec2 corners[3];  // in the slab's unit square
};

Slab slabOf(const Vec2 (&w)[3]) {
  int e = 0;  // the longest edge runs from w[e] to w[(e+1)%3]
  float best = -1.f;
  for (int i = 0; i < 3; ++i) {
    float l = glm::length(w[(i + 1) % 3] - w[i]);
    if (l > best) best = l, e = i;
  }
  const Vec2 p = w[e], q = w[(e + 1) % 3], r = w[(e + 2) % 3];
  const float len = std::max(best, 1e-5f);
  const Vec2 a = (q - p) / len;
  Vec2 n{-a.y, a.x};
  float h = glm::dot(r - p, n);
  if (h < 0.f) n = -n, h = -h;
  h = std::max(h, 1e-5f);
  Slab s;
  // The angles at the ends of the longest edge are acute, so the third corner projects inside it.
  s.center = p + a * (0.5f * len) + n * (0.5f * h);
  s.angle = std::atan2(a.y, a.x);
  s.extent = {len, h};
  for (int i = 0; i < 3; ++i) s.corners[i] = {glm::dot(w[i] - s.center, a) / len, glm::dot(w[i] - s.center, n) / h};
  return s;
}

}  // namespace

void BreakablePane::describe(TypeBuilder<BreakablePane>& t) {
  t.setting("size", &BreakablePane::size)
      .setting("thickness", &BreakablePane::thickness)
      .setting("impactPoint", &BreakablePane::impactPoint)
      .setting("impactJitter", &BreakablePane::impactJitter)
      .setting("cracks", &BreakablePane::cracks)
      .setting("rings", &BreakablePane::rings)
      .setting("lifetime", &BreakablePane::lifetime)
      .setting("fadeTime", &BreakablePane::fadeTime)
      .setting("splinterMass", &BreakablePane::splinterMass)
      .setting("burstSpeed", &BreakablePane::burstSpeed);
  t.op("Break", &BreakablePane::Break);
}

void BreakablePane::onCreate() {
  const size_t most = maxShards({size, impactPoint, cracks, rings});
  shards_.reserve(most);
  splinters_.reserve(most);
  engine().module<SplinterPool>().reserve(2 * most);
}

const std::vector<Ref<SceneObject>>& BreakablePane::breakPane(Material* material) {
  static const std::vector<Ref<SceneObject>> kNone;
  if (broken_) return kNone;
  broken_ = true;
  std::vector<Ref<SceneObject>>& out = splinters_;
  out.clear();

  Rng& random = rng();
  const Vec2 half = 0.5f * size;
  const float reach = clamp01(impactJitter);
  // One draw a statement: C++ leaves the order of draws in one argument list open, and the same seed must
  // break the same way with every compiler.
  const float jitterX = random.range(-reach, reach);
  const float jitterY = random.range(-reach, reach);
  const Vec2 impact = impactPoint + Vec2(jitterX, jitterY) * half;
  std::vector<Shard>& shards = shards_;
  fracturePane({size, impact, cracks, rings}, random, shards);

  Placement& pl = placement();
  const Quat rot = pl.rotation();
  const Vec3 right = rot * kVecRight, up = rot * kVecUp, forward = rot * kVecForward;
  const Vec3 origin = pl.position();
  const float depth = std::max(std::fabs(thickness * pl.lossyScale().z), 1e-3f);
  const float life = std::max(lifetime, 0.f);

  MeshRenderer* own = object().get<MeshRenderer>();
  Material* look = material ? material : (own ? own->sharedMaterial() : nullptr);
  const Vec3 worldImpact = pl.transformPoint({impact.x, impact.y, 0.f});

  SplinterPool& pool = engine().module<SplinterPool>();
  out.reserve(shards.size());
  for (size_t i = 0; i < shards.size(); ++i) {
    const Shard& s = shards[i];
    // Into the pane's world plane first, so a scaled pane gives true splinter sizes.
    Vec2 w[3];
    const Vec2 local[3] = {s.a, s.b, s.c};
    for (int k = 0; k < 3; ++k) {
      const Vec3 d = pl.transformPoint({local[k].x, local[k].y, 0.f}) - origin;
      w[k] = {glm::dot(d, right), glm::dot(d, up)};
    }
    const Slab slab = slabOf(w);

    SceneObject& o = pool.take();
    Placement& sp = o.placement();
    sp.setPosition(origin + right * slab.center.x + up * slab.center.y);
    sp.setRotation(rot * glm::angleAxis(slab.angle, kVecForward));
    sp.setLocalScale({slab.extent.x, slab.extent.y, depth});

    auto& view = *o.get<MeshRenderer>();
    view.mesh = MeshKind::Box;
    view.setMaterial(look);
    auto& splinter = *o.get<GlassSplinter>();
    splinter.restart();
    splinter.lifetime = life;
    splinter.fadeTime = fadeTime;
    std::copy(std::begin(slab.corners), std::end(slab.corners), splinter.corners);

    auto& body = *o.get<RigidBody>();
    body.mass = std::max(splinterMass, 1e-3f);
    // The largest box inside the triangle on its long side: splinters start apart, never overlapping.
    const Vec2* apex = std::max_element(std::begin(slab.corners), std::end(slab.corners), [](Vec2 x, Vec2 y) { return x.y < y.y; });
    auto& box = *o.get<BoxCollider>();
    box.size = {0.5f, 0.5f, 1.f};
    box.center = {0.5f * apex->x, -0.25f, 0.f};
    // Out of the pane and away from the impact, each a little differently.
    const Vec3 away = normalizeOrZero(sp.position() - worldImpact);
    const float burst = random.range(0.6f, 1.f);
    const float spinX = random.range(-1.f, 1.f);
    const float spinY = random.range(-1.f, 1.f);
    const float spinZ = random.range(-1.f, 1.f);
    body.setVelocity((forward + 0.6f * away) * (burstSpeed * burst));
    body.setAngularVelocity(Vec3(spinX, spinY, spinZ) * 4.f);

    o.setActive(true);  // joins the world and the frame now, as a splinter made here would
    const Ref<SceneObject> ref(&o);
    engine().scheduler().after(life, [&pool, ref] {
      if (SceneObject* done = ref.get()) pool.give(*done);
    }, &o);
    out.emplace_back(&o);
  }

  if (own) own->setEnabled(false);
  // Solid colliders go so the runner passes through; trigger volumes stay for whatever the scene wired to them.
  for (const auto& c : object().components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && !col->isTrigger) {
      col->setEnabled(false);
      // The physics world keeps a collider by activation only, so take it out the way deactivation does.
      if (col->inWorld()) col->onDeactivate();
    }
  if (engine().trace().on())
    engine().trace().emit("glass", Trace::Fields{{"pane", object().path()}, {"splinters", out.size()}});
  return out;
}

void GlassSplinter::describe(TypeBuilder<GlassSplinter>& t) {
  t.setting("lifetime", &GlassSplinter::lifetime).setting("fadeTime", &GlassSplinter::fadeTime);
}

void GlassSplinter::onFrame(float dt) {
  age_ += dt;
  const float left = lifetime - age_;
  if (left >= fadeTime) return;
  MeshRenderer* view = object().get<MeshRenderer>();
  if (!view) return;
  if (startAlpha_ < 0.f) {
    startAlpha_ = view->drawnMaterial().color.a;
    view->material().transparent = true;  // its own instance: the shared material is untouched
  }
  view->setTweenAlpha(startAlpha_ * (fadeTime > 0.f ? clamp01(left / fadeTime) : 0.f));
}

}  // namespace eng
