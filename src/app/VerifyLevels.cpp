#include "app/VerifyLevels.h"

#include <chrono>
#include <cmath>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/Autopilot.h"
#include "app/Session.h"
#include "core/GameManager.h"
#include "course/QuestionGates.h"
#include "hazards/Bridge.h"
#include "hazards/Obstacles.h"
#include "platform/physics/SpringJoint.h"
#include "platform/scene/Bindings.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// A profile folder of its own for each run, so no run sees another's progress and the player's is untouched.
class FreshProfile {
 public:
  // The counter is static, so successive profiles in one process get different names.
  // create_directory yields false for a folder that already exists, so a leftover from an earlier
  // process with the same id is skipped and the next number tried. After 100 failures dir_ stays
  // empty.
  FreshProfile() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    static int serial = 0;
    for (int tries = 0; tries < 100 && dir_.empty(); ++tries) {
      fs::path p = base / ("runner-verify-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
      if (fs::create_directory(p, ec)) dir_ = p.string();
    }
  }
  ~FreshProfile() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

struct Outcome {
  std::string name;  // the level object's name
  std::set<std::string> kinds;
  bool ended = false;
  bool played = false;  // a hazard run is played only on a level with a bridge or a cage
  LevelResult result;
  int errors = 0;
  std::vector<CourseChoice> choices;  // met in the run, in order
};

// What a level ends in when it is lost to a hazard: a fall off a bridge's deck or a cage's capture.
const char* hazardOf(eng::Engine& e) {
  bool bridge = false, cage = false;
  for (eng::Component* c : e.scene().components()) {
    if (c->object().destroyed() || !c->object().activeInScene()) continue;
    bridge |= dynamic_cast<Bridge*>(c) != nullptr;
    cage |= dynamic_cast<CageUpper*>(c) != nullptr;
  }
  return bridge ? "fall" : cage ? "capture" : nullptr;
}

// After a failed screen the course goes on (a character that fell is taken by a clean-up volume): this long
// of it must pass without an error line too.
constexpr double kAfterFailedSeconds = 5.0;
// Besides the check's own seed, the winning run is played on these many more (seeds 2, 3, ...).
constexpr uint64_t kOtherSeeds = 8;

// What a level holds, by the kinds courseKinds() and controllerKinds() name, from its object down.
void kindsUnder(const eng::SceneObject& o, std::set<std::string>& kinds) {
  static const std::pair<const char*, const char*> kByType[] = {
      {"Gates", "score gate"}, {"AccessoriesItem", "pickup"}, {"Gems", "gem"},     {"SelectSubject", "subject gate"},
      {"Block", "block set"},  {"CageUpper", "cage"},         {"Extras", "props"}, {"Bridge", "bridge"},
      {"SharkAttack", "water"}, {"Swimmer", "swimmer"},       {"DragInX", "DragInX"}, {"Rotate", "Rotate"},
      {"Player", "Player"},    {"DragMovement", "DragMovement"}, {"DragObject", "DragObject"},
  };
  for (const auto& c : o.components()) {
    const std::string& type = c->typeName();
    for (auto& [t, kind] : kByType)
      if (type == t) kinds.insert(kind);
    if (auto* quiz = dynamic_cast<QuestionGates*>(c.get())) kinds.insert(quiz->IsQuestionImg ? "picture quiz" : "quiz");
    if (auto* tb = dynamic_cast<eng::TriggerBinding*>(c.get())) {
      for (const auto& call : tb->calls) {
        if (call.operation == "PlayerCollidedWithWall") kinds.insert("corridor");
        // A death volume of an obstacle that hangs on no spring: a barrier (the cage is counted as the cage).
        if (auto* ob = dynamic_cast<Obstacles*>(call.resolved.get()); ob && call.operation == "DeathTrigger" &&
                                                                        !ob->object().get<eng::SpringJoint>())
          kinds.insert("barrier");
      }
    }
  }
  for (const eng::SceneObject* child : o.children())
    if (child && !child->destroyed()) kindsUnder(*child, kinds);
}

// Clears the caller's outputs, script and bounds so that only the loop in play() limits the run.
// The level is zero-based and goes in as a preference, appended after any the caller gave.
Options runOptions(const Options& base, const std::string& profile, const char* mode, int level) {
  Options o = base;
  o.profile = profile;
  o.autopilot = mode;
  o.levels = 1;
  o.trace.clear();
  o.script.clear();
  o.screenshot.clear();
  o.frames.reset();
  o.seconds.reset();
  if (!o.seed) o.seed = 1;
  o.prefs.push_back("currentLevel=" + std::to_string(level));
  return o;
}

Outcome play(const Options& base, Autopilot::Mode mode, int level, std::string& error,
             const std::vector<std::string>& wrongAt = {}) {
  Outcome out;
  FreshProfile profile;
  if (profile.dir().empty()) {
    error = "cannot make a temporary profile folder";
    return out;
  }
  const char* name = mode == Autopilot::Mode::Lose ? "lose" : "win";
  Options o = runOptions(base, profile.dir(), name, level);
  auto session = Session::open(o, error);
  if (!session) return out;
  eng::Engine& e = session->engine();
  if (mode == Autopilot::Mode::Hazard && !hazardOf(e)) {
    e.quit();
    return out;
  }
  out.played = true;
  if (GameManager* gm = GameManager::Instance.get(); gm && !gm->AllLevels.empty()) {
    const eng::SceneObject* layout = gm->AllLevels[size_t(level) % gm->AllLevels.size()].get();
    if (layout) {
      out.name = layout->name();
      out.kinds = levelKinds(*layout);
    }
  }
  // Every error line counts, from the scene's first frame to the last one run here.
  int sink = e.log().addSink([&out](eng::LogLevel l, const std::string&) { out.errors += l == eng::LogLevel::Error; });
  Autopilot pilot(e, mode, nullptr);
  pilot.takeWrongAt(wrongAt);
  const double dt = 1.0 / o.fps;
  // A level is well under three minutes; the bound keeps a stuck run from going on for ever.
  const long long limit = std::llround(180.0 * o.fps);
  for (long long f = 0; f < limit && !e.quitting() && pilot.results().empty(); ++f) {
    pilot.beforeFrame();
    e.runFrame(dt);
  }
  out.choices = pilot.choicesMet();
  if (!pilot.results().empty()) {
    out.ended = true;
    out.result = pilot.results().front();
    // Left alone on the failed screen, the finger up.
    if (!out.result.complete) {
      e.input().pointerUp();
      const long long after = std::llround(kAfterFailedSeconds * o.fps);
      for (long long f = 0; f < after && !e.quitting(); ++f) e.runFrame(dt);
    }
  }
  e.log().removeSink(sink);
  e.quit();
  return out;
}

// Returns -1 with `error` set when the session cannot open, and 0 when there is no game manager or
// its list is empty.
int levelCount(const Options& base, std::string& error) {
  FreshProfile profile;
  Options o = runOptions(base, profile.dir(), "win", 0);
  auto session = Session::open(o, error);
  if (!session) return -1;
  GameManager* gm = GameManager::Instance.get();
  int n = gm ? static_cast<int>(gm->AllLevels.size()) : 0;
  session->engine().quit();
  return n;
}

// How many of the costliest wrong choices the winning autopilot can take and still win: counting up from one
// wrong choice until the first count that loses (or every choice the level has). -1: the level is not won at all.
int slackOf(const Options& options, int level, const Outcome& win, std::string& error, int& errors) {
  if (!win.ended || !win.result.complete) return -1;
  const size_t n = win.choices.size();
  size_t k = 0;
  while (k < n) {
    Outcome o = play(options, Autopilot::Mode::Win, level, error, costliestChoices(win.choices, k + 1));
    errors += o.errors;
    if (!o.ended || !o.result.complete) break;
    ++k;
  }
  return int(k);
}

std::string cell(const Outcome& r) {
  char buf[64];
  if (!r.played) return "-";
  if (!r.ended) return "no end   -      -";
  std::snprintf(buf, sizeof buf, "%-8s %5.0f %6.1f s", r.result.complete ? "won" : "lost", double(r.result.score), r.result.playSeconds);
  return buf;
}

nlohmann::json readJson(const fs::path& file) {
  std::ifstream in(file);
  nlohmann::json j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  return in ? j : nlohmann::json();
}

// Walks a scene's objects: the path of the object each level include makes (its "name" beside the include, else
// the included file's own), and every GameManager's AllLevels.
struct SceneLevels {
  std::vector<std::pair<std::string, std::string>> included;  // file, object path
  std::set<std::string> allLevels;
};

void walkObjects(const fs::path& assets, const nlohmann::json& objects, const std::string& parent, SceneLevels& out) {
  if (!objects.is_array()) return;
  for (const auto& o : objects) {
    if (!o.is_object()) continue;
    std::string name = o.value("name", std::string());
    if (auto inc = o.find("include"); inc != o.end() && inc->is_string()) {
      const std::string file = inc->get<std::string>();
      if (name.empty()) {
        const nlohmann::json included = readJson(assets / file);
        if (included.is_object()) name = included.value("name", std::string());
      }
      out.included.emplace_back(file, parent.empty() ? name : parent + "/" + name);
      continue;
    }
    const std::string path = parent.empty() ? name : parent + "/" + name;
    if (auto comps = o.find("components"); comps != o.end() && comps->is_array()) {
      for (const auto& c : *comps) {
        if (!c.is_object() || c.value("type", std::string()) != "GameManager") continue;
        if (auto all = c.find("AllLevels"); all != c.end() && all->is_array())
          for (const auto& l : *all)
            if (l.is_string()) out.allLevels.insert(l.get<std::string>());
      }
    }
    if (auto kids = o.find("children"); kids != o.end()) walkObjects(assets, *kids, path, out);
  }
}

// A level's own number from its object's name ("Level12"), else its place in the list counted from 1.
int levelNumber(const std::string& name, int index) {
  const std::string head = "Level";
  if (name.size() > head.size() && name.size() <= head.size() + 6 && name.compare(0, head.size(), head) == 0 &&
      std::all_of(name.begin() + long(head.size()), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::stoi(name.substr(head.size()));
  return index + 1;
}

}  // namespace

std::set<std::string> levelKinds(const eng::SceneObject& level) {
  std::set<std::string> kinds;
  kindsUnder(level, kinds);
  return kinds;
}

const std::vector<std::string>& courseKinds() {
  static const std::vector<std::string> kinds = {"score gate", "pickup",  "gem",    "quiz",   "picture quiz", "subject gate",
                                                 "block set",  "barrier", "corridor", "cage", "props",        "bridge",
                                                 "water",      "swimmer"};
  return kinds;
}

const std::vector<std::string>& controllerKinds() {
  static const std::vector<std::string> kinds = {"DragInX", "Rotate", "Player", "DragMovement", "DragObject"};
  return kinds;
}

std::vector<std::string> curveFaults(const std::vector<CurveRow>& rows, bool allLevels) {
  std::vector<std::string> faults;
  auto say = [&](const CurveRow& r, const std::string& what) { faults.push_back("level " + std::to_string(r.number) + ": " + what); };
  std::vector<const CurveRow*> byNumber;
  for (const auto& r : rows) byNumber.push_back(&r);
  std::stable_sort(byNumber.begin(), byNumber.end(), [](const CurveRow* a, const CurveRow* b) { return a->number < b->number; });
  const CurveRow* previous = nullptr;
  for (const CurveRow* r : byNumber) {
    if (r->slack < 0) {
      say(*r, "not won, so it has no slack");
    } else {
      if (r->number <= 3 && r->slack < 3) say(*r, "slack " + std::to_string(r->slack) + ", below 3 on a level that teaches");
      if (r->number >= 30 && r->slack > 1) say(*r, "slack " + std::to_string(r->slack) + ", above 1 from level 30 on");
      if (previous && previous->slack >= 0 && (previous->number - 1) / kLevelsPerWorld == (r->number - 1) / kLevelsPerWorld &&
          r->slack > previous->slack)
        say(*r, "slack " + std::to_string(r->slack) + " rises from level " + std::to_string(previous->number) + "'s " +
                    std::to_string(previous->slack) + " within its world");
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.1f", r->winSeconds);
      if (r->winSeconds < 25.0 || r->winSeconds > 45.0) say(*r, std::string("its winning run lasts ") + buf + " s, outside 25-45 s");
    }
    previous = r;
  }
  if (allLevels) {
    auto need = [&](const std::vector<std::string>& kinds, int least) {
      for (const auto& k : kinds) {
        int n = 0;
        for (const auto& r : rows) n += r.kinds.count(k) > 0;
        if (n < least)
          faults.push_back(k + " is in " + std::to_string(n) + " level" + (n == 1 ? "" : "s") + ", fewer than " + std::to_string(least));
      }
    };
    need(courseKinds(), 4);
    need(controllerKinds(), 1);
  }
  return faults;
}

std::vector<std::string> unlistedLevelFiles(const std::string& assetDir, const std::string& sceneFile) {
  const fs::path assets(assetDir);
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(assets / "levels", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json" && it->is_regular_file(ec)) files.push_back("levels/" + it->path().filename().string());
  std::sort(files.begin(), files.end());
  SceneLevels levels;
  const nlohmann::json scene = readJson(assets / sceneFile);
  if (scene.is_object()) walkObjects(assets, scene.value("objects", nlohmann::json::array()), "", levels);
  std::vector<std::string> unlisted;
  for (const auto& f : files) {
    bool played = false;
    for (const auto& [file, path] : levels.included) played |= file == f && levels.allLevels.count(path) > 0;
    if (!played) unlisted.push_back(f);
  }
  return unlisted;
}

int verifyLevels(const Options& options, std::FILE* out) {
  std::string error;
  const std::string assets = options.assets.empty() ? defaultAssetDir() : options.assets;
  const std::vector<std::string> unlisted = unlistedLevelFiles(assets, options.scene);
  if (!unlisted.empty()) {
    for (const auto& f : unlisted)
      std::fprintf(out, "%s: a level file the scene does not play (not included in %s or not in GameManager's AllLevels)\n",
                   f.c_str(), options.scene.c_str());
    std::fprintf(out, "%zu level file%s not listed: run tools/scenegen/make_scene.py, which lists every file in %s/levels/\n",
                 unlisted.size(), unlisted.size() == 1 ? "" : "s", assets.c_str());
    return 1;
  }
  const int count = levelCount(options, error);
  if (count <= 0) {
    std::fprintf(stderr, "runner: --verify-levels: %s\n", count < 0 ? error.c_str() : "the scene has no levels");
    return 2;
  }
  auto started = std::chrono::steady_clock::now();
  std::fprintf(out, "%-6s  %-24s  %-24s  %-26s  %-5s  %-7s  %-6s  %s\n", "level", "win: result score time", "lose: result score time",
               "hazard: result score time", "slack", "choices", "errors", "verdict");
  int bad = 0;
  std::vector<CurveRow> rows;
  for (int level = 0; level < count; ++level) {
    Outcome win = play(options, Autopilot::Mode::Win, level, error);
    Outcome lose = play(options, Autopilot::Mode::Lose, level, error);
    // Where the level has a bridge or a cage, a run that falls or is caught: it must end the level as lost.
    Outcome hazard = play(options, Autopilot::Mode::Hazard, level, error);
    int errors = win.errors + lose.errors + hazard.errors;
    const int slack = slackOf(options, level, win, error, errors);
    const bool ok = win.ended && win.result.complete && lose.ended && !lose.result.complete &&
                    (!hazard.played || (hazard.ended && !hazard.result.complete)) && errors == 0;
    bad += !ok;
    const int number = levelNumber(win.name, level);
    rows.push_back({number, slack, win.ended && win.result.complete ? win.result.playSeconds : 0.0, win.kinds});
    std::fprintf(out, "%-6d  %-24s  %-24s  %-26s  %-5s  %-7zu  %-6d  %s\n", number, cell(win).c_str(), cell(lose).c_str(),
                 cell(hazard).c_str(), slack < 0 ? "-" : std::to_string(slack).c_str(), win.choices.size(), errors, ok ? "ok" : "FAIL");
    std::fflush(out);
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(out, "%d of %d levels as expected (won to win, lost to lose and to a fall or capture, no error line; slack: wrong choices a win survives) in %.1f s\n",
               count - bad, count, secs);
  // How many levels hold each element: every one must be met in several levels once the game has all of its.
  const bool all = count >= kFullGameLevels;
  auto counts = [&](const std::vector<std::string>& kinds) {
    std::string line;
    for (const auto& k : kinds) {
      int n = 0;
      for (const auto& r : rows) n += r.kinds.count(k) > 0;
      line += (line.empty() ? "" : ", ") + k + " " + std::to_string(n);
    }
    return line;
  };
  std::fprintf(out, "levels holding each course element: %s\n", counts(courseKinds()).c_str());
  std::fprintf(out, "levels holding each pointer controller: %s\n", counts(controllerKinds()).c_str());
  // The same wins on other seeds (the blocks' numbers and places, the right window, drawn at random), told but
  // not failed: a level a player loses with a good run on some seeds wants a look.
  std::string unlucky;
  int unluckyRuns = 0;
  for (int level = 0; level < count; ++level) {
    if (rows[size_t(level)].slack < 0) continue;
    std::string seeds;
    for (uint64_t seed = 2; seed < 2 + kOtherSeeds; ++seed) {
      Options other = options;
      other.seed = seed;
      Outcome o = play(other, Autopilot::Mode::Win, level, error);
      if (!o.ended || !o.result.complete) seeds += " " + std::to_string(seed);
    }
    if (!seeds.empty()) {
      unlucky += "seeds: level " + std::to_string(rows[size_t(level)].number) + "'s winning run lost on seed" + seeds + "\n";
      ++unluckyRuns;
    }
  }
  std::fprintf(out, "%sseeds: %s on seeds 2-%d too\n", unlucky.c_str(),
               unluckyRuns ? (std::to_string(unluckyRuns) + " level" + (unluckyRuns == 1 ? " was" : "s were") + " not won every time").c_str()
                           : "every level won",
               int(1 + kOtherSeeds));
  const std::vector<std::string> faults = curveFaults(rows, all);
  for (const auto& f : faults) std::fprintf(out, "curve: %s\n", f.c_str());
  std::fprintf(out, "curve: %s (slack >= 3 on levels 1-3, <= 1 from level 30 on, never rising within a world; wins of 25-45 s%s)\n",
               faults.empty() ? "ok" : "FAIL",
               all ? "; every course element in 4 levels or more, every controller in one" : "; element counts are checked once the game has its forty levels");
  bad += !faults.empty();
  return bad ? 1 : 0;
}

}  // namespace app
