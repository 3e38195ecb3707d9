// The one host frame every host runs: what a host may decide (whether the game can end it, its drawable's
// size) and what it may not (the game's own rules, the run's bounds).
#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/HostFrame.h"
#include "app/Options.h"
#include "app/Replay.h"
#include "app/Session.h"
#include "platform/backend/HeadlessHost.h"
#include "platform/ui/UiSystem.h"

namespace fs = std::filesystem;

namespace {

// A host of a chosen size whose game may or may not end it, counting what the frame asked of it.
class FakeHost : public eng::HeadlessHost {
 public:
  FakeHost(int w, int h, bool canQuit) : HeadlessHost(w, h), canQuit_(canQuit) {}
  bool poll(eng::Input& input) override {
    for (const std::string& k : keys) input.key(k);
    keys.clear();
    return std::exchange(resized, false);
  }
  void present(eng::Engine&) override { ++presented; }
  void setPointerSpace(int w, int h) override { space = {w, h}; }
  bool canQuit() const override { return canQuit_; }
  double now() const override { return clock += 0.01; }
  void waitUntil(double moment) override { waits.push_back(moment); }
  std::vector<double> waits;

  std::vector<std::string> keys;
  bool resized = false;
  int presented = 0;
  std::pair<int, int> space{0, 0};
  mutable double clock = 0;

 private:
  bool canQuit_;
};

std::unique_ptr<app::Session> openSession(const fs::path& profile, std::string& err) {
  app::Options o;
  o.headless = true;
  o.seed = 3;
  o.clock = "2026-12-23T10:00:00+01:00";
  o.profile = profile.string();
  return app::Session::open(o, err);
}

struct HostFrameTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("host-frame-" + std::to_string(::getpid()));
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(HostFrameTest, EscapeOnTheMenuEndsTheRunOnlyWhereTheHostCanEnd) {
  struct Case {
    bool canQuit;
    bool goesOn;
  } cases[] = {{true, false}, {false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.canQuit ? "a window" : "a browser's page");
    std::string err;
    auto session = openSession(dir / (c.canQuit ? "window" : "page"), err);
    ASSERT_TRUE(session) << err;
    FakeHost host(720, 1560, c.canQuit);
    app::HostRun run(host, *session);
    run.fixedStep = 1.0 / 60;
    session->startRun(nullptr, true);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(app::hostFrame(run));
    host.keys = {"escape"};
    EXPECT_EQ(app::hostFrame(run), c.goesOn);
    EXPECT_EQ(app::hostFrame(run), c.goesOn);
    EXPECT_EQ(host.presented, 4 + (c.goesOn ? 1 : 0));  // a host that ends draws no frame after the request
    EXPECT_FALSE(session->engine().quitting());   // the quit step is the caller's
  }
}

TEST_F(HostFrameTest, ARealTimeRunStepsTheHostsClockAndFollowsItsDrawable) {
  std::string err;
  auto session = openSession(dir / "clock", err);
  ASSERT_TRUE(session) << err;
  FakeHost host(1080, 2400, true);
  app::HostRun run(host, *session);
  session->startRun(nullptr, true);
  ASSERT_TRUE(app::hostFrame(run));
  EXPECT_FLOAT_EQ(session->engine().time().unscaledDelta, 1.f / 60);  // a first frame has no last one
  host.resized = true;
  ASSERT_TRUE(app::hostFrame(run));
  // The host's clock moved by two readings a frame (before and after the engine's frame) and one more.
  EXPECT_NEAR(session->engine().time().unscaledDelta, 0.03f, 1e-6f);
  // Drawable pixels in, layout pixels out: 1080 x 2400 shows the 720-wide layout.
  EXPECT_EQ(session->engine().ui().screenWidth(), 720);
  EXPECT_EQ(session->engine().ui().screenHeight(), 1600);
  EXPECT_EQ(host.space, std::make_pair(720, 1600));
}

int runner(const std::string& args, std::string& output) {
  std::string cmd = std::string("'") + RUNNER_PATH + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The demo plays on from where the last one left off, as a player would after its last level; a run
// that names its levels stops at the end of the last, on its level-complete screen.
TEST_F(HostFrameTest, TheHeadlessDemoMovesOnPastItsLastLevel) {
  const std::string demo = "--headless --seed 2 --clock 2026-12-23T10:00:00+01:00 --profile '" + (dir / "demo").string() + "'";
  std::string first, second;
  ASSERT_EQ(runner(demo, first), 0) << first;
  ASSERT_EQ(runner(demo, second), 0) << second;
  EXPECT_NE(first.find("level 3: complete"), std::string::npos) << first;
  EXPECT_NE(second.find("level 4: complete"), std::string::npos) << second;
  EXPECT_NE(second.find("level 6: complete"), std::string::npos) << second;

  const std::string named = "--headless --levels 1 --seed 2 --clock 2026-12-23T10:00:00+01:00 --profile '" + (dir / "named").string() + "'";
  std::string a, b;
  ASSERT_EQ(runner(named, a), 0) << a;
  ASSERT_EQ(runner(named, b), 0) << b;
  EXPECT_NE(a.find("level 1: complete"), std::string::npos) << a;
  // It stopped on the level-complete screen, and leaving there keeps the win: the next run plays level 2.
  EXPECT_NE(b.find("level 2: complete"), std::string::npos) << b;
}

// A replay watched in a window: the frames before its watch frame run at once and undrawn, then each
// frame waits for its recorded moment, counted from where the watched part began.
TEST_F(HostFrameTest, AWatchedReplayRunsToItsWatchFrameAtOnceThenKeepsItsPace) {
  app::Replay replay;
  replay.content = app::contentHash(GAME_ASSET_DIR);
  replay.clock = "2026-12-23T10:00:00+01:00";
  const float step = 1.f / 60.f;
  for (int i = 0; i < 10; ++i) replay.frames.push_back({std::bit_cast<uint32_t>(step), 0, 0});
  replay.watchFrom = 6;
  app::Options o;
  o.headless = true;
  o.profile = (dir / "watch").string();
  std::string err;
  auto session = app::Session::open(o, err, nullptr, &replay);
  ASSERT_TRUE(session) << err;
  FakeHost host(720, 1560, true);
  app::HostRun run(host, *session);
  run.pacedReplay = true;
  session->startRun(nullptr, true);
  while (app::hostFrame(run)) {
  }
  EXPECT_EQ(session->framesRun(), 10);
  // Drawn: the watch frame and the four after it.
  EXPECT_EQ(host.presented, 5);
  ASSERT_EQ(host.waits.size(), 4u);
  for (size_t i = 1; i < host.waits.size(); ++i) EXPECT_NEAR(host.waits[i] - host.waits[i - 1], double(step), 1e-9);
}

}  // namespace
