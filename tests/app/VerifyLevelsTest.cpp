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
#include "GameFixture.h"
#include "platform/services/PrefStore.h"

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
  // The wins are tried on more seeds too, and the check says how that went.
  EXPECT_NE(out.find(" on seeds 2-9 too\n"), std::string::npos) << out;
  // The game's own levels are won on all of them (level 40's wide fence once left a strip at the lane's edge
  // that looked like a way past it: the cheapest block behind it drew the run into the fence on seed 4).
  EXPECT_NE(out.find("seeds: every level won on seeds 2-9 too\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\ncurve: ok ("), std::string::npos) << out;
}

// The curve's rules, each broken one named: the teaching levels forgive three, the last worlds one at most, a
// world's levels never forgive more than the one before, a win lasts 25 to 45 s, and with all forty levels
// every element is met in four of them.
TEST(VerifyLevels, TheCurveRulesNameEachLevelThatBreaksThem) {
  using Row = app::CurveRow;
  auto rows = [](std::vector<std::pair<int, int>> slacks) {
    std::vector<Row> out;
    for (auto [n, s] : slacks) out.push_back({n, s, 30.0, {}});
    return out;
  };
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::vector<std::string> faults;
  };
  std::vector<Row> slow = rows({{1, 3}, {2, 3}});
  slow[1].winSeconds = 45.5;
  std::vector<Row> quick = rows({{1, 3}});
  quick[0].winSeconds = 24.9;
  const Case cases[] = {
      {"a curve that keeps the rules", rows({{1, 4}, {2, 3}, {3, 3}, {5, 2}, {6, 3}, {10, 2}, {29, 2}, {30, 1}, {40, 0}}), {}},
      {"a teaching level that forgives two", rows({{1, 3}, {2, 3}, {3, 2}}), {"level 3: slack 2, below 3 on a level that teaches"}},
      {"level 4 may forgive less", rows({{1, 3}, {4, 0}}), {}},
      {"a late level that forgives two", rows({{30, 2}, {31, 1}}), {"level 30: slack 2, above 1 from level 30 on"}},
      {"a rise within a world, even with a level missing between", rows({{6, 1}, {8, 2}}),
       {"level 8: slack 2 rises from level 6's 1 within its world"}},
      {"a rise at a world's first level is allowed", rows({{5, 1}, {6, 3}}), {}},
      {"the list's order does not matter", rows({{7, 1}, {6, 2}}), {}},
      {"a level not won", rows({{12, -1}}), {"level 12: not won, so it has no slack"}},
      {"a win that takes too long", slow, {"level 2: its winning run lasts 45.5 s, outside 25-45 s"}},
      {"a win that is over too soon", quick, {"level 1: its winning run lasts 24.9 s, outside 25-45 s"}},
  };
  for (const auto& c : cases) EXPECT_EQ(app::curveFaults(c.rows, false), c.faults) << c.what;

  // Forty levels: every course element in four, every controller in one; short of that each is named.
  std::vector<Row> forty = rows({});
  for (int n = 1; n <= 40; ++n) {
    Row r{n, n <= 3 ? 3 : n >= 30 ? 1 : 2, 30.0, {}};
    for (const auto& k : app::courseKinds()) r.kinds.insert(k);
    if (n == 40) r.kinds.insert(app::controllerKinds().begin(), app::controllerKinds().end());
    forty.push_back(r);
  }
  EXPECT_EQ(app::curveFaults(forty, true), std::vector<std::string>{});
  for (int n = 3; n < 40; ++n) forty[size_t(n)].kinds.erase("cage");
  forty[39].kinds.erase("DragObject");
  EXPECT_EQ(app::curveFaults(forty, true), (std::vector<std::string>{"cage is in 3 levels, fewer than 4", "DragObject is in 0 levels, fewer than 1"}));
  EXPECT_EQ(app::curveFaults(forty, false), std::vector<std::string>{}) << "counts wait for the forty levels";
}

struct VerifyLevelsKinds : GameFixture {};

// What a level holds is read off its objects: a cage's death volume counts as the cage, not as a barrier, and a
// walled stretch as the corridor.
TEST_F(VerifyLevelsKinds, ALevelsElementsAreReadOffItsObjects) {
  struct Case {
    const char* level;
    std::vector<std::string> has, hasNot;
  };
  const Case cases[] = {
      {"Level16", {"score gate", "pickup", "barrier", "corridor", "cage", "props"}, {"bridge", "water", "swimmer", "block set", "DragInX"}},
      {"Level11", {"score gate", "subject gate", "block set", "quiz", "gem", "DragInX", "Rotate"}, {"barrier", "cage", "corridor", "Player"}},
      {"Level26", {"water", "swimmer", "subject gate"}, {"barrier", "bridge", "cage"}},
      {"Level36", {"Player", "DragMovement", "DragObject", "barrier", "quiz"}, {"cage", "corridor", "DragInX"}},
  };
  for (const auto& c : cases) {
    // Laid out as the game would (only the level played need be loaded).
    engine->prefs().setInt("currentLevel", storedLevelOf(c.level));
    engine->requestReload();
    frames(1);
    const std::set<std::string> kinds = app::levelKinds(at(std::string("Levels/") + c.level));
    for (const auto& k : c.has) EXPECT_EQ(kinds.count(k), 1u) << c.level << " holds " << k;
    for (const auto& k : c.hasNot) EXPECT_EQ(kinds.count(k), 0u) << c.level << " holds no " << k;
  }
}
