/*
 * Turns the command line into an Options value. One pass over the arguments fills the fields and
 * stops at the first bad one with a message; the checks between options come after the loop, when
 * all fields are known, so the order in which options are typed does not matter to them. The
 * number helpers test the spelling of a value before the C library converts it. Messages quote
 * outside text through shownInput, which other sources of the runner call too.
 */
#include "app/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace app {

// The defaults named here are typed by hand. The frame rate and the scene stand again in Options,
// and 720x1560 stands in the safe-area check of parseOptions, so a change of one needs the others
// changed with it.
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
  --script FILE       scripted input, one command a line (see README); a file of at most 4 MiB
  --trace FILE        write a JSON-lines trace of the run ("-" for standard output)
  --physics-hash FILE at each level end write a line with the hash of every body's position and velocity
                      (bit-exact) and of the trace so far ("-" for standard output)
  --profile DIR       folder of the player's profile store (default: the user's data folder; a run with
                      any option that tests or reproduces it, --seed, --fps, --frames, --seconds, --script,
                      --trace, --physics-hash, --clock, --autopilot, --levels, --screenshot, --pref or
                      --record, plays on a temporary profile unless --profile names one)
  --assets DIR        folder of scenes/, levels/, templates/, sounds/ (default: the built-in assets)
  --scene FILE        scene file inside the assets (default scenes/game.json)
  --screen WxH        screen size in pixels (default 720x1560)
  --safe-area X,Y,W,H safe area in pixels (default: the whole screen)
  --clock ISO         start the local clock at this moment, e.g. 2026-12-23T10:00:00+01:00
                      with an optional zone: [Europe/Paris] or a POSIX rule [CET-1CEST,M3.5.0,M10.5.0/3]
  --autopilot MODE    steer the character by itself: win or lose
  --levels N          with --autopilot (or the headless demo): play N levels (default 1)
  --screenshot FILE   render offscreen and write a PNG when the run ends
  --ui-report FILE    with --screenshot: write where each UI label landed, as JSON
  --pref KEY=VALUE    write a value into the profile before the scene loads (repeatable), e.g.
                      --pref totalGems=112.5 --pref currentLevel=3
  --record FILE       write a replay of the run (its frame steps and input) when it ends
  --replay FILE       play a replay back, on a temporary profile: in a window at its recorded pace,
                      or with --headless at full speed (with --trace, --screenshot)
  --help              show this text
)";
}

// The cut is made on input bytes before escaping, so the result can be longer than 80 characters:
// 80 control bytes give 320. An input of 100 bytes shows its first 80 and then " (20 more bytes)".
// Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable.
std::string shownInput(std::string_view text) {
  constexpr size_t kMax = 80;
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < kMax; ++i) {
    // Unsigned, because a plain char may be signed: a byte of 0x80 or more would then be negative
    // and fall into the control-byte branch below.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') out += {'\\', char(c)};
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7f) {
      // Room enough for an escape of four characters, such as \x1f, and its terminating zero.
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
// Numbers as a person types them: decimal digits, no blanks, no hexadecimal, no "inf" or "nan" (strtod and
// strtoll take all of those quietly).
bool plainDecimal(const char* s, bool fraction) {
  // Walks the text once by hand: optional sign, digits, optional point and digits, optional
  // exponent. The last two, and the sign, are open to fractions alone.
  const char* p = s;
  // A whole number may carry no sign at all, so "-5" and "+5" both fail here, before a caller's
  // range check sees them.
  if (fraction && (*p == '+' || *p == '-')) ++p;
  // Counts the digits on both sides of the point together: ".5" and "5." pass, while "." and an
  // empty text fail.
  size_t digits = 0;
  while (*p >= '0' && *p <= '9') ++p, ++digits;
  if (fraction && *p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') ++p, ++digits;
  }
  if (digits == 0) return false;
  // An exponent needs a digit of its own: "1e3" and "1e-3" pass, "1e" and "1e+" do not.
  if (fraction && (*p == 'e' || *p == 'E')) {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!(*p >= '0' && *p <= '9')) return false;
    while (*p >= '0' && *p <= '9') ++p;
  }
  // The text must be used up. "12x" stops at the x and is refused, where strtod would have
  // returned 12.
  return *p == '\0';
}
// The spelling can be right and the value still too large: "1e999" becomes infinity and is refused
// by the last line. When the spelling is wrong, out is left as it was.
bool toDouble(const char* s, double& out) {
  if (!plainDecimal(s, true)) return false;
  out = std::strtod(s, nullptr);
  return std::isfinite(out);
}
// No end pointer is needed, since plainDecimal has already seen digits up to the end. What remains
// is overflow, which strtoll reports through errno; it does not clear errno on success, hence the
// reset first.
bool toLong(const char* s, long long& out) {
  if (!plainDecimal(s, false)) return false;
  errno = 0;
  out = std::strtoll(s, nullptr, 10);
  return errno == 0;
}

