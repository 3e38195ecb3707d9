// Replays: the file reads back what was written, a bad file is refused with its line, and a recorded run
// plays back to the same trace byte for byte, on a temporary profile.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "GameRegistration.h"
#include "app/Autopilot.h"
#include "app/HostFrame.h"
#include "app/Replay.h"
#include "app/Script.h"
#include "app/Session.h"
#include "platform/backend/HeadlessHost.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/services/LocalClock.h"
#include "platform/ui/UiRect.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int runner(const std::string& args, std::string& output) {
  std::string cmd = std::string("'") + RUNNER_PATH + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

app::ReplayEvent event(app::ReplayEvent::Kind kind, float x = 0, float y = 0, std::string text = {}, int line = 0) {
  app::ReplayEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.text = std::move(text);
  e.line = line;
  return e;
}

struct ReplayTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("replay-test-" + std::to_string(::getpid()));
  void SetUp() override {
    eng::registerEngineTypes();
    game::registerTypes();
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(ReplayTest, AFileReadsBackToWhatWasWrittenBitForBit) {
  using K = app::ReplayEvent::Kind;
  app::Replay r;
  r.content = "0123456789abcdef";
  r.scene = "scenes/my \"odd\" scene.json";
  r.seed = 18446744073709551615ull;
  r.clock = "2026-10-25T01:30:00+02:00[Europe/Paris]";
  r.layoutWidth = 720;
  r.layoutHeight = 1600;
  r.safeArea = "0,60,720,1440";
  r.profile = {{"currentLevel", app::ProfileValue::Kind::Int, -7, 0.f, {}},
               {"totalGems", app::ProfileValue::Kind::Float, 0, 0.1f, {}},
               {"Music", app::ProfileValue::Kind::Text, 0, 0.f, "O\"n\n\\"}};
  r.prefs = {"totalGems=112.5"};
  r.events = {event(K::Down, 360.f, 1e-7f), event(K::Move, -0.f, 123.456789f), event(K::Up),
              event(K::Key, 0, 0, "escape"), event(K::Command, 0, 0, "click \"Canvas/A b\"", 12),
              event(K::Command, 0, 0, "call * BreakablePane Break @Materials/Answer0", 3)};
  app::ReplayEvent layout = event(K::Layout);
  layout.w = 720;
  layout.h = 1560;
  app::ReplayEvent area = event(K::SafeArea, 0.5f, 60.f);
  area.w = 719.5f;
  area.h = 1440.25f;
  r.events.push_back(layout);
  r.events.push_back(area);
  app::ReplayEvent clock = event(K::Clock);
  clock.ticks = 639017460012345678;
  r.events.push_back(clock);
  r.events.push_back(event(K::DirectClick, 0, 0, "Canvas/Menu/Tap \"to\" play"));
  const uint32_t step = std::bit_cast<uint32_t>(1.f / 60.f), cut = std::bit_cast<uint32_t>(0.25f);
  r.frames = {{step, 0, 3}, {step, 3, 0}, {step, 3, 0}, {cut, 3, 5}, {0u, 8, 2}};
  r.traceHash = 0xfedcba9876543210ull;
  r.watchFrom = 3;

  const std::string text = app::formatReplay(r);
  app::Replay back;
  std::string err;
  ASSERT_TRUE(app::parseReplay("r.replay", text, back, err)) << err << "\n" << text;
  EXPECT_EQ(app::formatReplay(back), text);
  EXPECT_EQ(back.seed, r.seed);
  EXPECT_EQ(back.scene, r.scene);
  EXPECT_EQ(back.profile[2].text, r.profile[2].text);
  EXPECT_EQ(std::bit_cast<uint32_t>(back.profile[1].real), std::bit_cast<uint32_t>(0.1f));
  ASSERT_EQ(back.frames.size(), 5u);
  EXPECT_EQ(back.frames[3].stepBits, cut);
  EXPECT_EQ(back.watchFrom, std::optional<uint32_t>(3));
  EXPECT_EQ(back.events[8].ticks, clock.ticks);
  EXPECT_EQ(back.events[9].kind, K::DirectClick);
  ASSERT_EQ(back.events.size(), r.events.size());
  for (size_t i = 0; i < r.events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::bit_cast<uint32_t>(back.events[i].x), std::bit_cast<uint32_t>(r.events[i].x));
    EXPECT_EQ(std::bit_cast<uint32_t>(back.events[i].y), std::bit_cast<uint32_t>(r.events[i].y));
    EXPECT_EQ(back.events[i].text, r.events[i].text);
    EXPECT_EQ(back.events[i].line, r.events[i].line);
  }
  // A frame and the two after it with its step and no input of their own share a line.
  EXPECT_NE(text.find("f 3c888889 3\n"), std::string::npos) << text;
}

