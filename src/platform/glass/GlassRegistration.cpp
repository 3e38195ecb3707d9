/*
 * Adds the pane and splinter component types to the registry under their class names.
 */
#include "platform/engine/EngineRegistration.h"
#include "platform/glass/BreakablePane.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

void registerGlassTypes(TypeRegistry& r) {
  r.add<BreakablePane>("BreakablePane");
  r.add<GlassSplinter>("GlassSplinter");
}

}  // namespace eng
