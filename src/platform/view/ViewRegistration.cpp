/*
 * Adds the view component types to the given registry, each under a string that matches its class
 * name. The string is separate from the class, so renaming a class leaves the registered name
 * unchanged until the string is edited too.
 */
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/view/Animator.h"
#include "platform/view/Camera.h"
#include "platform/view/Material.h"
#include "platform/view/DrawnEffects.h"
#include "platform/view/ViewSystem.h"

namespace eng {

void registerViewTypes(TypeRegistry& r) {
  r.add<Camera>("Camera");
  r.add<Material>("Material");
  r.add<MeshRenderer>("MeshRenderer");
  r.add<SceneSettings>("SceneSettings");
  r.add<Animator>("Animator");
  r.add<Spin>("Spin");
  r.add<LimbSwing>("LimbSwing");
  r.add<StatePose>("StatePose");
  r.add<StateShow>("StateShow");
  r.add<ParticleBurst>("ParticleBurst");
  r.add<SkyColors>("SkyColors");
  r.add<CameraShake>("CameraShake");
  r.add<Flourish>("Flourish");
  r.add<Glance>("Glance");
  r.add<LabelFade>("LabelFade");
  r.add<PassFade>("PassFade");
}

}  // namespace eng