TEST_F(ReplayTest, ScriptCommandsWriteBackAsLinesThatParseToThem) {
  const char* lines[] = {
      "click \"Canvas/A b\"",
      "click \"we\\\"ird#path\\\\\"",
      "call * BreakablePane Break @Materials/Answer0",
      "call \"Some Obj\" TriggerBinding Fire",
      "inspect \"Glass splinter 3\"",
      "inspect * TriggerBinding",
      "inspect \"*\"",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    app::Script s;
    std::string err;
    ASSERT_TRUE(app::parseScript("s", line, s, err)) << err;
    ASSERT_EQ(s.commands.size(), 1u);
    const std::string written = app::scriptLine(s.commands[0]);
    app::Script again;
    ASSERT_TRUE(app::parseScript("s", written, again, err)) << err << " in " << written;
    ASSERT_EQ(again.commands.size(), 1u);
    EXPECT_EQ(again.commands[0].kind, s.commands[0].kind);
    EXPECT_EQ(again.commands[0].path, s.commands[0].path);
    EXPECT_EQ(again.commands[0].type, s.commands[0].type);
    EXPECT_EQ(again.commands[0].operation, s.commands[0].operation);
    EXPECT_EQ(again.commands[0].arg, s.commands[0].arg);
  }
}

TEST_F(ReplayTest, AFileThatIsNotAReplayThisBuildReadsIsRefusedWithItsLine) {
  const std::string head = "runner-replay 1\ncontent 0123456789abcdef\nclock \"2026-12-23T10:00:00+01:00\"\nframes\n";
  struct Row {
    std::string text;
    const char* expect;
  } rows[] = {
      {"", "r:1: expected a replay file, not an empty one"},
      {"hello\n", "r:1: expected a replay file"},
      {"runner-replay 2\n", "r:1: expected a replay of version 1, not 2"},
      {"runner-replay 1\nframes\n", "r:2: expected content and clock before the frames"},
      {"runner-replay 1\ncontent xyz\n", "r:2: expected content HASH"},
      {"runner-replay 1\nlevel 3\n", "r:2: expected a header line"},
      {"runner-replay 1\ncontent 0123456789abcdef\nprofile secret int 3\n", "expected profile KEY TYPE VALUE with a key of the profile"},
      {"runner-replay 1\ncontent 0123456789abcdef\nprofile totalGems int 3\n", "expected profile totalGems with a value of its type"},
      {head + "f 3c888889\n", "r:6: expected end FRAMES: the file is cut short"},
      {head + "f 3c888889 3\nend 2\n", "r:6: expected end 3 (the frames listed), not end 2"},
      {head + "f bf800000\nend 1\n", "r:5: expected a frame step of 0 or more seconds"},
      {head + "f 7fc00000\nend 1\n", "r:5: expected a frame step of 0 or more seconds"},
      {head + "d 1\nf 3c888889\nend 1\n", "r:5: expected d X Y"},
      {head + "d 1 nan\nf 3c888889\nend 1\n", "r:5: expected d X Y"},
      {head + "x 3 quit\nf 3c888889\nend 1\n", "r:5: expected x LINE and a click, call or inspect command"},
      {head + "x 3 call * Nope Fire\nf 3c888889\nend 1\n", "r:5: expected x LINE and a click, call or inspect command"},
      {head + "u\nend 0\n", "r:6: expected a frame line after the input of a frame"},
      {head + "end 0\nf 3c888889\n", "r:6: expected nothing after end but the trace line"},
      {head + "t -5\nf 3c888889\nend 1\n", "r:5: expected t TICKS"},
      {head + "t 12x\nf 3c888889\nend 1\n", "r:5: expected t TICKS"},
      {head + "c Canvas/Menu\nf 3c888889\nend 1\n", "r:5: expected c \"PATH\""},
      {head + "c \"\"\nf 3c888889\nend 1\n", "r:5: expected c \"PATH\""},
      {"runner-replay 1\ncontent 0123456789abcdef\nclock \"2026-12-23T10:00:00+01:00\"\nwatch 2\nframes\nf 3c888889\nend 1\n",
       "r:7: expected a watch frame within the replay's 1 frames, not 2"},
      {"runner-replay 1\ncontent 0123456789abcdef\nwatch x\n", "r:3: expected watch FRAME"},
      // More than any recording holds: refused before it is held in memory (a line of 22 bytes asked for 24 GB).
      {head + "f 3c888889 2147483647\nend 2147483647\n", "r:5: expected at most 1048576 frames, as a recording holds"},
      {head + "f 3c888889 1048576\nf 3c888889\nend 1048577\n", "r:6: expected at most 1048576 frames"},
      {head + [] {
         std::string ups;
         for (int i = 0; i < (1 << 20) + 1; ++i) ups += "u\n";
         return ups;
       }() + "f 3c888889\nend 1\n",
       "r:1048581: expected at most 1048576 input events, as a recording holds"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    app::Replay r;
    std::string err;
    EXPECT_FALSE(app::parseReplay("r", row.text, r, err));
    EXPECT_NE(err.find(row.expect), std::string::npos) << err;
  }
}

// The runs a tester records: the autopilot winning and losing (at another frame rate), a script with
// clicks, calls and inspections, a run on a profile with progress and --pref values.
TEST_F(ReplayTest, ARecordedRunReplaysToAByteIdenticalTrace) {
  std::ofstream(dir / "s.txt") << "wait 0.5\n"
                                  "call Levels/Level1/Quiz1/Window0/Glass BreakablePane Break @Materials/Answer0\n"
                                  "wait 0.4\ninspect \"Glass splinter 0\"\ninspect * TriggerBinding\n"
                                  "click Canvas/Menu/TapToPlay\npointer-down 360 300\nwait 0.3\npointer-move 500.25 300\n"
                                  "key a\nwait 0.5\npointer-up\nwait 0.2\n";
  const std::string progress = "--headless --autopilot win --levels 1 --seed 1 --clock 2026-12-23T08:00:00+01:00 --profile '" +
                               (dir / "progress").string() + "'";
  std::string out;
  ASSERT_EQ(runner(progress, out), 0) << out;
  const std::string runs[] = {
      "--autopilot win --levels 2 --seed 7 --clock 2026-12-23T10:00:00+01:00",
      "--autopilot lose --levels 1 --seed 5 --fps 30",
      "--script '" + (dir / "s.txt").string() + "' --seed 9 --pref totalGems=112.5",
  };
  int k = 0;
  for (const std::string& args : runs) {
    SCOPED_TRACE(args);
    const fs::path rec = dir / ("rec" + std::to_string(k) + ".jsonl"), play = dir / ("play" + std::to_string(k) + ".jsonl");
    const fs::path file = dir / ("run" + std::to_string(k) + ".replay");
    ++k;
    // The first two on the profile that already has progress: the replay starts from what it held.
    const fs::path profile = k < 3 ? dir / "progress" : dir / "fresh";
    out.clear();
    ASSERT_EQ(runner("--headless " + args + " --profile '" + profile.string() + "' --trace '" + rec.string() + "' --record '" +
                         file.string() + "'",
                     out),
              0)
        << out;
    out.clear();
    EXPECT_EQ(runner("--headless --replay '" + file.string() + "' --trace '" + play.string() + "'", out), 0) << out;
    const std::string recorded = slurp(rec);
    EXPECT_GT(recorded.size(), 500u);
    EXPECT_EQ(slurp(play), recorded);
  }
  // The file is gzip-compressed text; a level of the autopilot is well under a few KB.
  EXPECT_LT(fs::file_size(dir / "run0.replay"), 4096u);
  gzFile z = gzopen((dir / "run0.replay").string().c_str(), "rb");
  ASSERT_TRUE(z);
  char first[32] = {};
  gzread(z, first, 16);
  gzclose(z);
  EXPECT_EQ(std::string(first), "runner-replay 1\n");
}

TEST_F(ReplayTest, AReplayOfOtherContentOrWithOptionsThatChangeItIsRefused) {
  const fs::path file = dir / "old.replay";
  std::ofstream(file) << "runner-replay 1\ncontent 0123456789abcdef\nclock \"2026-12-23T10:00:00+01:00\"\nframes\nf 3c888889\nend 1\n";
  std::string out;
  EXPECT_EQ(runner("--headless --replay '" + file.string() + "'", out), 2);
  EXPECT_NE(out.find("recorded on content 0123456789abcdef"), std::string::npos) << out;
  EXPECT_NE(out.find("this build's content is " + app::contentHash(GAME_ASSET_DIR)), std::string::npos) << out;
  for (const char* option : {"--seed 3", "--profile x", "--autopilot win", "--record y.replay", "--pref totalGems=3"}) {
    out.clear();
    EXPECT_EQ(runner(std::string("--headless --replay '") + file.string() + "' " + option, out), 2) << option;
    EXPECT_NE(out.find("--replay plays the run as it was recorded"), std::string::npos) << out;
  }
}

TEST_F(ReplayTest, TheContentHashFollowsEveryLevelEdit) {
  fs::create_directories(dir / "a/levels");
  fs::create_directories(dir / "a/sounds");
  std::ofstream(dir / "a/levels/l1.json") << "{}";
  const std::string before = app::contentHash((dir / "a").string());
  std::ofstream(dir / "a/sounds/x.wav") << "noise";  // not content that decides play
  EXPECT_EQ(app::contentHash((dir / "a").string()), before);
  std::ofstream(dir / "a/levels/l1.json") << "{ }";
  EXPECT_NE(app::contentHash((dir / "a").string()), before);
}

// A session recorded on a real host, played in-process: the host frame as a window or the page runs it.
struct RecordedSession {
  std::unique_ptr<app::Session> session;
  eng::HeadlessHost host;
  std::optional<app::HostRun> run;
  std::optional<app::Autopilot> pilot;
};

std::unique_ptr<RecordedSession> recordSession(const fs::path& dir, const std::string& name, const char* autopilot = "win") {
  auto r = std::make_unique<RecordedSession>();
  app::Options o;
  o.headless = true;
  o.seed = 4;
  o.clock = "2026-12-23T10:00:00+01:00";
  o.profile = (dir / (name + "-profile")).string();
  o.trace = (dir / (name + ".jsonl")).string();
  o.record = (dir / (name + ".replay")).string();
  std::string err;
  r->session = app::Session::open(o, err);
  EXPECT_TRUE(r->session) << err;
  if (!r->session) return nullptr;
  r->run.emplace(r->host, *r->session);
  r->run->fixedStep = 1.0 / 60.0;
  if (autopilot) {
    r->pilot.emplace(r->session->engine(), std::string(autopilot) == "lose" ? app::Autopilot::Mode::Lose : app::Autopilot::Mode::Win, nullptr);
    r->run->pilot = &*r->pilot;
  }
  r->session->startRun(nullptr, true);
  return r;
}

std::string playBack(const fs::path& dir, const std::string& file, const std::string& name) {
  std::string out;
  const fs::path trace = dir / (name + "-played.jsonl");
  EXPECT_EQ(runner("--headless --replay '" + file + "' --trace '" + trace.string() + "'", out), 0) << out;
  return slurp(trace);
}

// The autopilot's way past a control no tap reaches is input too: a recorded run with one plays back to
// the same trace (the click, and the warning that names it, at the same frame).
TEST_F(ReplayTest, TheAutopilotsDirectClickIsRecordedAndPlaysBack) {
  auto r = recordSession(dir, "direct");
  ASSERT_TRUE(r);
  // No tap reaches the menu's play control: its rectangle takes no taps (a fault the warning shows).
  r->session->engine().scene().find("Canvas/Menu/TapToPlay")->get<eng::UiRect>()->setEnabled(false);
  while (r->pilot->results().empty() && r->session->framesRun() < 60 * 120 && app::hostFrame(*r->run)) {
  }
  ASSERT_EQ(r->pilot->results().size(), 1u);
  r->session->engine().quit();
  ASSERT_EQ(r->session->finish(0), 0);
  r.reset();
  const std::string recorded = slurp(dir / "direct.jsonl");
  ASSERT_NE(recorded.find("no tap reaches 'Canvas/Menu/TapToPlay'; clicking it directly"), std::string::npos);
  EXPECT_EQ(playBack(dir, (dir / "direct.replay").string(), "direct"), recorded);
}

// What the page hands over: the session so far, watched from the level played last, and the last level
// that ended, through its end screen up to the next level's start. Either plays back to the recorded trace
// up to its last frame.
TEST_F(ReplayTest, ACutOfTheSessionPlaysBackToTheTraceUpToItsEnd) {
  auto r = recordSession(dir, "cut");
  ASSERT_TRUE(r);
  app::Replay none;
  EXPECT_FALSE(r->session->recorder()->cut(app::Recorder::Cut::Last, none)) << "no level has ended yet";
  // The first level won, and 300 frames into the next.
  auto secondStarted = [&] {
    app::Replay current, last;
    return r->session->recorder()->cut(app::Recorder::Cut::Last, last) &&
           r->session->recorder()->cut(app::Recorder::Cut::Current, current) && *current.watchFrom > *last.watchFrom;
  };
  while (!secondStarted() && r->session->framesRun() < 60 * 240) ASSERT_TRUE(app::hostFrame(*r->run));
  ASSERT_TRUE(secondStarted());
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(app::hostFrame(*r->run));
  app::Replay current, last;
  ASSERT_TRUE(r->session->recorder()->cut(app::Recorder::Cut::Current, current));
  ASSERT_TRUE(r->session->recorder()->cut(app::Recorder::Cut::Last, last));
  ASSERT_TRUE(last.watchFrom && current.watchFrom);
  EXPECT_LT(*last.watchFrom, last.frames.size());
  EXPECT_EQ(last.frames.size(), *current.watchFrom) << "the last level's cut ends where the next level began";
  EXPECT_LT(*last.watchFrom, *current.watchFrom);
  EXPECT_EQ(current.frames.size(), size_t(r->session->framesRun()));
  std::string err;
  ASSERT_TRUE(app::saveReplay((dir / "current.replay").string(), current, err)) << err;
  ASSERT_TRUE(app::saveReplay((dir / "last.replay").string(), last, err)) << err;
  r->session->engine().trace().flush();
  const std::string recorded = slurp(dir / "cut.jsonl");
  // The trace's lines up to a frame; the playback's own end adds its quit step at its last frame.
  auto upTo = [](const std::string& trace, size_t frames) {
    std::istringstream in(trace);
    std::string line, out;
    while (std::getline(in, line)) {
      const size_t f = std::stoul(line.substr(9));
      if (f + 1 >= frames) break;
      out += line + "\n";
    }
    return out;
  };
  for (auto [name, cut] : {std::pair<const char*, const app::Replay*>{"current", &current}, {"last", &last}}) {
    SCOPED_TRACE(name);
    const std::string played = playBack(dir, (dir / (std::string(name) + ".replay")).string(), name);
    EXPECT_EQ(upTo(played, cut->frames.size()), upTo(recorded, cut->frames.size()));
    EXPECT_GT(upTo(played, cut->frames.size()).size(), 1000u);
  }
}

// A recording on a host's real clock keeps the run's clock to it: a jump of the real clock (a page hidden
// for an hour) sets the run's clock, and the playback reads the same times (the stamps it stores).
TEST_F(ReplayTest, ARecordingOnTheRealClockKeepsToItAndPlaysBackTheSameTimes) {
  auto r = recordSession(dir, "clock", nullptr);
  ASSERT_TRUE(r);
  eng::Engine& e = r->session->engine();
  const int64_t start = e.clock().nowUtc();
  int64_t real = start;
  r->run->followRealClock = true;
  r->run->realClock = [&real] { return real; };
  for (int i = 0; i < 240; ++i) {
    real += eng::kTicksPerSecond / 60 + (i == 100 ? 3600 * eng::kTicksPerSecond : 0);
    ASSERT_TRUE(app::hostFrame(*r->run));
  }
  // Within a second of the real clock, after the hour it jumped.
  EXPECT_LT(std::llabs(e.clock().nowUtc() - real), eng::kTicksPerSecond);
  const app::Replay& rec = r->session->recorder()->replay();
  int clockEvents = 0;
  for (const app::ReplayEvent& ev : rec.events) clockEvents += ev.kind == app::ReplayEvent::Kind::Clock;
  EXPECT_EQ(clockEvents, 1);
  e.quit();  // the quit step stores the welcome-back stamp from the clock
  ASSERT_EQ(r->session->finish(0), 0);
  r.reset();
  const std::string recorded = slurp(dir / "clock.jsonl");
  ASSERT_NE(recorded.find("OfflineTimer"), std::string::npos);
  EXPECT_EQ(playBack(dir, (dir / "clock.replay").string(), "clock"), recorded);
}

}  // namespace
