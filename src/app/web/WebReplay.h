// A replay played in the page (?replay=FILE): unpaced, on a profile in memory (never the player's), its
// trace on the console, one picture drawn per animation frame. For tests that a run recorded anywhere
// plays the same game in the browser.
#pragma once
#include "app/Options.h"

namespace app {

// Fetches options.replay (gzip-compressed or plain; several, comma-separated, play one after another) and
// plays it. Messages go to the console.
void webPlayReplay(const Options& options);

}  // namespace app
