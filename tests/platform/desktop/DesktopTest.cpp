// The desktop backend on SDL's offscreen driver: pointer mapping, keys and quit from injected SDL events,
// and the runner's screenshot and no-display runs.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/backend/desktop/DesktopWindow.h"
#include "platform/input/Input.h"

using namespace eng;

namespace {

// Exercises the desktop backend in two ways: SDL events are pushed into a queue and polled through
// one offscreen window into an Input, and the runner is started as a child process whose output,
// exit code and files are then read. The window is opened at first use and shared by the tests
// that poll, so they also share SDL's event queue, and what one leaves there the next would read.
// The runner tests keep their files under temporary paths that carry the process id, and remove
// them at the end.
struct Window {
  static DesktopWindow* get() {
    // The lambda runs once, at the first call. A failed open leaves a null pointer that later
    // calls return as well, so the tests that need the window skip instead of trying again.
    static std::unique_ptr<DesktopWindow> w = [] {
      // This has to come before the window is opened, as SDL reads it when it picks a video
      // driver. It stays set for the whole process and child processes inherit it, which is why
      // the screenshot and no-display commands below strip it with env -u.
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      WindowConfig wc;
      wc.hidden = true;
      wc.vsync = false;
      wc.width = 100;
      wc.height = 200;
      std::string error;
      return DesktopWindow::open(wc, error);
    }();
    return w.get();
  }
};

// A which of SDL_TOUCH_MOUSEID marks the event as the mouse copy SDL makes of a touch; the default
// 0 stands for a real mouse. x and y are window units counted from the top left.
SDL_Event mouseButton(bool down, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1 from the top left, unlike the
// whole window units of the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

void push(std::initializer_list<SDL_Event> events) {
  // SDL_PushEvent copies the event into its queue, so passing the address of the loop's own copy
  // is enough. The events are polled in the order listed.
  for (SDL_Event e : events) SDL_PushEvent(&e);
}

// Joins stderr to stdout and appends "[exit N]" with no newline after it, so a test can match the
// last line together with the code, and counting newlines counts the command's own lines. If the
// shell cannot be started the result is empty, and a search for "[exit 0]" fails.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 256> buf;
  while (fgets(buf.data(), int(buf.size()), p)) out += buf.data();
  int status = pclose(p);
  return out + "[exit " + std::to_string(WEXITSTATUS(status)) + "]";
}

}  // namespace

TEST(PointerMapping, FlipsYAndScalesToDrawablePixels) {
  PointerMapper m;
  m.setMetrics(100, 200, 200, 400);  // a high-DPI screen: two pixels per window unit
  // A mouse position means the middle of its window unit: x is (0 + 0.5) * 2 = 1 and y is 400 - (0
  // + 0.5) * 2 = 399, since pixels count upwards from the bottom.
  EXPECT_EQ(m.toPixels(0, 0), Vec2(1, 399));
  EXPECT_EQ(m.toPixels(99, 199), Vec2(199, 1));
  Input in;
  SDL_Event down = finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f);
  m.handle(down, in);
  EXPECT_TRUE(in.pointerPressed());
  // A finger's fraction scales directly, with no half unit added: 0.25 * 200 = 50 across, and (1 -
  // 0.25) * 400 = 300 up.
  EXPECT_EQ(in.pointerPosition(), Vec2(50, 300));
}

