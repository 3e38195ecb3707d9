/*
 * Registers the engine's component types with the global registry, one module after another.
 */
#include "platform/engine/EngineRegistration.h"

#include "platform/scene/TypeRegistry.h"

namespace eng {

void registerEngineTypes() {
  static bool done = false;
  if (done) return;
  // Set before the calls, so a nested call returns instead of registering twice.
  done = true;
  TypeRegistry& r = TypeRegistry::global();
  registerSceneTypes(r);
  registerTweenTypes(r);
  registerPhysicsTypes(r);
  registerAudioTypes(r);
  registerUiTypes(r);
  registerViewTypes(r);
  registerPathTypes(r);
  registerGlassTypes(r);
  registerServicesTypes(r);
}

}  // namespace eng
