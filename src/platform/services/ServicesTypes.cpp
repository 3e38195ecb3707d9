/*
 * Leaves the type registry it is given unchanged, as it registers no types.
 */
#include "platform/engine/EngineTypes.h"

namespace eng {

void registerServicesTypes(TypeRegistry&) {}

}  // namespace eng
