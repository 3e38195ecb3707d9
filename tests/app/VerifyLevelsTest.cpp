// A level file the scene does not play is never skipped in silence: --verify-levels names it and fails before
// playing, and the scene generator lists every file in assets/levels/.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/VerifyLevels.h"

namespace fs = std::filesystem;

namespace {

int run(const std::string& cmd, std::string& output) {
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TempDir {
 public:
  explicit TempDir(const std::string& name) : path_(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

}  // namespace

TEST(VerifyLevels, TheShippedSceneListsEveryLevelFile) {
  EXPECT_EQ(app::unlistedLevelFiles(GAME_ASSET_DIR, "scenes/game.json"), std::vector<std::string>{});
}

TEST(VerifyLevels, FindsEveryLevelFileTheScenePlaysNot) {
  const std::string gm = R"({"name": "Managers", "components": [{"type": "GameManager", "AllLevels": ["Levels/A", "Levels/Renamed"]}]})";
  struct Case {
    const char* what;
    std::string levels;  // the Levels object's children
    std::vector<std::string> unlisted;
  };
  const Case cases[] = {
      {"every file included and in AllLevels", R"({"include": "levels/a.json"}, {"include": "levels/b.json", "name": "Renamed"})", {}},
      {"a file not included", R"({"include": "levels/a.json"})", {"levels/b.json"}},
      {"included, but its object is not in AllLevels", R"({"include": "levels/a.json"}, {"include": "levels/b.json"})", {"levels/b.json"}},
      {"no level included", "", {"levels/a.json", "levels/b.json"}},
  };
  for (const auto& c : cases) {
    TempDir dir("verify-unlisted");
    write(dir.path() / "levels/a.json", R"({"name": "A"})");
    write(dir.path() / "levels/b.json", R"({"name": "B"})");
    write(dir.path() / "levels/notes.txt", "not a level");
    write(dir.path() / "scenes/game.json", R"({"name": "game", "objects": [)" + gm + R"(, {"name": "Levels", "children": [)" + c.levels + "]}]}");
    EXPECT_EQ(app::unlistedLevelFiles(dir.path().string(), "scenes/game.json"), c.unlisted) << c.what;
  }
  TempDir dir("verify-unreadable");
  write(dir.path() / "levels/a.json", R"({"name": "A"})");
  write(dir.path() / "scenes/game.json", "not JSON");
  EXPECT_EQ(app::unlistedLevelFiles(dir.path().string(), "scenes/game.json"), std::vector<std::string>{"levels/a.json"});
}

// A contributor's new level file: the check fails at once and names it; the generator then lists it.
TEST(VerifyLevels, ANewLevelFileFailsTheCheckUntilTheGeneratorListsIt) {
  TempDir dir("verify-new-level");
  const fs::path assets = dir.path() / "assets";
  fs::copy(GAME_ASSET_DIR, assets, fs::copy_options::recursive);
  fs::copy_file(assets / "levels/level36.json", assets / "levels/garden.json");
  {
    std::string text;
    std::ifstream in(assets / "levels/garden.json");
    text.assign(std::istreambuf_iterator<char>(in), {});
    const auto at = text.find("\"Level36\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 9, "\"Garden\"");
    std::ofstream(assets / "levels/garden.json") << text;
  }
  std::string out;
  EXPECT_EQ(run("'" + std::string(RUNNER_PATH) + "' --verify-levels --assets '" + assets.string() + "'", out), 1) << out;
  EXPECT_NE(out.find("levels/garden.json: a level file the scene does not play"), std::string::npos) << out;
  EXPECT_NE(out.find("1 level file not listed: run tools/scenegen/make_scene.py"), std::string::npos) << out;
  EXPECT_EQ(out.find("level  "), std::string::npos) << "no level is played before the listing is right:\n" << out;

  const fs::path generator = fs::path(GAME_ASSET_DIR).parent_path() / "tools/scenegen/make_scene.py";
  std::string gen;
  ASSERT_EQ(run("python3 '" + generator.string() + "' --assets '" + assets.string() + "'", gen), 0) << gen;
  EXPECT_EQ(app::unlistedLevelFiles(assets.string(), "scenes/game.json"), std::vector<std::string>{});
}

// The slack's wrong choices: the dearest first, the earliest met first where two cost the same.
TEST(VerifyLevels, SlackTakesTheCostliestChoicesEarliestFirstOnTies) {
  const std::vector<app::CourseChoice> met = {{"Gates1", 30.f}, {"Quiz1", 10.f}, {"Blocks", 45.f}, {"Gates2", 45.f}, {"Quiz2", 10.f}};
  struct Case {
    size_t k;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {0, {}},
      {1, {"Blocks"}},
      {2, {"Blocks", "Gates2"}},
      {3, {"Blocks", "Gates2", "Gates1"}},
      {4, {"Blocks", "Gates2", "Gates1", "Quiz1"}},
      {9, {"Blocks", "Gates2", "Gates1", "Quiz1", "Quiz2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(app::costliestChoices(met, c.k), c.keys) << c.k;
}

// Every level line of the check carries its slack and the number of choices the win met, and a level's slack never
// exceeds its choices.
TEST(VerifyLevels, ReportsEachLevelsSlack) {
  std::string out;
  ASSERT_EQ(run("'" + std::string(RUNNER_PATH) + "' --verify-levels", out), 0) << out;
  std::istringstream lines(out);
  std::string line;
  int levels = 0;
  while (std::getline(lines, line)) {
    std::istringstream cols(line);
    int level = 0;
    if (!(cols >> level)) continue;
    std::vector<std::string> words;
    for (std::string w; cols >> w;) words.push_back(w);
    if (words.empty() || (words.back() != "ok" && words.back() != "FAIL")) continue;  // the summary line
    // won SCORE TIME s, lost SCORE TIME s, [lost SCORE TIME s | -], slack, choices, errors, verdict
    ASSERT_GE(words.size(), 4u) << line;
    const int slack = std::stoi(words[words.size() - 4]);
    const int choices = std::stoi(words[words.size() - 3]);
    EXPECT_GE(slack, 0) << line;
    EXPECT_LE(slack, choices) << line;
    EXPECT_GT(choices, 0) << line;
    ++levels;
  }
  EXPECT_GE(levels, 8) << out;
}
