#include "platform/glass/SplinterPool.h"

#include <string>

#include "platform/glass/BreakablePane.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "platform/time/Scheduler.h"
#include "platform/view/Material.h"

namespace eng {

SceneObject& SplinterPool::make() {
  SceneObject& o = engine_.scene().create("Splinter " + std::to_string(++made_));
  o.setActive(false);  // before its components, so none of them runs a hook yet
  o.add<MeshRenderer>().mesh = MeshKind::Box;
  o.add<GlassSplinter>();
  o.add<RigidBody>();
  o.add<BoxCollider>();
  return o;
}

void SplinterPool::reserve(size_t count) {
  if (free_.capacity() < count) free_.reserve(count);
  while (free_.size() < count) free_.emplace_back(&make());
  engine_.physics().reserve(count, count);  // their bodies and boxes join the world mid-play
  engine_.scheduler().reserve(count);        // and each asks for its hand-back
}

SceneObject& SplinterPool::take() {
  while (!free_.empty()) {
    SceneObject* o = free_.back().get();
    free_.pop_back();
    if (o && !o->destroyed()) return *o;  // game code may have destroyed one
  }
  return make();
}

void SplinterPool::give(SceneObject& splinter) {
  if (splinter.destroyed()) return;
  splinter.setActive(false);
  splinter.renewHandle();
  for (auto& c : splinter.components()) c->renewHandle();
  free_.emplace_back(&splinter);
}

}  // namespace eng
