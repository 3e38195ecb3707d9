// The README is the runner's manual: every trace event kind the code emits is listed in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Script.h"

namespace fs = std::filesystem;

namespace {
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

TEST(Readme, ListsEveryTraceEventKind) {
  // README.md and src sit beside the asset folder.
  fs::path root = fs::path(GAME_ASSET_DIR).parent_path();
  std::string readme = slurp(root / "README.md");
  ASSERT_FALSE(readme.empty());
  std::set<std::string> kinds;
  // Finds only kinds written as a literal in the call. The backslash before the last quote keeps
  // the raw string from ending early.
  const std::regex emit(R"(emit\("([a-z_-]+)\")");
  for (auto& f : fs::recursive_directory_iterator(root / "src")) {
    if (f.path().extension() != ".cpp") continue;
    std::string text = slurp(f.path());
    for (std::sregex_iterator it(text.begin(), text.end(), emit), end; it != end; ++it) kinds.insert((*it)[1]);
  }
  // If the pattern stopped matching, the loop below would pass on an empty set.
  EXPECT_GE(kinds.size(), 8u);
  // The kind must fill a table cell of its own; a mention in running text does not count.
  for (const auto& k : kinds) EXPECT_NE(readme.find("| `" + k + "` |"), std::string::npos) << k << " is not in the README's trace table";
}

// The script parser's message for an unknown command names every command the README's script table lists.
TEST(Readme, TheScriptParserNamesEveryCommandOfTheScriptTable) {
  fs::path root = fs::path(GAME_ASSET_DIR).parent_path();
  std::string readme = slurp(root / "README.md");
  const auto from = readme.find("| command | meaning |");
  ASSERT_NE(from, std::string::npos);
  const auto to = readme.find("\n\n", from);
  const std::string table = readme.substr(from, to - from);
  // Each row's first cell names one or more commands (`pointer-down X Y`, `pointer-move X Y`, `pointer-up`).
  std::set<std::string> commands;
  const std::regex firstCell(R"(\n\| ([^|]+) \|)");
  const std::regex command(R"(`([a-z-]+)[ `])");
  for (std::sregex_iterator it(table.begin(), table.end(), firstCell), end; it != end; ++it) {
    const std::string cell = (*it)[1];
    for (std::sregex_iterator c(cell.begin(), cell.end(), command); c != end; ++c) commands.insert((*c)[1]);
  }
  EXPECT_GE(commands.size(), 10u);
  app::Script script;
  std::string error;
  ASSERT_FALSE(app::parseScript("s.txt", "jump\n", script, error));
  for (const auto& c : commands) {
    EXPECT_NE(error.find(c), std::string::npos) << c << " is missing from: " << error;
    app::Script one;
    std::string why;
    app::parseScript("s.txt", c + "\n", one, why);
    EXPECT_EQ(why.find("expected a command"), std::string::npos) << c << " is in the README but not a command: " << why;
  }
}

namespace {
// The command lines of the indented examples in a Markdown file, comments after "  #" cut off.
std::vector<std::string> exampleLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  bool fenced = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    if (fenced || line.rfind("    ", 0) != 0) continue;
    line = line.substr(4);
    if (line.empty() || line[0] == ' ' || line[0] == '{') continue;  // a continued line, a trace or file line
    if (auto hash = line.find("  #"); hash != std::string::npos) line = line.substr(0, hash);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}
}  // namespace

// Every example command of the README and the guides in docs/ can be typed as it stands from the repository's
// root: the scripts and tools it names exist (and are executable when run by their path), and a runner
// example is a command line the runner takes.
TEST(Readme, EveryExampleCommandCanBeTypedAsItStands) {
  fs::path root = fs::path(GAME_ASSET_DIR).parent_path();
  std::vector<fs::path> files = {root / "README.md"};
  for (auto& f : fs::directory_iterator(root / "docs"))
    if (f.path().extension() == ".md") files.push_back(f.path());
  int runnerLines = 0, scriptLines = 0;
  for (const auto& file : files) {
    for (const std::string& line : exampleLines(slurp(file))) {
      std::vector<std::string> w = words(line);
      const std::string where = file.filename().string() + ": " + line;
      if (w[0] == "runner") ADD_FAILURE() << "a bare runner: write the path it is built at (build/ci/runner): " << where;
      if (w[0] == "bash" || w[0] == "python3") {
        ASSERT_GE(w.size(), 2u) << where;
        EXPECT_TRUE(fs::is_regular_file(root / w[1])) << where;
        ++scriptLines;
      } else if (w[0].find('/') != std::string::npos && w[0].rfind("build/", 0) != 0) {
        const fs::path tool = root / w[0];
        EXPECT_TRUE(fs::is_regular_file(tool)) << where;
        EXPECT_NE(fs::status(tool).permissions() & fs::perms::owner_exec, fs::perms::none) << "not executable: " << where;
        ++scriptLines;
      } else if (w[0] == "build/ci/runner" || w[0] == "build/release/runner") {
        std::vector<char*> argv;
        for (auto& a : w) argv.push_back(a.data());
        app::Options options;
        std::string error;
        EXPECT_TRUE(app::parseOptions(static_cast<int>(argv.size()), argv.data(), options, error)) << where << ": " << error;
        ++runnerLines;
      }
    }
  }
  EXPECT_GE(runnerLines, 10);
  EXPECT_GE(scriptLines, 10);
}

// Each screenshot the README shows is one that scripts/readme-shots.sh keeps up with the review set.
TEST(Readme, EveryScreenshotItShowsIsRefreshedFromTheReviewSet) {
  fs::path root = fs::path(GAME_ASSET_DIR).parent_path();
  const std::string readme = slurp(root / "README.md");
  const std::string shots = slurp(root / "scripts/readme-shots.sh");
  const std::regex shown(R"(\]\((docs/screenshots/[a-z0-9_-]+\.png)\))");
  int n = 0;
  for (std::sregex_iterator it(readme.begin(), readme.end(), shown), end; it != end; ++it, ++n) {
    EXPECT_NE(shots.find("\"" + std::string((*it)[1]) + " "), std::string::npos) << (*it)[1] << " is not refreshed";
    EXPECT_TRUE(fs::is_regular_file(root / std::string((*it)[1]))) << (*it)[1];
  }
  EXPECT_EQ(n, 3);
}

// The authors' guide lists every element file a hand-written level can place.
TEST(Readme, TheContentGuideNamesEveryElementFile) {
  fs::path root = fs::path(GAME_ASSET_DIR).parent_path();
  const std::string guide = slurp(root / "docs/content.md");
  int n = 0;
  for (auto& f : fs::directory_iterator(root / "assets/templates/elements")) {
    if (f.path().extension() != ".json") continue;
    ++n;
    EXPECT_NE(guide.find("`" + f.path().stem().string() + "`"), std::string::npos)
        << f.path().filename() << " is not in docs/content.md's table of element files";
  }
  EXPECT_GE(n, 20);
}

// Every option the runner's --help names is in the README.
TEST(Readme, NamesEveryOptionOfTheRunnersHelp) {
  fs::path root = fs::path(GAME_ASSET_DIR).parent_path();
  const std::string readme = slurp(root / "README.md");
  const std::string help = app::usageText();
  const std::regex option(R"(--[a-z][a-z-]*)");
  std::set<std::string> options;
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) options.insert((*it)[0]);
  EXPECT_GE(options.size(), 20u);
  for (const auto& o : options) EXPECT_NE(readme.find("`" + o), std::string::npos) << o << " is not in the README";
}
