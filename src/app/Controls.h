// Taps on UI controls by object, for scripts and the autopilot.
#pragma once

namespace eng {
class Engine;
class SceneObject;
}  // namespace eng

namespace app {

// A click on the control at this object, as a tap would. False when nothing there takes clicks.
bool clickControl(eng::Engine& engine, eng::SceneObject& object);
// The autopilot's way past a control no tap reaches (covered, or without a rectangle): a warning that
// names it, then a click. A replay does the same at the same frame.
void clickDirectly(eng::Engine& engine, eng::SceneObject& object);

}  // namespace app
