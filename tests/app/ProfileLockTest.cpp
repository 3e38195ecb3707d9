// Two runners on one profile: started together, exactly one plays and the other refuses at once, naming
// the folder; the profile stays sound.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/engine/Engine.h"
#include "platform/services/PrefStore.h"

namespace fs = std::filesystem;

namespace {

struct Child {
  pid_t pid = -1;
  std::string log;  // its standard error
};

Child start(const std::string& profile, const std::string& log) {
  Child c;
  c.log = log;
  c.pid = fork();
  if (c.pid == 0) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    dup2(fd, 1);
    execl(RUNNER_PATH, RUNNER_PATH, "--headless", "--frames", "10000000", "--seed", "1", "--profile", profile.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return c;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(ProfileLock, OfTwoRunnersStartedTogetherExactlyOnePlays) {
  fs::path dir = fs::temp_directory_path() / ("profile-lock-" + std::to_string(::getpid()));
  // The race shows only in some rounds; a refused runner ends at once, so rounds are cheap.
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string profile = (dir / "profile").string();
    Child a = start(profile, (dir / "a.log").string());
    Child b = start(profile, (dir / "b.log").string());
    // Both would play for hours: the first to end must be the one that refused.
    int status = 0;
    pid_t ended = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ended == 0 && std::chrono::steady_clock::now() < deadline) {
      ended = waitpid(-1, &status, WNOHANG);
      if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(ended == a.pid || ended == b.pid) << "neither runner refused";
    const Child& loser = ended == a.pid ? a : b;
    const Child& winner = ended == a.pid ? b : a;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << slurp(loser.log);
    std::string said = slurp(loser.log);
    EXPECT_NE(said.find("runner: another runner holds the profile in " + profile), std::string::npos) << said;
    EXPECT_EQ(said.find("[error]"), std::string::npos) << "one message, not the store's line too: " << said;
    // The winner is still playing.
    EXPECT_EQ(waitpid(winner.pid, &status, WNOHANG), 0) << slurp(winner.log);
    kill(winner.pid, SIGKILL);
    waitpid(winner.pid, &status, 0);

    eng::EngineConfig config;
    config.profileDir = profile;
    config.captureLog = true;
    eng::Engine engine(config);
    EXPECT_FALSE(engine.prefs().inMemory());
    for (auto& line : engine.log().lines()) ADD_FAILURE() << line.text;
  }
  fs::remove_all(dir);
}

// A writable profile whose lock file cannot be taken (here a folder stands in its place) is not played: the
// runner stops with exit status 1 and names the file, in one line.
TEST(ProfileLock, ALockFileThatCannotBeTakenStopsTheRunnerNamingIt) {
  fs::path dir = fs::temp_directory_path() / ("profile-lockfile-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  std::string profile = (dir / "profile").string();
  std::string lock = profile + "/profile.db.lock";
  fs::create_directories(lock);
  Child c = start(profile, (dir / "run.log").string());
  int status = 0;
  waitpid(c.pid, &status, 0);
  std::string said = slurp(c.log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
  EXPECT_NE(said.find("runner: cannot take the profile's lock file " + lock + ": it is a folder"), std::string::npos) << said;
  EXPECT_EQ(said.find("[error]"), std::string::npos) << "one message, not the store's line too: " << said;
  fs::remove_all(dir);
}
