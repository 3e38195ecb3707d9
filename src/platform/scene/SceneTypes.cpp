/*
 * Defines registerSceneTypes with an empty body, so calling it registers nothing.
 */
#include "platform/engine/EngineTypes.h"

namespace eng {

void registerSceneTypes(TypeRegistry&) {}

}  // namespace eng
