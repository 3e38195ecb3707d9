/*
 * Puts CoursePath into the type registry under the name "CoursePath".
 */
#include "platform/engine/EngineRegistration.h"
#include "platform/path/CoursePath.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

void registerPathTypes(TypeRegistry& r) { r.add<CoursePath>("CoursePath"); }

}  // namespace eng
