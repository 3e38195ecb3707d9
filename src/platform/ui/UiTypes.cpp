/*
 * Defines the UI type registration hook with an empty body, so it registers nothing.
 */
#include "platform/engine/EngineTypes.h"

namespace eng {

void registerUiTypes(TypeRegistry&) {}

}  // namespace eng
