/*
 * Passes a click on a scene object to the engine's UI system.
 */
#include "app/Controls.h"

#include "platform/engine/Engine.h"
#include "platform/ui/UiSystem.h"

namespace app {

bool clickControl(eng::Engine& engine, eng::SceneObject& object) { return engine.ui().click(object); }

}  // namespace app
