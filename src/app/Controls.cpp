/*
 * Both functions end in the UI system's own click; clickDirectly logs the object's path first and
 * drops the result, so a refused click goes unreported.
 */
#include "app/Controls.h"

#include "platform/engine/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UiSystem.h"

namespace app {

bool clickControl(eng::Engine& engine, eng::SceneObject& object) { return engine.ui().click(object); }

void clickDirectly(eng::Engine& engine, eng::SceneObject& object) {
  engine.log().warning("autopilot: no tap reaches '" + object.path() + "'; clicking it directly");
  clickControl(engine, object);
}

}  // namespace app