TEST(PointerMapping, MouseAndFirstFingerDriveThePointerAndSyntheticMouseIsDropped) {
  DesktopWindow* w = Window::get();
  if (!w) GTEST_SKIP() << "no SDL video";
  // The positions expected below assume one pixel per window unit, so another drawable size stops
  // the test here.
  ASSERT_EQ(w->drawableHeight(), 200);
  Input in;
  SDL_PumpEvents();
  // Pumping first brings in what the driver still holds, such as events from opening the window;
  // flushing then drops it, so the polls below start from the pushed events.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  // SDL's mouse copy of a touch: ignored.
  push({mouseButton(true, 10, 20, SDL_TOUCH_MOUSEID)});
  w->poll(in);
  EXPECT_FALSE(in.pointerPressed());
  EXPECT_FALSE(in.pointerHeld());

  push({mouseButton(true, 10, 20)});
  w->poll(in);
  EXPECT_TRUE(in.pointerPressed());
  EXPECT_EQ(in.pointerPosition(), Vec2(10.5f, 179.5f));
  in.beginFrame();
  push({mouseButton(false, 30, 40)});
  w->poll(in);
  EXPECT_TRUE(in.pointerReleased());
  EXPECT_EQ(in.pointerPosition(), Vec2(30.5f, 159.5f));

  // A touch, then a second finger that must not take over, then the synthetic mouse-up of the touch.
  in.beginFrame();
  push({finger(SDL_FINGERDOWN, 1, 0.5f, 0.25f), finger(SDL_FINGERDOWN, 2, 0.9f, 0.9f), finger(SDL_FINGERMOTION, 2, 0.1f, 0.1f),
        mouseButton(false, 50, 50, SDL_TOUCH_MOUSEID)});
  w->poll(in);
  EXPECT_TRUE(in.pointerPressed());
  EXPECT_TRUE(in.pointerHeld());
  // This is finger 1: 0.5 * 100 = 50 and (1 - 0.25) * 200 = 150. Had finger 2 taken over, its
  // motion would have put the pointer at (10, 180); had the synthetic mouse-up counted, the
  // pointer would no longer be held.
  EXPECT_EQ(in.pointerPosition(), Vec2(50, 150));
  in.beginFrame();
  push({finger(SDL_FINGERUP, 2, 0.1f, 0.1f)});
  w->poll(in);
  EXPECT_TRUE(in.pointerHeld()) << "the second finger's lift does not end the first one's press";
  push({finger(SDL_FINGERMOTION, 1, 0.25f, 0.5f), finger(SDL_FINGERUP, 1, 0.25f, 0.5f)});
  w->poll(in);
  EXPECT_TRUE(in.pointerReleased());
  EXPECT_EQ(in.pointerPosition(), Vec2(25, 100));
}

TEST(Keys, NamesAreLowerCaseAndRepeatsAndQuitAreHandled) {
  const std::pair<SDL_Keycode, const char*> names[] = {{SDLK_a, "a"},         {SDLK_7, "7"},          {SDLK_ESCAPE, "escape"},
                                                       {SDLK_SPACE, "space"}, {SDLK_RETURN, "return"}, {SDLK_F11, "f11"},
                                                       {SDLK_LEFT, "left"},   {SDLK_RIGHT, "right"},   {SDLK_UP, "up"},
                                                       {SDLK_DOWN, "down"}};
  for (auto [key, name] : names) EXPECT_EQ(keyName(key), name);

  DesktopWindow* w = Window::get();
  if (!w) GTEST_SKIP() << "no SDL video";
  Input in;
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_LEFT;
  // The repeat is given another key than the real press. With the same key, a repeat wrongly taken
  // as a press could not be told from the press itself.
  SDL_Event repeat = k;
  repeat.key.repeat = 1;
  repeat.key.keysym.sym = SDLK_a;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push({k, repeat, quit});
  w->poll(in);
  EXPECT_TRUE(in.keyDown("left"));
  EXPECT_FALSE(in.keyDown("a")) << "a held key's repeats are not new presses";
  EXPECT_TRUE(in.quitRequested());
}

TEST(Runner, ScreenshotWritesAPngOfTheScreenSize) {
  // A folder of this process's own: several checkouts may run their suites on one machine at once.
  auto dir = std::filesystem::temp_directory_path() / ("render_runner_test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "scenes");
  // The stream is a temporary, destroyed at the end of the statement, so the scene is flushed and
  // closed before the runner starts to read it.
  std::ofstream(dir / "scenes" / "game.json") << R"({"objects": [
    {"name": "Camera", "tag": "MainCamera", "position": [0, 1, -5], "components": [{"type": "Camera"}]},
    {"name": "Box", "components": [{"type": "MeshRenderer", "mesh": "Box"}]}]})";
  auto png = (dir / "shot.png").string();
  std::filesystem::remove(png);
  std::string out = run("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " RUNNER_PATH " --assets " + dir.string() +
                        " --screenshot " + png + " --seconds 0.1 --screen 90x160 --profile " + (dir / "profile").string());
  ASSERT_NE(out.find("[exit 0]"), std::string::npos) << out;
  // The PNG header holds the size: width and height as big-endian words at bytes 16 and 20.
  std::ifstream f(png, std::ios::binary);
  std::vector<unsigned char> head(24);
  ASSERT_TRUE(f.read(reinterpret_cast<char*>(head.data()), 24)) << out;
  // The bytes are joined by shifts, highest first, so the host's byte order plays no part: 0, 0,
  // 0, 90 gives 90.
  auto word = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
  EXPECT_EQ(word(16), 90);
  EXPECT_EQ(word(20), 160);
  std::filesystem::remove_all(dir);
}

