// The folder table of docs/architecture.md is the layering: every include in src/ goes to its own folder or
// to one its folder's row names. A new include across layers fails here until the table says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string; for the architecture document, the search
// for the table heading then fails the test.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The folder a path under src/ counts as: platform/<name> or the top-level folder.
std::string folderOf(const std::string& rel) {
  // "ui/ShopMenu.cpp" gives "ui" and "platform/ui/Controls.h" gives "platform/ui". A file directly
  // in src/ or in platform/ gives an empty string, which the test skips.
  const auto first = rel.find('/');
  if (first == std::string::npos) return "";
  if (rel.compare(0, first, "platform") != 0) return rel.substr(0, first);
  const auto second = rel.find('/', first + 1);
  return second == std::string::npos ? "" : rel.substr(0, second);
}

}  // namespace

TEST(Layers, EveryIncludeIsOnItsFoldersRowOfTheArchitectureTable) {
  const fs::path root = fs::path(GAME_ASSET_DIR).parent_path();
  const std::string doc = slurp(root / "docs/architecture.md");
  const auto from = doc.find("| folder | holds | may include |");
  ASSERT_NE(from, std::string::npos);
  // The table ends at the first blank line, or at the end of the document if none follows.
  const std::string table = doc.substr(from, doc.find("\n\n", from) - from);

  std::map<std::string, std::set<std::string>> allowed;
  std::vector<std::string> order;
  // The match starts at the newline before a row and stops at its closing bar, leaving the next
  // newline for the next row. The heading has no backticked folder, so it does not match.
  const std::regex row(R"(\n\| `([a-z/]+)` \|[^\n]*\| ([^|\n]*) \|)");
  const std::regex name(R"(`([a-z/]+)`)");
  for (std::sregex_iterator it(table.begin(), table.end(), row), end; it != end; ++it) {
    const std::string folder = (*it)[1];
    const std::string cell = (*it)[2];
    std::set<std::string>& may = allowed[folder];
    // Stands for the rows read so far, so the order of the table matters. The folder itself joins
    // order only afterwards.
    if (cell.find("every folder above") != std::string::npos) may.insert(order.begin(), order.end());
    for (std::sregex_iterator n(cell.begin(), cell.end(), name); n != end; ++n) may.insert((*n)[1]);
    order.push_back(folder);
  }
  // Without a minimum, a changed table format could go unnoticed here.
  ASSERT_GE(allowed.size(), 20u);

  const std::regex include(R"(#include "([^"]+)\")");
  int checked = 0;
  for (auto& f : fs::recursive_directory_iterator(root / "src")) {
    const auto ext = f.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string rel = fs::relative(f.path(), root / "src").generic_string();
    const std::string folder = folderOf(rel);
    if (folder.empty()) continue;  // GameRegistration.cpp: it registers every game type
    auto rowIt = allowed.find(folder);
    if (rowIt == allowed.end()) {
      // A non-fatal failure, so one run reports every problem.
      ADD_FAILURE() << rel << ": its folder " << folder << " has no row in docs/architecture.md";
      continue;
    }
    const std::string text = slurp(f.path());
    for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it) {
      const std::string target = folderOf((*it)[1]);
      // Skips includes within one folder, those of files directly in src/, and paths that do not
      // exist under src/.
      if (target.empty() || target == folder || !fs::exists(root / "src" / std::string((*it)[1]))) continue;
      ++checked;
      EXPECT_TRUE(rowIt->second.count(target)) << rel << " includes " << (*it)[1] << ", but the row of " << folder
                                               << " in docs/architecture.md does not name " << target;
    }
  }
  // Guards against passing because hardly any include was found.
  EXPECT_GE(checked, 200);
}
