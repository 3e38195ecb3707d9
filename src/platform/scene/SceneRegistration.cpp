/*
 * Registers two binding component types under the names used to look them up.
 */
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Bindings.h"

namespace eng {

void registerSceneTypes(TypeRegistry& r) {
  r.add<TriggerBinding>("TriggerBinding");
  r.add<ActivationBinding>("ActivationBinding");
}

}  // namespace eng
