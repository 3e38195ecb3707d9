#include "app/Options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace app {

const char* usageText() {
  return R"(runner: a casual 3D runner game.

Usage:
  runner                         open a window and play (falls back to --headless without a display)
  runner --headless [options]    run the game loop with no window, at full speed
  runner --validate FILE...      check scene, level and template files; exit 0 when all are sound
  runner --verify-levels         play every level to win and to lose; exit 0 when each ends as it should

Options:
  --seed N            seed of the random source (default: from the clock)
  --fps F             frames per second of game time (default 60)
  --frames N          stop after N frames
  --seconds S         stop after S seconds of game time
  --script FILE       scripted input, one command a line (see README)
  --trace FILE        write a JSON-lines trace of the run ("-" for standard output)
  --physics-hash FILE at each level end write a line with the hash of every body's position and velocity
                      (bit-exact) and of the trace so far ("-" for standard output)
  --profile DIR       folder of the player's profile store (default: the user's data folder)
  --assets DIR        folder of scenes/, levels/, templates/, sounds/ (default: the built-in assets)
  --scene FILE        scene file inside the assets (default scenes/game.json)
  --screen WxH        screen size in pixels (default 720x1560)
  --safe-area X,Y,W,H safe area in pixels (default: the whole screen)
  --clock ISO         start the local clock at this moment, e.g. 2026-12-23T10:00:00+01:00
                      with an optional zone: [Europe/Paris] or a POSIX rule [CET-1CEST,M3.5.0,M10.5.0/3]
  --autopilot MODE    steer the character by itself: win or lose
  --levels N          with --autopilot: play N levels (default 1)
  --screenshot FILE   render offscreen and write a PNG when the run ends
  --ui-report FILE    with --screenshot: write where each UI label landed, as JSON
  --pref KEY=VALUE    write a value into the profile before the scene loads (repeatable), e.g.
                      --pref totalGems=112.5 --pref currentLevel=3
  --help              show this text
)";
}

std::string shownInput(std::string_view text) {
  constexpr size_t kMax = 80;
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < kMax; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') out += {'\\', char(c)};
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else out += char(c);
  }
  out += "\"";
  if (text.size() > kMax) out += " (" + std::to_string(text.size() - kMax) + " more bytes)";
  return out;
}

namespace {
bool toDouble(const char* s, double& out) {
  char* end = nullptr;
  out = std::strtod(s, &end);
  return end && *end == '\0' && end != s && std::isfinite(out);
}
bool toLong(const char* s, long long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(s, &end, 10);
  return end && *end == '\0' && end != s && errno == 0;
}
}  // namespace

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs " + what;
        return nullptr;
      }
      return argv[++i];
    };
    double d;
    long long n;
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--seed") {
      const char* v = value("a number");
      if (!v) return false;
      if (!toLong(v, n) || n < 0) return error = "--seed needs a whole number, 0 or more", false;
      o.seed = uint64_t(n);
    } else if (a == "--fps") {
      const char* v = value("a number");
      if (!v) return false;
      if (!toDouble(v, d) || d < 1 || d > 1000) return error = "--fps needs a number from 1 to 1000", false;
      o.fps = d;
    } else if (a == "--frames") {
      const char* v = value("a number");
      if (!v) return false;
      if (!toLong(v, n) || n < 0) return error = "--frames needs a whole number, 0 or more", false;
      o.frames = n;
    } else if (a == "--seconds") {
      const char* v = value("a number");
      if (!v) return false;
      if (!toDouble(v, d) || d < 0 || d > 1e7) return error = "--seconds needs a number from 0 to 10000000", false;
      o.seconds = d;
    } else if (a == "--script") {
      const char* v = value("a file");
      if (!v) return false;
      o.script = v;
    } else if (a == "--trace") {
      const char* v = value("a file");
      if (!v) return false;
      o.trace = v;
    } else if (a == "--physics-hash") {
      const char* v = value("a file");
      if (!v) return false;
      o.physicsHash = v;
    } else if (a == "--profile") {
      const char* v = value("a folder");
      if (!v) return false;
      if (!*v) return error = "--profile needs a folder, not an empty text", false;
      o.profile = v;
    } else if (a == "--assets") {
      const char* v = value("a folder");
      if (!v) return false;
      o.assets = v;
    } else if (a == "--scene") {
      const char* v = value("a file");
      if (!v) return false;
      o.scene = v;
    } else if (a == "--screen") {
      const char* v = value("WxH");
      if (!v) return false;
      int w = 0, h = 0;
      char x = 0, extra = 0;
      if (std::sscanf(v, "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 16 || h < 16 || w > 16384 || h > 16384)
        return error = "--screen needs WxH with each side from 16 to 16384, e.g. 720x1560, not " + shownInput(v), false;
      o.screen = std::make_pair(w, h);
    } else if (a == "--safe-area") {
      const char* v = value("X,Y,W,H");
      if (!v) return false;
      o.safeArea = v;
    } else if (a == "--clock") {
      const char* v = value("an ISO time");
      if (!v) return false;
      o.clock = v;
    } else if (a == "--autopilot") {
      const char* v = value("win or lose");
      if (!v) return false;
      o.autopilot = v;
      if (o.autopilot != "win" && o.autopilot != "lose") return error = "--autopilot needs win or lose", false;
      o.headless = true;
    } else if (a == "--levels") {
      const char* v = value("a number");
      if (!v) return false;
      if (!toLong(v, n) || n < 1 || n > 100000) return error = "--levels needs a whole number from 1 to 100000", false;
      o.levels = int(n);
    } else if (a == "--ui-report") {
      const char* v = value("a file");
      if (!v) return false;
      o.uiReport = v;
    } else if (a == "--screenshot") {
      const char* v = value("a file");
      if (!v) return false;
      o.screenshot = v;
    } else if (a == "--pref") {
      const char* v = value("KEY=VALUE");
      if (!v) return false;
      if (!std::strchr(v, '=')) return error = "--pref needs KEY=VALUE, not " + shownInput(v), false;
      o.prefs.push_back(v);
    } else if (a == "--verify-levels") {
      o.verifyLevels = true;
    } else if (a == "--validate") {
      o.validateMode = true;
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) o.validate.push_back(argv[++i]);
      if (o.validate.empty()) return error = "--validate needs one or more files", false;
    } else {
      error = "unknown option " + shownInput(a) + " (see --help)";
      return false;
    }
  }
  return true;
}

}  // namespace app