// "W" "x" "H" or "X,Y,W,H": plain numbers between the separators, nothing else.
bool splitNumbers(const std::string& text, char sep, size_t count, bool fraction, std::vector<double>& out) {
  // On failure out holds the parts read before the bad one, so callers must test the result before
  // they index it.
  out.clear();
  size_t start = 0;
  for (size_t k = 0; k < count; ++k) {
    // The last part runs to the end of the text, so a separator too many lands inside it and fails
    // as a number: "1,2,3,4,5" with a count of 4 ends in the part "4,5". A separator too few gives
    // npos.
    size_t end = k + 1 < count ? text.find(sep, start) : text.size();
    if (end == std::string::npos) return false;
    std::string part = text.substr(start, end - start);
    double d = 0;
    long long n = 0;
    if (fraction ? !toDouble(part.c_str(), d) : !toLong(part.c_str(), n)) return false;
    out.push_back(fraction ? d : double(n));
    // Stays within the text even when it ends in a separator: for "720x" the next part starts at
    // 4, the text's size, and is empty, which the number check refuses.
    start = end + 1;
  }
  return true;
}
}  // namespace

// Fields set before an error stay set, so the result is of use only when this returns true. A
// repeated option overwrites its earlier value, but --pref and --validate add to their lists.
// --help does not end the parsing: a bad option after it still fails.
bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Every option's value is something: an empty text is never a file, a folder or a number.
    auto value = [&](const char* what) -> const char* {
      // Taking the value moves i past it, so a branch must call this once. Whatever comes next is
      // the value, even when it starts with dashes; a lone "-" has to pass, as it names standard
      // output.
      if (i + 1 >= argc) {
        error = a + " needs " + what;
        return nullptr;
      }
      const char* v = argv[++i];
      if (!*v) {
        error = a + " needs " + what + ", not an empty text";
        return nullptr;
      }
      return v;
    };
    // Returns false so that a branch can set the message and leave parseOptions in one statement.
    auto refuse = [&](const std::string& why, const char* v) {
      error = a + " needs " + why + ", not " + shownInput(v);
      return false;
    };
    // Scratch values shared by the branches. They start unset and are read after a conversion
    // succeeded, which the order of the || tests below ensures.
    double d;
    long long n;
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--seed") {
      const char* v = value("a number");
      if (!v) return false;
      // The seed is read as a signed number, so the largest one accepted is 9223372036854775807,
      // half of what the 64-bit field could hold.
      if (!toLong(v, n) || n < 0) return refuse("a whole number, 0 or more", v);
      o.seed = uint64_t(n);
    } else if (a == "--fps") {
      const char* v = value("a number");
      if (!v) return false;
      if (!toDouble(v, d) || d < 1 || d > 1000) return refuse("a number from 1 to 1000", v);
      o.fps = d;
      o.fpsGiven = true;
    } else if (a == "--frames") {
      const char* v = value("a number");
      if (!v) return false;
      if (!toLong(v, n) || n < 0) return refuse("a whole number, 0 or more", v);
      o.frames = n;
    } else if (a == "--seconds") {
      const char* v = value("a number");
      if (!v) return false;
      if (!toDouble(v, d) || d < 0 || d > 1e7) return refuse("a number from 0 to 10000000", v);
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
      std::vector<double> wh;
      // splitNumbers must come first: it guarantees the two elements that the range tests index.
      // Whole numbers are asked for, so "720.5x1560" is refused.
      if (!splitNumbers(v, 'x', 2, false, wh) || wh[0] < 16 || wh[1] < 16 || wh[0] > 16384 || wh[1] > 16384)
        return refuse("WxH with each side from 16 to 16384, e.g. 720x1560", v);
      o.screen = std::make_pair(int(wh[0]), int(wh[1]));
    } else if (a == "--safe-area") {
      const char* v = value("X,Y,W,H");
      if (!v) return false;
      std::vector<double> r;
      // Four finite numbers can still add up to infinity, as 1e308,1e308,1,1 does; the sum is
      // tested so that the edges computed from them stay finite.
      if (!splitNumbers(v, ',', 4, true, r) || r[0] < 0 || r[1] < 0 || !(r[2] > 0) || !(r[3] > 0) ||
          !std::isfinite(r[0] + r[1] + r[2] + r[3]))
        return refuse("X,Y,W,H in pixels, e.g. 0,60,720,1440", v);
      // Kept as text and split again after the loop, because --screen, which sets its bounds, may
      // follow later on the command line.
      o.safeArea = v;
    } else if (a == "--clock") {
      const char* v = value("an ISO time");
      if (!v) return false;
      o.clock = v;
    } else if (a == "--autopilot") {
      const char* v = value("win or lose");
      if (!v) return false;
      o.autopilot = v;
      if (o.autopilot != "win" && o.autopilot != "lose") return refuse("win or lose", v);
      // The autopilot implies a headless run, so the checks after the loop treat it as one even
      // when --headless was not typed.
      o.headless = true;
    } else if (a == "--levels") {
      const char* v = value("a number");
      if (!v) return false;
      if (!toLong(v, n) || n < 1 || n > 100000) return refuse("a whole number from 1 to 100000", v);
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
      // Looks for the equals sign alone. Whether the key exists and the value has its type is
      // decided in writePrefOption.
      if (!std::strchr(v, '=')) return refuse("KEY=VALUE", v);
      o.prefs.push_back(v);
    } else if (a == "--record") {
      const char* v = value("a file");
      if (!v) return false;
      if (!*v) return error = "--record needs a file, not an empty text", false;
      o.record = v;
    } else if (a == "--replay") {
      const char* v = value("a file");
      if (!v) return false;
      if (!*v) return error = "--replay needs a file, not an empty text", false;
      o.replay = v;
    } else if (a == "--verify-levels") {
      o.verifyLevels = true;
    } else if (a == "--validate") {
      o.validateMode = true;
      // Takes file names up to the next argument that starts with two dashes, so other options may
      // follow the list. A name with a single dash in front counts as a file.
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
        if (!*argv[i + 1]) return error = "--validate needs files, not an empty text", false;
        o.validate.push_back(argv[++i]);
      }
      if (o.validate.empty()) return error = "--validate needs one or more files", false;
    } else {
      error = "unknown option " + shownInput(a) + " (see --help)";
      return false;
    }
  }
  // Options that only mean something with another: alone they would be ignored without a word.
  if (!o.uiReport.empty() && o.screenshot.empty()) return error = "--ui-report needs --screenshot", false;
  // The safe area lies on the screen it is given for (--screen, else the reference phone's): one reaching
  // past its edges would lay the game out where nothing is shown.
  if (o.safeArea && (o.headless || !o.screenshot.empty())) {
    // A run in a window skips this check. For the others, 0,60,720,1500 on the default screen ends
    // exactly at 1560 and passes, while 0,61,720,1500 ends at 1561 and is refused. The slack of a
    // thousandth of a pixel absorbs rounding in fractional values.
    std::vector<double> r;
    const int w = o.screen ? o.screen->first : 720, h = o.screen ? o.screen->second : 1560;
    if (splitNumbers(*o.safeArea, ',', 4, true, r) && (r[0] + r[2] > w + 1e-3 || r[1] + r[3] > h + 1e-3))
      return error = "--safe-area " + shownInput(*o.safeArea) + " reaches past the " + std::to_string(w) + " x " +
                     std::to_string(h) + " screen",
             false;
  }
  if (!o.script.empty() && !o.autopilot.empty())
    return error = "--script and --autopilot both steer the run (the autopilot would leave the script unread): give one", false;
  // --levels counts the autopilot's levels: the headless demo's too, which nothing else bounds.
  const bool demo = o.headless && o.script.empty() && !o.frames && !o.seconds && o.screenshot.empty();
  // The demo test asks whether --frames and --seconds were given, not for their values, so
  // --frames 0 also makes the run no demo.
  if (o.levels && o.autopilot.empty() && !demo)
    return error = "--levels needs --autopilot win or lose (or the headless demo: no --script, --frames, --seconds)", false;
  // A replay plays the recorded run as it was: what would change it is refused, not ignored.
  if (!o.replay.empty()) {
    // What is not in this table passes beside --replay, for example --screen, --fps and --frames.
    // Options keeps no flag for a given --scene, so it is compared with the default: naming the
    // default scene outright is accepted.
    const std::pair<bool, const char*> changes[] = {
        {!o.script.empty(), "--script"}, {!o.autopilot.empty(), "--autopilot"}, {!o.profile.empty(), "--profile"},
        {!o.prefs.empty(), "--pref"},    {o.seed.has_value(), "--seed"},      {o.clock.has_value(), "--clock"},
        {o.safeArea.has_value(), "--safe-area"}, {!o.record.empty(), "--record"}, {o.levels.has_value(), "--levels"},
        {o.scene != Options().scene, "--scene"}};
    // The first match in table order is the one named, whatever the order on the command line.
    for (const auto& [given, name] : changes)
      if (given) return error = std::string("--replay plays the run as it was recorded; it takes no ") + name, false;
  }
  return true;
}

}  // namespace app
