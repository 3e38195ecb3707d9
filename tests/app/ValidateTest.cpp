/*
 * Runs the runner's `--validate` on shipped and on deliberately broken files, and reads its exit
 * status and messages: 0 when the files are sound, 1 when one is not. Broken files are written to
 * a temporary folder, and the message must give the file and the JSON path of the fault. One test
 * starts no program; it measures the level files and counts the lazy includes in the scene
 * directly.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// The brackets make a subshell, so `2>&1` covers every command in a chain such as `cd ... &&
// runner`, and the `cd` ends with it. Output is appended; callers clear it between runs.
int shell(const std::string& command, std::string& output) {
  std::string cmd = "(" + command + ") 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runner(const std::string& args, std::string& output) { return shell(std::string("'") + RUNNER_PATH + "' " + args, output); }

TEST(Validate, ShippedSceneIsSoundAndABrokenFileIsNamedWithItsJsonPath) {
  std::string out;
  EXPECT_EQ(runner("--validate scenes/game.json", out), 0) << out;
  fs::path dir = fs::temp_directory_path() / ("validate-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  // Valid JSON with a number where a list belongs, so the fault is one of content and has a JSON
  // path to report.
  std::ofstream(dir / "scenes" / "bad.json") << R"({"objects": [{"name": "A", "components": [{"type": "GameManager", "AllLevels": 3}]}]})";
  out.clear();
  EXPECT_EQ(runner("--assets '" + dir.string() + "' --validate scenes/bad.json", out), 1);
  EXPECT_NE(out.find("scenes/bad.json: /objects/0/components/0/AllLevels: expected a list"), std::string::npos) << out;
  out.clear();
  EXPECT_EQ(runner("--help", out), 0);
  EXPECT_NE(out.find("--validate FILE"), std::string::npos);
  fs::remove_all(dir);
}

// Every level file is a composition of element files, small enough that forty stay within the browser's
// download (under 30 KB each), and the scene makes each level's objects only when it comes up (lazy).
TEST(Validate, EveryLevelFileIsSmallAndEveryLevelIsMadeWhenItComesUp) {
  const fs::path assets = fs::path(GAME_ASSET_DIR);
  int levels = 0;
  for (auto& f : fs::directory_iterator(assets / "levels")) {
    if (f.path().extension() != ".json") continue;
    ++levels;
    EXPECT_LT(fs::file_size(f.path()), 30u * 1024u) << f.path().filename() << ": compose it from element files (docs/content.md)";
  }
  EXPECT_GE(levels, 8);
  std::ifstream in(assets / "scenes/game.json");
  const std::string scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int lazy = 0;
  // Each hit moves the start one character on, so the next search cannot find it again. The text
  // is matched exactly, with one space after the colon; written otherwise, an include would not be
  // counted.
  for (size_t at = 0; (at = scene.find("\"lazy\": true", at)) != std::string::npos; ++at) ++lazy;
  EXPECT_EQ(lazy, levels) << "every level include in scenes/game.json is lazy";
}

// Paths as the shell gives them, from the current folder; level and template files checked on their own,
// against the scene that uses them.
TEST(Validate, ShellPathsAndLevelAndTemplateFilesOnTheirOwn) {
  std::string root = fs::path(GAME_ASSET_DIR).parent_path().string();
  // RUNNER_PATH is joined to its neighbours as adjacent string literals, so it must be defined as
  // a quoted string.
  const std::string run = "'" RUNNER_PATH "' --validate ";
  std::string out;
  EXPECT_EQ(shell("cd '" + root + "' && " + run + "assets/scenes/game.json assets/levels/level1.json assets/templates/sparkle.json", out), 0)
      << out;
  EXPECT_NE(out.find("assets/levels/level1.json: ok"), std::string::npos) << out;
  out.clear();
  // The same kind of check from inside the levels folder: a bare file name and a path with `..`
  // must both be resolved from there.
  EXPECT_EQ(shell("cd '" + root + "/assets/levels' && " + run + "level6.json ../templates/sparkle.json", out), 0) << out;
  EXPECT_NE(out.find("../templates/sparkle.json: ok"), std::string::npos) << out;

  fs::path dir = fs::temp_directory_path() / ("validate-level-" + std::to_string(::getpid()));
  fs::create_directories(dir / "levels");
  std::ofstream(dir / "levels" / "broken.json") << R"({"name": "L", "components": [{"type": "Gates", "goodScore": "many"}]})";
  out.clear();
  EXPECT_EQ(runner("--validate '" + (dir / "levels" / "broken.json").string() + "'", out), 1) << out;
  EXPECT_NE(out.find("levels/broken.json: /components/0/goodScore"), std::string::npos) << out;
  // The file holds a single object, as a level does, so the complaint must be about goodScore and
  // not that it is no scene.
  EXPECT_EQ(out.find("expected a scene"), std::string::npos) << out;
  fs::remove_all(dir);
}

}  // namespace
