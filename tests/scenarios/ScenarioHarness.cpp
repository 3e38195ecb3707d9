/*
 * Plays a script or the autopilot through one headless app session and turns what the session
 * wrote into data a test can query. Each run writes its own trace into the harness's temporary
 * folder, while the profile folder beside it is shared, so a later run starts from what an earlier
 * one stored. The trace becomes one event per line, and the queries filter those events by
 * copying. Level lookups read the scene file directly and need no session.
 */
#include "ScenarioHarness.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/Options.h"
#include "app/Script.h"
#include "app/Session.h"
#include "GameRegistration.h"

namespace scenario {

std::vector<nlohmann::json> Run::of(const std::string& kind) const {
  std::vector<nlohmann::json> out;
  for (auto& e : events)
    if (e.value("event", "") == kind) out.push_back(e);
  return out;
}

std::vector<nlohmann::json> Run::where(const std::string& kind, const std::string& field, const nlohmann::json& value) const {
  std::vector<nlohmann::json> out;
  for (auto& e : of(kind))
    if (e.contains(field) && e[field] == value) out.push_back(e);
  return out;
}

nlohmann::json Run::lastPref(const std::string& key) const {
  nlohmann::json v;
  // Events stand in trace order, so the last write wins; with no write the value stays null.
  for (auto& e : where("pref", "key", key)) v = e["value"];
  return v;
}

namespace {
// Searches depth first, an object's own components before its children. Index 0 is a real hit, so
// the recursive result is tested with >= 0 and only -1 means not found.
int levelIndexIn(const nlohmann::json& objects, const std::string& path) {
  if (!objects.is_array()) return -1;
  for (const auto& o : objects) {
    for (const auto& c : o.value("components", nlohmann::json::array()))
      if (c.value("type", "") == "GameManager")
        for (size_t i = 0; i < c.value("AllLevels", nlohmann::json::array()).size(); ++i)
          if (c["AllLevels"][i] == path) return static_cast<int>(i);
    if (int i = levelIndexIn(o.value("children", nlohmann::json::array()), path); i >= 0) return i;
  }
  return -1;
}
}  // namespace

int storedLevelOf(const std::string& layout) {
  std::ifstream in(std::string(GAME_ASSET_DIR) + "/scenes/game.json");
  nlohmann::json scene = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!scene.is_object()) return -1;
  return levelIndexIn(scene.value("objects", nlohmann::json::array()), "Levels/" + layout);
}

// A stored 15 gives "level 16: "; a layout the scene does not list gives "level 0: ", which no
// listed level has.
std::string reportOf(const std::string& layout) { return "level " + std::to_string(storedLevelOf(layout) + 1) + ": "; }

Harness::Harness() {
  static int n = 0;
  // The process id keeps test processes running side by side apart, the counter the harnesses
  // within one process.
  dir_ = std::filesystem::temp_directory_path() / ("scenario-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
  profile_ = dir_ / "profile";
  std::filesystem::create_directories(profile_);
}

Harness::~Harness() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

Run Harness::run(const std::string& scriptText, uint64_t seed, const std::string& autopilot, int levels, double fps) {
  Run r;
  app::Options o;
  o.headless = true;
  o.fps = fps;
  o.seed = seed;
  o.profile = profile_.string();
  o.trace = (dir_ / ("trace" + std::to_string(runs_++) + ".jsonl")).string();
  o.clock = clock;
  o.prefs = prefs;
  o.autopilot = autopilot;
  if (!autopilot.empty()) o.levels = levels;
  std::string error;
  app::Script script;
  game::registerTypes();  // scripts name component types
  // The script is parsed even for an autopilot run, which then ignores it. A parse error or a
  // session that fails to open gives exit code 2, with the reason in autopilotReport.
  if (!app::parseScript("scenario", scriptText, script, error)) {
    r.exitCode = 2;
    r.autopilotReport = error;
    return r;
  }
  auto session = app::Session::open(o, error);
  if (!session) {
    r.exitCode = 2;
    r.autopilotReport = error;
    return r;
  }
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* report = open_memstream(&buf, &len);
  r.exitCode = autopilot.empty() ? session->runHeadless(&script) : session->runAutopilot(report);
  // Closing the stream is what makes buf and len final, so it comes before the copy; the buffer
  // then belongs to this function and is freed here.
  std::fclose(report);
  r.autopilotReport.assign(buf, len);
  std::free(buf);
  // The session is destroyed before its trace is read, so events it writes while closing are not
  // missed.
  session.reset();
  std::ifstream in(o.trace);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) r.events.push_back(nlohmann::json::parse(line));
  return r;
}

}  // namespace scenario
