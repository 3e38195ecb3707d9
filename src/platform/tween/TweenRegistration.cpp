/*
 * Adds SceneTweenSet to the type registry under its own name.
 */
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/tween/SceneTweenSet.h"

namespace eng {

void registerTweenTypes(TypeRegistry& r) { r.add<SceneTweenSet>("SceneTweenSet"); }

}  // namespace eng
