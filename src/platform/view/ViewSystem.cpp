/*
 * Works out fog visibility by distance, keeps the list of candidate cameras, and hands a scene's
 * fog settings to the view system when its SceneSettings component is created. sceneCleared
 * restores default fog, so settings copied in before it would be lost.
 */
#include "platform/view/ViewSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/view/Camera.h"

namespace eng {

const std::vector<std::string>& enumNames(FogMode*) {
  static const std::vector<std::string> n{"Linear", "Exponential", "ExponentialSquared"};
  return n;
}

void FogSettings::describe(RecordBuilder<FogSettings>& r) {
  r.field("enabled", &FogSettings::enabled)
      .field("color", &FogSettings::color)
      .field("mode", &FogSettings::mode)
      .field("start", &FogSettings::start)
      .field("end", &FogSettings::end)
      .field("density", &FogSettings::density);
}

float FogSettings::visibility(float distance) const {
  if (!enabled) return 1.f;
  float d = std::max(0.f, distance);
  switch (mode) {
    case FogMode::Linear:
      // An empty band is a wall: clear before it, full fog from it on.
      if (!(end > start)) return d < end ? 1.f : 0.f;
      // With start 0 and end 300, a distance of 75 gives 225 / 300 = 0.75.
      return clamp01((end - d) / (end - start));
    case FogMode::Exponential: return clamp01(std::exp(-density * d));
    // At density 0.01 this matches the plain exponential at distance 100 (about 0.37) but falls
    // faster beyond it: at 200 it is about 0.02 against 0.14.
    case FogMode::ExponentialSquared: return clamp01(std::exp(-(density * d) * (density * d)));
  }
  return 1.f;
}

Camera* ViewSystem::mainCamera() {
  // Dead references go first, so the loop can dereference each camera without a null check.
  std::erase_if(cameras_, [](const Ref<Camera>& c) { return !c; });
  for (auto& ref : cameras_) {
    Camera* c = ref.get();
    if (c->live() && (c->isMain || c->object().compareTag("MainCamera"))) return c;
  }
  return nullptr;
}

void ViewSystem::addCamera(Camera& camera) {
  for (auto& c : cameras_)
    if (c == &camera) return;
  cameras_.emplace_back(&camera);
}

void ViewSystem::sceneCleared() {
  fog = FogSettings{};
  cameras_.clear();
}

void SceneSettings::describe(TypeBuilder<SceneSettings>& t) { t.setting("fog", &SceneSettings::fog); }

void SceneSettings::onCreate() { ViewSystem::of(engine()).fog = fog; }

}  // namespace eng
