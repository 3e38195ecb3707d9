/*
 * Turns a caught fault into one error line, placed by the component's type and object path, else
 * by the given object's path, else by the entry name alone.
 */
#include "platform/scene/FaultBoundary.h"

#include <string>

#include "platform/core/DiagLog.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"

namespace eng {

void reportFault(DiagLog& log, const Component* c, const char* entry, const char* what, const SceneObject* at) {
  std::string line;
  if (c) line = c->typeName() + " on '" + c->object().path() + "', " + entry + ": " + what;
  else if (at) line = "on '" + at->path() + "', " + entry + ": " + what;
  else line = std::string(entry) + ": " + what;
  log.error(line);
}

}  // namespace eng
