// The runner's window and screenshot runs: SDL2 window, GL ES renderer, the frame loop.
#pragma once
#include <string>

#include "app/Options.h"
#include "app/Script.h"

namespace app {

// Whether the environment names a display to open a window on (DISPLAY, WAYLAND_DISPLAY, or a driver in
// SDL_VIDEODRIVER). Without one the runner goes headless at once: starting a video driver would only fail.
bool displayNamed();

// Plays in a window until it is closed, the bound (--frames, --seconds) is reached or the script ends, as
// a headless run would. False (with the reason) when no window could be opened, before anything of the
// game ran: the caller then runs headless. "No display" is found by starting the video driver, not by
// reading the environment; SDL's stand-in drivers without a screen count as none unless asked for.
// Otherwise `status` is the exit status.
bool playInWindow(const Options& options, const Script* script, int& status, std::string& reason);

// Runs the game as a headless run does (fixed frames, the script), then draws the last frame offscreen at
// the screen size and writes it as a PNG. Returns the exit status.
int renderScreenshot(const Options& options, const Script* script);

}  // namespace app
