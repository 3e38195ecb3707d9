#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

int runner(const std::string& args, std::string& output) {
  std::string cmd = std::string("'") + RUNNER_PATH + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Validate, ShippedSceneIsSoundAndABrokenFileIsNamedWithItsJsonPath) {
  std::string out;
  EXPECT_EQ(runner("--validate scenes/game.json", out), 0) << out;
  fs::path dir = fs::temp_directory_path() / ("validate-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "bad.json") << R"({"objects": [{"name": "A", "components": [{"type": "GameManager", "AllLevels": 3}]}]})";
  out.clear();
  EXPECT_EQ(runner("--assets '" + dir.string() + "' --validate scenes/bad.json", out), 1);
  EXPECT_NE(out.find("scenes/bad.json: /objects/0/components/0/AllLevels: expected a list"), std::string::npos) << out;
  out.clear();
  EXPECT_EQ(runner("--help", out), 0);
  EXPECT_NE(out.find("--validate FILE"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
