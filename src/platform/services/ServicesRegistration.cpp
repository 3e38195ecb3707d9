/*
 * Supplies the services' type registration step, which leaves the registry unchanged.
 */
#include "platform/engine/EngineRegistration.h"

namespace eng {

void registerServicesTypes(TypeRegistry&) {}

}  // namespace eng
