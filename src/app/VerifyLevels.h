// `runner --verify-levels`: plays every level by itself, to win and to lose, and says whether each went as it should.
#pragma once
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/Options.h"

namespace eng {
class SceneObject;
}

namespace app {

// Plays each level of the scene twice on a fresh profile and a fixed seed: once with the autopilot in mode `win`,
// once in mode `lose`. Prints a table to `out`; returns 0 only when every level is won in the first run and lost
// in the second, 1 otherwise, 2 when the scene cannot be played at all.
// Each won level also gets its slack: the largest count k for which the winning autopilot, taking the wrong side at
// the k choices that cost the most score (earliest first on ties), still wins; counted up from 1 until a loss.
// Before any level is played, every level file in the assets' levels/ folder must be one the scene plays: the
// scene file includes it and GameManager's AllLevels names the object it makes. A file left out is reported
// and the check fails (1) without playing.
// After the table it prints how many levels hold each course element, plays each won level's winning run on seeds
// 2 to 9 too and names those lost on any (told, not failed), and checks the difficulty curve (curveFaults).
int verifyLevels(const Options& options, std::FILE* out);

// The course elements, hazards and pointer controllers a level layout holds, by the names courseKinds() and
// controllerKinds() give, from its object down.
std::set<std::string> levelKinds(const eng::SceneObject& level);

// One played level, for the curve's rules.
struct CurveRow {
  int number = 0;       // the level's own number (Level12 -> 12), else its place in the list
  int slack = -1;       // -1: not won
  double winSeconds = 0.0;
  std::set<std::string> kinds;  // the course elements and hazards it holds (levelKinds)
};

// The course elements and hazards every level is counted for, then the pointer controllers.
const std::vector<std::string>& courseKinds();
const std::vector<std::string>& controllerKinds();

// The game's difficulty rules, each broken one a line: slack at least 3 on levels 1 to 3, at most 1 from level 30
// on, never rising from one level to the next within a world (five levels each: 1-5, 6-10, ...); a winning run of
// 25 to 45 s. With `allLevels` (the game holds its forty levels) also every course element and hazard in 4 levels
// or more and every pointer controller in one or more.
std::vector<std::string> curveFaults(const std::vector<CurveRow>& rows, bool allLevels);

constexpr int kLevelsPerWorld = 5;
constexpr int kFullGameLevels = 40;

// The level files ("levels/NAME.json") in ASSETS/levels/ that the scene file ASSETS/SCENE does not play, in
// name order. A scene file that cannot be read as JSON leaves every level file unlisted.
std::vector<std::string> unlistedLevelFiles(const std::string& assetDir, const std::string& sceneFile);

}  // namespace app
