/*
 * Leaves the registry untouched: tweens add no types to it.
 */
#include "platform/engine/EngineTypes.h"

namespace eng {

void registerTweenTypes(TypeRegistry&) {}

}  // namespace eng
