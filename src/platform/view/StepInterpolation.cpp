/*
 * Enrols an object when drawPose first asks for it, samples its placement in fixedStep, and later
 * blends the last two samples. movers_ is a dense array and index_ maps handle keys to its slots,
 * so adding, removing or clearing must change both together.
 */
#include "platform/view/StepInterpolation.h"

#include <algorithm>

#include "platform/scene/SceneObject.h"
#include "platform/core/Time.h"

namespace eng {

namespace {
// Index 1 with gen 2 gives 0x100000002, so a new generation in the same slot makes a different
// key.
uint64_t keyOf(HandleId id) { return (uint64_t(id.index) << 32) | id.gen; }
}  // namespace

void StepInterpolation::fixedStep(float) {
  for (size_t i = 0; i < movers_.size();) {
    Mover& m = movers_[i];
    const SceneObject* o = m.object.get();
    if (!o || o->destroyed()) {  // gone: the last mover takes its slot
      index_.erase(keyOf(m.object.id()));
      if (i + 1 != movers_.size()) {
        movers_[i] = movers_.back();
        // The moved entry's key must point at its new slot; i stays put, so that entry is still
        // sampled this step.
        index_[keyOf(movers_[i].object.id())] = i;
      }
      movers_.pop_back();
      continue;
    }
    m.p0 = m.p1;
    m.q0 = m.q1;
    m.p1 = o->placement().position();
    m.q1 = o->placement().rotation();
    // Two samples are enough to blend, so the count stops at 2.
    m.steps = std::min(m.steps + 1, 2);
    ++i;
  }
}

void StepInterpolation::sceneCleared() {
  movers_.clear();
  index_.clear();
}

void StepInterpolation::drawPose(const SceneObject& object, Vec3& position, Quat& rotation) {
  position = object.placement().position();
  rotation = object.placement().rotation();
  auto it = index_.find(keyOf(object.handleId()));
  if (it == index_.end()) {
    Mover m;
    m.object = Ref<SceneObject>(const_cast<SceneObject*>(&object));
    m.p1 = position;
    m.q1 = rotation;
    index_[keyOf(object.handleId())] = movers_.size();
    movers_.push_back(m);
    return;
  }
  const Mover& m = movers_[it->second];
  if (m.steps < 2 || position != m.p1 || rotation != m.q1) return;
  const float alpha = clamp01(static_cast<float>(engine_->time().accumulator / Time::kFixedStep));
  position = glm::mix(m.p0, m.p1, alpha);
  rotation = glm::slerp(m.q0, m.q1, alpha);
}

}  // namespace eng
