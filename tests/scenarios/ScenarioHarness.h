// Runs the real game scene headless with a script, a seed and a fresh profile, and reads back its trace.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace scenario {

struct Run {
  std::vector<nlohmann::json> events;
  std::string autopilotReport;
  int exitCode = 0;

  std::vector<nlohmann::json> of(const std::string& kind) const;
  // Events of a kind whose field equals the value.
  std::vector<nlohmann::json> where(const std::string& kind, const std::string& field, const nlohmann::json& value) const;
  // The last value written to a store key, or null.
  nlohmann::json lastPref(const std::string& key) const;
};

class Harness {
 public:
  Harness();
  ~Harness();
  const std::filesystem::path& profile() const { return profile_; }
  // Runs the script (a text, one command a line); the profile folder persists between runs of one harness.
  Run run(const std::string& script, uint64_t seed = 1, const std::string& extraAutopilot = "", int levels = 1, double fps = 60);
  // For the runs that follow: `--pref KEY=VALUE` values and the injected clock.
  std::vector<std::string> prefs;
  std::string clock = "2026-12-23T10:00:00+01:00";

 private:
  std::filesystem::path dir_, profile_;
  int runs_ = 0;
};

// The stored level number (0-based, as GameManager's currentLevel) that lays out the level object `layout`
// ("Level16"): its place in the game scene's AllLevels, so a test names a level by what it is, not by where
// it stands in the list. -1 when the scene lists no such level.
int storedLevelOf(const std::string& layout);
// The autopilot's report head for that level: "level N: " with N the shown number (stored + 1).
std::string reportOf(const std::string& layout);

}  // namespace scenario
