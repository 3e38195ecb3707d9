// What the runner says and returns for input it cannot use: 2 and one line for a bad command line, script,
// scene or output file (1 is kept for a profile another runner holds); never a run that goes on as if
// nothing were wrong.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Goes through the shell, so args must carry its own quotes. Output is appended, not replaced: a
// caller that reuses a string clears it first. The exit status comes back, or -1 when the shell
// did not exit normally. A run cut off by `timeout` gives 124, which matches neither the 0 nor the
// 2 the rows expect.
int runner(const std::string& args, std::string& output) {
  // Bounded: a runner that waits on a pipe or reads /dev/zero for ever fails its row instead of the suite.
  std::string cmd = std::string("timeout 120 '") + RUNNER_PATH + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
  // The pipe is read to its end before this wait; a child blocked on a full pipe would otherwise
  // never finish. pclose gives a wait status, not the exit code, hence the macros in the return.
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(RunnerExit, InputItCannotUseStopsTheRunWithAStatusAndOneClearLine) {
  fs::path dir = fs::temp_directory_path() / ("runner-exit-" + std::to_string(::getpid()));
  fs::create_directories(dir / "a-folder");
  std::ofstream(dir / "keys.txt") << "wait 0.1\nkey escpae\n";
  std::ofstream(dir / "clicks.txt") << "frames 1\nclick Canvas/Menu/NoSuchButton\nframes 1\n";
  std::ofstream(dir / "calls.txt") << "frames 1\ncall Nowhere GameManager Next\nframes 1\n";
  std::ofstream(dir / "args.txt") << "frames 1\ncall * BreakablePane Break @Materials/NoSuchMaterial\nframes 1\n";
  std::ofstream(dir / "words.txt") << "root:x:0:0:root:/root:/bin/bash\n";
  {
    // The block closes the stream, so the whole file is on disk before a runner reads it. Each
    // line is 1023 spaces and a newline, 1024 bytes; 4097 of them make 4195328 bytes, 1024 over
    // the limit of 4194304.
    std::ofstream big(dir / "big.txt");
    std::string line(1023, ' ');
    line += '\n';
    for (int i = 0; i < 4 * 1024 + 1; ++i) big << line;  // 4 MiB and a line
  }
  // Nothing ever writes to this pipe, so a plain open for reading would wait for ever. The runner
  // has to look at the kind of file before it opens it.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::string tooLong(5000, 'a');  // longer than any file name the system takes
  // Added after each row's own options, so the leading space matters. The five frames keep a run
  // short that wrongly goes on. A row such as --frames ' 5' must still be refused although a good
  // --frames follows it.
  const std::string common = " --headless --frames 5 --profile '" + (dir / "profile").string() + "'";
  const std::string at = "2026-12-23T10:00:00+01:00";
  struct Case {
    std::string args;
    int status;
    std::string expect;
  };
  // Values are in single quotes so that spaces, brackets and empty texts reach the runner as one
  // argument. Range rows sit just past an edge where they can: 2147483647 is one above the highest
  // currentLevel, 135 one above the highest chestPercentage. In the 960 x 540 row the safe area
  // starts at 66 and is 900 wide, so it ends at 966, 6 past the screen. Expected texts are parts
  // of the line, so a row may leave out its start.
  const Case cases[] = {
      {"--clock yesterday", 2, "runner: --clock needs an ISO time such as 2026-12-23T10:00:00+01:00, not \"yesterday\""},
      {"--clock 2026-13-45T10:00:00+01:00", 2, "--clock needs an ISO time"},
      {"--clock '" + at + "[Mars/Olympus]'", 2, "unknown zone 'Mars/Olympus'"},
      {"--clock '" + at + "[Europe]'", 2, "zone 'Europe': a folder of zones, not a zone"},
      {"--clock '" + at + "[CET-1CEST,M3.5.0,M13.5.0/3]'", 2, "is not a zone name or a POSIX zone rule"},
      {"--script '" + (dir / "a-folder").string() + "'", 2, "is a folder, not a script"},
      {"--script '" + (dir / "keys.txt").string() + "'", 2, "keys.txt:2: expected a key name"},
      {"--script /dev/zero", 2, "\"/dev/zero\": is not a regular file, so not a script"},
      {"--script '" + (dir / "fifo").string() + "'", 2, "is not a regular file"},
      {"--script '" + (dir / "big.txt").string() + "'", 2, "is larger than 4 MiB, too large for a script"},
      {"--script '" + (dir / "nothing.txt").string() + "'", 2, "cannot read the script: No such file"},
      {"--script '" + (dir / "clicks.txt").string() + "'", 2, "clicks.txt:2: no object at \"Canvas/Menu/NoSuchButton\" to click"},
      {"--script '" + (dir / "calls.txt").string() + "'", 2, "calls.txt:2: no live GameManager at \"Nowhere\" to call"},
      {"--script '" + (dir / "args.txt").string() + "'", 2, "args.txt:2: no object at \"Materials/NoSuchMaterial\" to pass to Break"},
      {"--scene scenes/nope.json", 2, "runner: cannot read the scene file"},
      {"--scene scenes", 2, "(it is a folder)"},
      {"--scene '" + (dir / "words.txt").string() + "'", 2, "is not a scene: " + (dir / "words.txt").string() + ": /: not valid JSON"},
      {"--scene levels/level1.json", 2, "is not a scene: levels/level1.json: /: expected a scene {\"objects\": [...]}"},
      {"--scene " + tooLong, 2, "(File name too long)"},
      {"--assets " + tooLong, 2, "File name too long (use --assets DIR)"},
      {"--trace /dev/full", 2, "runner: cannot write trace file '/dev/full': No space left on device"},
      {"--trace ''", 2, "runner: --trace needs a file, not an empty text"},
      {"--screenshot ''", 2, "runner: --screenshot needs a file, not an empty text"},
      {"--assets ''", 2, "runner: --assets needs a folder, not an empty text"},
      {"--scene ''", 2, "runner: --scene needs a file, not an empty text"},
      {"--script ''", 2, "runner: --script needs a file, not an empty text"},
      {"--clock ''", 2, "runner: --clock needs an ISO time, not an empty text"},
      {"--ui-report '" + (dir / "boxes.json").string() + "'", 2, "runner: --ui-report needs --screenshot"},
      {"--levels 2", 2, "runner: --levels needs --autopilot win or lose"},
      {"--autopilot win --script '" + (dir / "calls.txt").string() + "'", 2, "runner: --script and --autopilot both steer the run"},
      {"--seed ' 5'", 2, "runner: --seed needs a whole number, 0 or more, not \" 5\""},
      {"--seed 5x", 2, "--seed needs a whole number"},
      {"--frames ' 5'", 2, "--frames needs a whole number"},
      {"--fps 0x10", 2, "runner: --fps needs a number from 1 to 1000, not \"0x10\""},
      {"--seconds 0x10", 2, "runner: --seconds needs a number from 0 to 10000000, not \"0x10\""},
      {"--seconds ' 1'", 2, "--seconds needs a number"},
      {"--screen ' 90x160'", 2, "--screen needs WxH"},
      {"--safe-area 0,0x10,90,160", 2, "--safe-area needs X,Y,W,H"},
      {"--safe-area 0,0,99999,99999", 2, "runner: --safe-area \"0,0,99999,99999\" reaches past the 720 x 1560 screen"},
      {"--screen 960x540 --safe-area 66,0,900,540", 2, "reaches past the 960 x 540 screen"},
      {"--pref currentLevel=2147483647", 2, "--pref currentLevel needs a whole number from 0 to 2147483646, not \"2147483647\""},
      {"--pref currentLevel=-1", 2, "--pref currentLevel needs a whole number from 0 to 2147483646"},
      {"--pref chestPercentage=135", 2, "--pref chestPercentage needs a whole number from 0 to 134, not \"135\""},
      {"--pref totalGems=2e7", 2, "--pref totalGems needs a number from 0 to 16777216, not \"2e7\""},
      {"--pref totalGems=-1", 2, "--pref totalGems needs a number from 0 to 16777216"},
  };
  for (const auto& c : cases) {
    // Names the failing row in each message below; cut to 200 characters because two rows carry a
    // 5000-letter path.
    SCOPED_TRACE(c.args.substr(0, 200));
    std::string out;
    EXPECT_EQ(runner(c.args + common, out), c.status) << out;
    EXPECT_NE(out.find(c.expect), std::string::npos) << out;
    EXPECT_EQ(out.find("[error]"), std::string::npos) << "the refusal is the one line: " << out;
    // Error output is merged into the same text, so one newline means nothing else was printed on
    // either stream.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    // For the rows with the 5000-letter path this also demands that the message shortens the value
    // instead of repeating it whole.
    EXPECT_LT(out.size(), 400u) << out;
  }
  std::string out;
  // Run without `--headless` or a frame count, so the refusal must come while the options are
  // checked; only the 120 s limit would end a run that went on.
  EXPECT_EQ(runner("--profile ''", out), 2) << out;
  EXPECT_NE(out.find("--profile needs a folder"), std::string::npos) << out;
  // The profile option is not in `common` above: these name their own.
  for (const auto& [args, says] : {std::pair<std::string, std::string>{"--profile '" + (dir / "words.txt").string() + "'",
                                                                       "is not one"},
                                   {"--profile " + tooLong, "File name too long"}, {"--profile /dev/null", "is not one"}}) {
    out.clear();
    EXPECT_EQ(runner("--headless --frames 5 " + args, out), 2) << out;
    EXPECT_NE(out.find("runner: --profile"), std::string::npos) << out;
    EXPECT_NE(out.find(says), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
  // A file of level-end hashes that cannot be written fails the run like a trace.
  out.clear();
  // /dev/full opens like any file and fails on writing, so a check at opening time would miss it.
  // The runner has to notice the failed write and turn it into status 2.
  EXPECT_EQ(runner("--headless --autopilot win --physics-hash /dev/full --profile '" + (dir / "profile").string() + "'", out), 2) << out;
  EXPECT_NE(out.find("runner: cannot write the physics hashes to /dev/full: No space left on device"), std::string::npos) << out;
  // The edges of the ranges are values like any other.
  out.clear();
  // Counterpart of the refused --pref rows: 2147483646, 134 and 16777216 are the highest values
  // accepted, given together, and the run must end with 0.
  EXPECT_EQ(runner("--pref currentLevel=2147483646 --pref chestPercentage=134 --pref totalGems=16777216" + common, out), 0) << out;
  fs::remove_all(dir);
}

// A zone whose file lies outside the zone folder, reached through a link, is refused like an unknown one.
TEST(RunnerExit, AZoneThatLeadsOutOfTheZoneFolderIsRefused) {
  fs::path dir = fs::temp_directory_path() / ("runner-zone-" + std::to_string(::getpid()));
  fs::create_directories(dir / "zones" / "Europe");
  if (!fs::exists("/usr/share/zoneinfo/Europe/Paris")) GTEST_SKIP() << "no zone database on this machine";
  // copy_file follows links, so a real file lands inside the private zone folder even where the
  // system's own Paris entry is a link.
  fs::copy_file("/usr/share/zoneinfo/Europe/Paris", dir / "zones" / "Europe" / "Paris");
  fs::copy_file("/usr/share/zoneinfo/Europe/Paris", dir / "Elsewhere");
  // The target is a valid zone file, so a refusal can only come from where the link leads, not
  // from what it holds.
  fs::create_symlink(dir / "Elsewhere", dir / "zones" / "Away");
  // A relative link is resolved from the folder it lies in, here to zones/Europe/Paris, so it
  // stays inside.
  fs::create_symlink("Europe/Paris", dir / "zones" / "Home");
  const std::string common = " --headless --frames 5 --profile '" + (dir / "profile").string() + "'";
  // Set in front of the command, the variable holds for that one run and leaves the test process
  // alone. The trailing space parts it from the program's path.
  const std::string tz = "TZDIR='" + (dir / "zones").string() + "' ";
  // Does not use runner(), which puts `timeout` first and leaves no place for a variable or `env`
  // before the command. Like runner() it appends to out, so out is cleared between calls.
  auto run = [&](const std::string& env, const std::string& zone, std::string& out) {
    std::string cmd = env + "'" + RUNNER_PATH + "' --clock '2026-12-23T10:00:00+01:00[" + zone + "]'" + common + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out;
  EXPECT_EQ(run(tz, "Away", out), 2) << out;
  EXPECT_NE(out.find("zone 'Away': leads outside the zone folder"), std::string::npos) << out;
  out.clear();
  EXPECT_EQ(run(tz, "Home", out), 0) << out;  // a link that stays inside is a zone like any other
  out.clear();
  EXPECT_EQ(run(tz, "Europe/Paris", out), 0) << out;
  // Checked only where the system's localtime is a link. TZDIR is removed for this run, so a value
  // set on the tester's machine cannot point the runner at another folder.
  if (fs::is_symlink("/usr/share/zoneinfo/localtime")) {
    out.clear();
    EXPECT_EQ(run("env -u TZDIR ", "localtime", out), 2) << out;
    EXPECT_NE(out.find("zone 'localtime': leads outside the zone folder"), std::string::npos) << out;
  }
  fs::remove_all(dir);
}

// A run with a seed, a script, an autopilot or a --pref is a test of the game, not the player's game: it
// plays on a temporary profile, and only --profile sends it to a kept one.
TEST(RunnerExit, TestOptionsPlayOnATemporaryProfileUnlessOneIsNamed) {
  fs::path dir = fs::temp_directory_path() / ("runner-testprofile-" + std::to_string(::getpid()));
  // A folder left by an earlier process with the same id could already hold a profile and make the
  // checks below fail.
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  // Moves the home and data folders into the temporary one, so a profile made at the default place
  // shows up here and the tester's own is not touched.
  const std::string env = "HOME='" + dir.string() + "' XDG_DATA_HOME='" + (dir / "data").string() + "' ";
  // The second run has neither a seed nor any other steering option, only a frame limit, and must
  // leave the player's profile alone too.
  const std::string runs[] = {
      "--headless --seed 3 --frames 5",
      "--headless --frames 5",
      "--headless --fps 60 --frames 5",
      "--headless --autopilot win --seconds 1",
      "--headless --pref totalGems=340 --frames 5",
      "--headless --clock 2026-12-23T10:00:00+01:00 --frames 5",
  };
  for (const std::string& args : runs) {
    std::string output;
    std::string cmd = env + "timeout 120 '" + RUNNER_PATH + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args << "\n" << output;
    // Looked at after each run, not once at the end, so the message names the run that made the
    // folder.
    EXPECT_FALSE(fs::exists(dir / "data" / "runner-game")) << args << " made the player's profile";
  }
  std::string output;
  // The other half of the rule: with the same seed and frame count, a named profile must be
  // written to disk. The folder does not exist beforehand, so the runner has to create it.
  EXPECT_EQ(runner("--headless --seed 3 --frames 5 --profile '" + (dir / "kept").string() + "'", output), 0) << output;
  EXPECT_TRUE(fs::exists(dir / "kept" / "profile.db")) << "--profile names where a test run keeps its values";
  fs::remove_all(dir);
}
