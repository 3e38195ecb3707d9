/*
 * Supplies a registerPhysicsTypes that leaves the given registry untouched.
 */
#include "platform/engine/EngineTypes.h"

namespace eng {

void registerPhysicsTypes(TypeRegistry&) {}

}  // namespace eng
