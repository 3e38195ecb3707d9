// The runner's window and screenshot runs: SDL2 window, GL ES renderer, the frame loop.
#pragma once
#include <string>

#include "app/Options.h"
#include "app/Replay.h"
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
// With a replay, plays it back at its recorded pace in its recorded layout (stretched over the window).
bool playInWindow(const Options& options, const Script* script, int& status, std::string& reason, const Replay* replay = nullptr);

// Runs the game as a headless run does (fixed frames, the script), then draws the last frame offscreen at
// the screen size and writes it as a PNG. Returns the exit status.
// With a replay, the shot is of its last frame, by default at its layout's size.
int renderScreenshot(const Options& options, const Script* script, const Replay* replay = nullptr);

}  // namespace app
