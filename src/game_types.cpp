// Registers every game component type with the engine's type registry.
#include "game_types.h"

#include "platform/scene/TypeRegistry.h"

namespace game {

void registerTypes() {}

}  // namespace game
