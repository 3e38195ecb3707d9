/*
 * Supplies a registerPathTypes that adds nothing; a program links one definition.
 */
#include "platform/engine/EngineTypes.h"

namespace eng {

void registerPathTypes(TypeRegistry&) {}

}  // namespace eng
