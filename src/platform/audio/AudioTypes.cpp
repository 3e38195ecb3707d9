/*
 * Defines registerAudioTypes with an empty body: calling it registers nothing.
 */
#include "platform/engine/EngineTypes.h"

namespace eng {

void registerAudioTypes(TypeRegistry&) {}

}  // namespace eng
