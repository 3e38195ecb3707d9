// The README is the runner's manual: every trace event kind the code emits is listed in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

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
