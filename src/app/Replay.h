// Replays: a run kept as what made it (the content it ran on, its seed, clock, starting profile and layout,
// and per frame the exact step the engine used and the input of that frame), so it plays again bit for bit.
// The file format is described in docs/replays.md.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/Script.h"

namespace eng {
class Engine;
class PrefStore;
}  // namespace eng

namespace app {

class Session;

struct ReplayEvent {
  // Clock: the run's clock was set to the real one (`ticks`, UTC), which it had drifted from (a hidden
  // page, a long frame cut short). DirectClick: the autopilot clicked a control no tap reached (`text`:
  // its path), as it warns.
  enum class Kind : uint8_t { Down, Move, Up, Key, Layout, SafeArea, Command, Clock, DirectClick };
  Kind kind = Kind::Down;
  float x = 0, y = 0, w = 0, h = 0;  // pointer: x, y in layout pixels; layout: w, h; safe area: all four
  std::string text;  // key name; a script command as a script line; a control's path
  int line = 0;      // a command's line in its script (its messages name it)
  int64_t ticks = 0;  // a clock's moment: 100-ns ticks since 0001-01-01T00:00:00Z
};

struct ReplayFrame {
  uint32_t stepBits = 0;  // the frame's real step after the engine's cap, as float bits
  uint32_t firstEvent = 0, eventCount = 0;
};

// A profile value as the run found it before anything of the game ran.
struct ProfileValue {
  enum class Kind : uint8_t { Int, Float, Text };
  std::string key;
  Kind kind = Kind::Int;
  int32_t number = 0;
  float real = 0.f;
  std::string text;
};

struct Replay {
  static constexpr int kVersion = 1;
  std::string content;  // contentHash() of the assets it was recorded on
  std::string scene = "scenes/game.json";
  uint64_t seed = 1;
  std::string clock;  // the injected clock's start, as --clock takes it
  int layoutWidth = 720, layoutHeight = 1560;
  std::optional<std::string> safeArea;  // as --safe-area took it
  std::vector<ProfileValue> profile;
  std::vector<std::string> prefs;  // --pref KEY=VALUE of the recorded run, written as it wrote them
  std::vector<ReplayEvent> events;
  std::vector<ReplayFrame> frames;
  std::optional<uint64_t> traceHash;  // the recorded run's trace, when it wrote one
  // The frame a watcher's playback starts at its pace (the start of the level the run was kept for); the
  // frames before it play at full speed. None: paced from the first.
  std::optional<uint32_t> watchFrom;
};

// A hash of what decides play: every file under the assets' scenes/, levels/ and templates/ (names and
// bytes), as 16 hex digits.
std::string contentHash(const std::string& assetDir);

std::string formatReplay(const Replay& replay);
// False with "FILE:LINE: what was expected" for a file that is not a replay this build reads.
bool parseReplay(const std::string& file, const std::string& text, Replay& out, std::string& error);
// Files are gzip-compressed text; plain text reads too.
bool loadReplay(const std::string& file, Replay& out, std::string& error);
bool saveReplay(const std::string& file, const Replay& replay, std::string& error);

// The profile's values (those set), and writing them back into a fresh profile.
std::vector<ProfileValue> readProfile(eng::PrefStore& store);
void writeProfile(eng::PrefStore& store, const std::vector<ProfileValue>& values);

// A script command as a script line that parses back to it.
std::string scriptLine(const ScriptCommand& command);

// Records a run as the host frame drives it: input only while `capturing` (between frames), so what the
// game does inside a frame is not taken for input.
class Recorder {
 public:
  // The header from the open session: its seed, clock, layout, content and starting profile.
  Recorder(Session& session, std::vector<ProfileValue> startProfile);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  bool capturing = false;
  void command(const ScriptCommand& c);
  void clockSet(int64_t ticks);
  void directClick(const std::string& path);
  // The layout and safe area as they are now: a change since the last frame is an event of this one.
  void noteLayout(eng::Engine& engine);
  void frameRan(float step);
  Replay& replay() { return replay_; }
  // A level started or ended in the frame being run (the game's progression events).
  void levelStarted();
  void levelEnded();

  // The run as it can be handed to someone, from the session's start (a replay plays from where the game
  // started): Current, everything so far, watched from the start of the level played last; Last, the last
  // level that ended, through its end screen up to the next level's start, watched from its start. False
  // when there is no such run (Last before any level has ended).
  enum class Cut { Current, Last };
  bool cut(Cut which, Replay& out) const;
  // A recording stops at this many frames (some hours) or input events, keeping what it has: a page left
  // open for days must not grow without end.
  static constexpr size_t kMaxFrames = size_t(1) << 20;
  static constexpr size_t kMaxEvents = size_t(1) << 20;

 private:
  void add(ReplayEvent e);
  bool full() const { return replay_.frames.size() >= kMaxFrames || replay_.events.size() >= kMaxEvents; }
  eng::Engine& engine_;
  Replay replay_;
  uint32_t pending_ = 0;  // events of the coming frame so far
  int layoutW_, layoutH_;
  float safe_[4];
  struct Level {
    uint32_t start = 0, end = 0;  // frames
    bool ended = false;
  };
  std::vector<Level> levels_;
  bool warnedFull_ = false;
  int listener_ = 0;
};

// Plays a replay's frames back: feeds each frame's input, gives its step.
class ReplayPlayer {
 public:
  explicit ReplayPlayer(const Replay& replay) : replay_(replay) {}
  bool done() const { return next_ >= replay_.frames.size(); }
  size_t played() const { return next_; }
  // Frames up to this one are only the way to the part to watch: a watcher's playback runs them at once.
  size_t watchFrom() const { return replay_.watchFrom.value_or(0); }
  // Feeds the next frame's events into the session's engine and returns that frame's step.
  double feed(Session& session);

 private:
  const Replay& replay_;
  size_t next_ = 0;
};

}  // namespace app
