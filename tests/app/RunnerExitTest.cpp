// What the runner says and returns for input it cannot use: 2 for a bad command line or script, 1 for a
// scene that cannot be read; never a run that goes on as if nothing were wrong.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs the runner through the shell, appends both its output streams to output and returns the
// exit status, or -1 if the shell did not exit normally.
int runner(const std::string& args, std::string& output) {
  std::string cmd = std::string("'") + RUNNER_PATH + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(RunnerExit, InputItCannotUseStopsTheRunWithAStatusAndOneClearLine) {
  fs::path dir = fs::temp_directory_path() / ("runner-exit-" + std::to_string(::getpid()));
  fs::create_directories(dir / "a-folder");
  std::ofstream(dir / "keys.txt") << "wait 0.1\nkey escpae\n";
  // Five frames keep a run short if the input is accepted after all.
  const std::string common = " --headless --frames 5 --profile '" + (dir / "profile").string() + "'";
  struct Case {
    std::string args;
    int status;
    const char* expect;
  };
  // Rows with 2 fail on the command line or script, rows with 1 on the scene. Month 13 has the
  // right shape and still must be refused.
  const Case cases[] = {
      {"--clock yesterday", 2, "runner: --clock needs an ISO time such as 2026-12-23T10:00:00+01:00, not \"yesterday\""},
      {"--clock 2026-13-45T10:00:00+01:00", 2, "--clock needs an ISO time"},
      {"--script '" + (dir / "a-folder").string() + "'", 2, "is a folder, not a script"},
      {"--script '" + (dir / "keys.txt").string() + "'", 2, "keys.txt:2: expected a key name"},
      {"--scene scenes/nope.json", 1, "runner: cannot read the scene file"},
      {"--scene scenes", 1, "(it is a folder)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out;
    EXPECT_EQ(runner(c.args + common, out), c.status) << out;
    EXPECT_NE(out.find(c.expect), std::string::npos) << out;
    EXPECT_EQ(out.find("[error]"), std::string::npos) << "the refusal is the one line: " << out;
  }
  std::string out;
  // Run without common, which would add a second --profile.
  EXPECT_EQ(runner("--profile ''", out), 2) << out;
  EXPECT_NE(out.find("--profile needs a folder"), std::string::npos) << out;
  fs::remove_all(dir);
}
