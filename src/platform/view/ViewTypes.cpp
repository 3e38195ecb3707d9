/*
 * Defines a registerViewTypes that adds nothing to the registry it is given.
 */
#include "platform/engine/EngineTypes.h"

namespace eng {

void registerViewTypes(TypeRegistry&) {}

}  // namespace eng
