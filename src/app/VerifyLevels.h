// `runner --verify-levels`: plays every level by itself, to win and to lose, and says whether each went as it should.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "app/Options.h"

namespace app {

// Plays each level of the scene twice on a fresh profile and a fixed seed: once with the autopilot in mode `win`,
// once in mode `lose`. Prints a table to `out`; returns 0 only when every level is won in the first run and lost
// in the second, 1 otherwise, 2 when the scene cannot be played at all.
// Each won level also gets its slack: the largest count k for which the winning autopilot, taking the wrong side at
// the k choices that cost the most score (earliest first on ties), still wins; counted up from 1 until a loss.
// Before any level is played, every level file in the assets' levels/ folder must be one the scene plays: the
// scene file includes it and GameManager's AllLevels names the object it makes. A file left out is reported
// and the check fails (1) without playing.
int verifyLevels(const Options& options, std::FILE* out);

// The level files ("levels/NAME.json") in ASSETS/levels/ that the scene file ASSETS/SCENE does not play, in
// name order. A scene file that cannot be read as JSON leaves every level file unlisted.
std::vector<std::string> unlistedLevelFiles(const std::string& assetDir, const std::string& sceneFile);

}  // namespace app
