/*
 * Registers the SoundSource component with the type registry under its own name.
 */
#include "platform/audio/SoundSource.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

void registerAudioTypes(TypeRegistry& r) { r.add<SoundSource>("SoundSource"); }

}  // namespace eng
