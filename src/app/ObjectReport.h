// The `inspect` script command: one trace event that shows an object as the game has it now, for tests
// and content authors.
#pragma once
#include <string>

#include "platform/core/Trace.h"

namespace eng {
class SceneObject;
}  // namespace eng

namespace app {

// path, found, and for a found object: active (in the scene), position (world), text (when it shows UI or
// world text) and components (by type: the registered settings and their current values).
eng::Trace::Fields inspectFields(const eng::SceneObject* object, const std::string& askedPath);

}  // namespace app