// A picture or report that cannot be written is a failed run, not "wrote /dev/full".
TEST(Runner, AScreenshotOrReportThatCannotBeWrittenFailsInOneLine) {
  auto dir = std::filesystem::temp_directory_path() / ("render_full_test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string common = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " RUNNER_PATH
                             " --seconds 0.1 --screen 90x160 --profile " + (dir / "profile").string();
  // says is the end of the output expected, exit code included. Opening /dev/full works but
  // writing to it fails as on a full disk, while the last row fails earlier, at a folder that was
  // not created. The report row gives the picture a good path, so the failure is the report's own.
  struct Row {
    std::string args, says;
  } rows[] = {
      {" --screenshot /dev/full", "runner: cannot write '/dev/full': No space left on device\n[exit 2]"},
      {" --screenshot " + (dir / "shot.png").string() + " --ui-report /dev/full", "runner: cannot write '/dev/full'\n[exit 2]"},
      {" --screenshot " + (dir / "no-folder" / "shot.png").string(), "No such file or directory\n[exit 2]"},
  };
  for (auto& r : rows) {
    std::string out = run(common + r.args);
    EXPECT_NE(out.find(r.says), std::string::npos) << r.args << "\n" << out;
    EXPECT_EQ(out.find("wrote"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
  std::filesystem::remove_all(dir);
}

TEST(Runner, WithNoDisplayRunsHeadlessAfterOneLine) {
  auto profile = std::filesystem::temp_directory_path() / ("no_display_test-" + std::to_string(::getpid()));
  std::string out = run("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " RUNNER_PATH " --frames 3 --seed 1 --profile " +
                        profile.string());
  std::filesystem::remove_all(profile);
  EXPECT_NE(out.find("no display"), std::string::npos) << out;
  EXPECT_NE(out.find("running headless"), std::string::npos) << out;
  EXPECT_NE(out.find("[exit 0]"), std::string::npos) << out;
  // No display is named, so no video driver is started to complain about it.
  EXPECT_EQ(out.find("XDG_RUNTIME_DIR"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;  // one line, no more
}

// A display that does not answer is no display: SDL's fallback to a driver that draws nowhere would
// otherwise run an unseen window for ever.
TEST(Runner, AnUnreachableDisplayRunsHeadlessAfterOneLine) {
  auto profile = std::filesystem::temp_directory_path() / ("unreachable_display_test-" + std::to_string(::getpid()));
  // timeout ends a run that would go on in an unseen window; its exit code is then 124, so the
  // check for 0 fails instead of the suite hanging. Wayland is unset to leave the X display named
  // here as the one to try.
  std::string out = run("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:97 timeout 60 " RUNNER_PATH
                        " --frames 3 --seed 1 --profile " + profile.string());
  std::filesystem::remove_all(profile);
  EXPECT_NE(out.find("runner: no display ("), std::string::npos) << out;
  EXPECT_NE(out.find("running headless"), std::string::npos) << out;
  EXPECT_NE(out.find("[exit 0]"), std::string::npos) << out;
}

// A window run keeps the same bounds and script as a headless one.
TEST(Runner, AWindowRunHonoursFramesSecondsAndScript) {
  auto dir = std::filesystem::temp_directory_path() / ("window_bounds_test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "quit.txt") << "wait 0.1\nquit\n";
  std::ofstream(dir / "wait.txt") << "wait 0.05\n";
  // No sound server either: its client would leave its own files in the test's home.
  const std::string runner =
      "SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null timeout 60 " RUNNER_PATH " --seed 1 --profile " + (dir / "p").string();
  struct Case {
    std::string args;
    int lastFrame;
  };
  // At 60 frames a second 0.05 s is 3 frames and 0.1 s is 6. The last script has no quit line, so
  // its row checks that a run also ends when its script runs out.
  const Case cases[] = {
      {"--frames 4", 4},
      {"--seconds 0.05", 3},
      {"--script " + (dir / "quit.txt").string(), 6},
      {"--script " + (dir / "wait.txt").string(), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    auto trace = dir / "trace.jsonl";
    std::string out = run(runner + " " + c.args + " --trace " + trace.string());
    EXPECT_NE(out.find("[exit 0]"), std::string::npos) << out;
    EXPECT_EQ(out.find("no display"), std::string::npos) << out;
    std::ifstream in(trace);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    // rfind from position 0 tests that the line starts with this text, and the comma after the
    // number keeps frame 3 from matching 30.
    EXPECT_EQ(last.rfind("{\"frame\":" + std::to_string(c.lastFrame) + ",", 0), 0u) << last;
    EXPECT_NE(last.find("\"event\":\"quit\""), std::string::npos) << last;
  }
  std::filesystem::remove_all(dir);
}

// A run recorded in the window replays headless and in the window to the same trace: the host's devices
// stay out of it, and the window's replay keeps the recorded pace.
TEST(Runner, AWindowRecordingReplaysHeadlessAndInTheWindowToTheSameTrace) {
  auto dir = std::filesystem::temp_directory_path() / ("window_replay_test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The waits add up to 0.2 + 0.3 + 0.3 + 0.2 = 1 s, the length that the timing check at the end
  // of the test relies on.
  std::ofstream(dir / "s.txt") << "wait 0.2\nclick Canvas/Menu/TapToPlay\npointer-down 360 300\nwait 0.3\npointer-move 420 300\n"
                                  "wait 0.3\npointer-up\nwait 0.2\n";
  const std::string window = "SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null timeout 60 " RUNNER_PATH;
  const auto file = dir / "w.replay";
  std::string out = run(window + " --seed 3 --profile " + (dir / "p").string() + " --script " + (dir / "s.txt").string() +
                        " --trace " + (dir / "rec.jsonl").string() + " --record " + file.string());
  ASSERT_NE(out.find("[exit 0]"), std::string::npos) << out;
  // Neither replay is given the seed or the script on its command line, so an equal trace has to
  // come from the recording.
  out = run("env -u DISPLAY -u WAYLAND_DISPLAY " RUNNER_PATH " --headless --replay " + file.string() + " --trace " +
            (dir / "headless.jsonl").string());
  EXPECT_NE(out.find("[exit 0]"), std::string::npos) << out;
  const auto start = std::chrono::steady_clock::now();
  out = run(window + " --replay " + file.string() + " --trace " + (dir / "window.jsonl").string());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_NE(out.find("[exit 0]"), std::string::npos) << out;
  auto slurp = [](const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  const std::string recorded = slurp(dir / "rec.jsonl");
  // Besides showing that the click reached its button, this proves the trace is not empty. slurp
  // returns an empty string for a file it cannot open, and two empty traces would compare equal
  // below.
  EXPECT_NE(recorded.find("\"object\":\"Canvas/Menu/TapToPlay\""), std::string::npos) << recorded;
  EXPECT_EQ(recorded.find("sound: output"), std::string::npos) << recorded;
  EXPECT_EQ(slurp(dir / "headless.jsonl"), recorded);
  EXPECT_EQ(slurp(dir / "window.jsonl"), recorded);
  EXPECT_GE(seconds, 0.9);  // 1 s of recorded play, not at full speed
  std::filesystem::remove_all(dir);
}

// The autopilot keeps --seconds like any run, and a screenshot can end an autopilot run: the shot is of the
// run's last frame.
TEST(Runner, TheAutopilotHonoursSecondsAlsoForAScreenshot) {
  auto dir = std::filesystem::temp_directory_path() / ("autopilot_bound_test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string runner = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ALSOFT_DRIVERS=null timeout 120 " RUNNER_PATH
                             " --seed 1 --autopilot win --seconds 2 --profile " + (dir / "p").string();
  // The first element is spelled out as a std::string because a braced list in a range-for needs a
  // single element type, and the second is already a std::string.
  for (const std::string& mode : {std::string("--headless"), "--screenshot " + (dir / "shot.png").string()}) {
    SCOPED_TRACE(mode);
    auto trace = dir / "trace.jsonl";
    std::string out = run(runner + " " + mode + " --trace " + trace.string());
    EXPECT_NE(out.find("[exit 0]"), std::string::npos) << out;
    std::ifstream in(trace);
    std::string line, last, all;
    while (std::getline(in, line)) {
      last = line;
      all += line + "\n";
    }
    EXPECT_EQ(last.rfind("{\"frame\":120,", 0), 0u) << last;  // 2 s at 60 frames a second
    EXPECT_NE(all.find("Canvas/Menu/TapToPlay"), std::string::npos) << "the autopilot played";
    // Both modes use the same profile path, so it is cleared between them and the second run does
    // not start from what the first one saved.
    std::filesystem::remove_all(dir / "p");
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "shot.png"));
  std::filesystem::remove_all(dir);
}
