// The runner's command line.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct Options {
  bool help = false;
  bool headless = false;
  std::optional<uint64_t> seed;
  double fps = 60.0;
  bool fpsGiven = false;  // --fps on the command line, even at the default rate
  std::optional<long long> frames;
  std::optional<double> seconds;
  std::string script;
  std::string trace;
  std::string physicsHash;  // one line per level end: the physics world's fingerprint
  std::string profile;
  std::string assets;
  std::string scene = "scenes/game.json";
  std::vector<std::string> validate;
  bool validateMode = false;
  bool verifyLevels = false;
  std::optional<std::pair<int, int>> screen;
  std::optional<std::string> safeArea;
  std::optional<std::string> clock;
  std::string autopilot;  // "win" or "lose"
  std::optional<int> levels;
  std::string screenshot;
  std::string uiReport;  // with a screenshot: the drawn labels' boxes and colours
  std::vector<std::string> prefs;  // KEY=VALUE, written into the profile before the scene loads
  std::string record;  // write a replay of the run to this file when it ends
  std::string replay;  // play this replay back (on a temporary profile)
};

// Returns false with a message for a bad command line.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);
const char* usageText();
// Outside input as a message shows it: quoted, at most about 80 characters, control bytes escaped.
std::string shownInput(std::string_view text);

}  // namespace app
