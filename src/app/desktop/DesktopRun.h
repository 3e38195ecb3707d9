// The runner's window and screenshot runs: SDL2 window, GL ES renderer, the frame loop.
#pragma once
#include <string>

#include "app/Options.h"
#include "app/Script.h"

namespace app {

// A display to open a window on: DISPLAY or WAYLAND_DISPLAY, or a video driver named in SDL_VIDEODRIVER.
bool displayAvailable();

// Plays in a window until it is closed. False (with the reason) when no window could be opened, before
// anything of the game ran: the caller then runs headless. Otherwise `status` is the exit status.
bool playInWindow(const Options& options, int& status, std::string& reason);

// Runs the game as a headless run does (fixed frames, the script), then draws the last frame offscreen at
// the screen size and writes it as a PNG. Returns the exit status.
int renderScreenshot(const Options& options, const Script* script);

}  // namespace app
