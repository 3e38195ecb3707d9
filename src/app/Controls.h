// Taps on UI controls by object, for scripts and the autopilot.
#pragma once

namespace eng {
class Engine;
class SceneObject;
}  // namespace eng

namespace app {

// A click on the control at this object, as a tap would. False when nothing there takes clicks.
bool clickControl(eng::Engine& engine, eng::SceneObject& object);

}  // namespace app
