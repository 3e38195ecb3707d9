#include "app/Controls.h"

namespace app {

bool clickControl(eng::Engine&, eng::SceneObject&) { return false; }

}  // namespace app
