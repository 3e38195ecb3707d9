// `runner --verify-levels`: plays every level by itself, to win and to lose, and says whether each went as it should.
#pragma once
#include <cstdio>

#include "app/Options.h"

namespace app {

// Plays each level of the scene twice on a fresh profile and a fixed seed: once with the autopilot in mode `win`,
// once in mode `lose`. Prints a table to `out`; returns 0 only when every level is won in the first run and lost
// in the second, 1 otherwise, 2 when the scene cannot be played at all.
int verifyLevels(const Options& options, std::FILE* out);

}  // namespace app
