// Haptic pulses on the desktop: a short rumble on the first haptic device or game controller, if any.
#pragma once
#include <memory>

#include "platform/services/Haptics.h"

namespace eng {

class DiagLog;

// A device for Haptics::setDevice, or null when nothing can rumble (the usual case on a desktop).
std::unique_ptr<HapticDevice> openSdlHaptics(DiagLog& log);

}  // namespace eng
