/*
 * Records a run as its start state plus the input of each frame, writes that as lines of text, and
 * plays it back. The Recorder collects events as they happen, and frameRan closes a frame over
 * those gathered since the last one. Events lie in one flat list, and a frame points into it by
 * first index and count. formatReplay and parseReplay are the two sides of the text form, so a
 * change to one needs the other. In playback, ReplayPlayer::feed hands one frame's events to the
 * engine and returns the step to run.
 */
#include "app/Replay.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#ifdef GAME_ZLIB
#include <zlib.h>
#endif

#include "app/Controls.h"
#include "app/Options.h"
#include "app/Session.h"
#include "core/Profile.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/services/Analytics.h"
#include "platform/services/LocalClock.h"
#include "platform/services/PrefStore.h"
#include "platform/ui/UiSystem.h"

namespace app {

namespace {

constexpr const char* kMagic = "runner-replay";
// Limits the text after unpacking, not the size of the file on disk.
constexpr size_t kMaxReplayBytes = size_t(256) << 20;

struct ProfileKey {
  const char* key;
  ProfileValue::Kind kind;
};
// The one list of what a replay keeps of the profile: readProfile walks it, and parseReplay
// refuses a key outside it or a value of another type.
constexpr ProfileKey kProfileKeys[] = {
    {profile::kCurrentLevel, ProfileValue::Kind::Int},   {profile::kChestPercentage, ProfileValue::Kind::Int},
    {profile::kTotalGems, ProfileValue::Kind::Float},    {profile::kMusic, ProfileValue::Kind::Text},
    {profile::kSound, ProfileValue::Kind::Text},         {profile::kVibration, ProfileValue::Kind::Text},
    {profile::kOfflineReward, ProfileValue::Kind::Int},  {profile::kPowerPlayer, ProfileValue::Kind::Int},
    {profile::kOfflineTimer, ProfileValue::Kind::Text},
};

// The shortest decimal that reads back to the same float.
std::string floatText(float v) {
  char buf[32];
  // Whole numbers below 1e9 are printed in full for the reader's sake: the loop below would stop
  // at one digit for 100 and write 1e+02.
  if (v == std::floor(v) && std::fabs(v) < 1e9f && !(v == 0.f && std::signbit(v))) {
    std::snprintf(buf, sizeof buf, "%.0f", double(v));
    return buf;
  }
  // Nine significant digits are enough to restore any finite float, so the last turn matches at
  // the latest. The comparison is on bits, which also tells -0 from 0.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, double(v));
    if (std::bit_cast<uint32_t>(std::strtof(buf, nullptr)) == std::bit_cast<uint32_t>(v)) break;
  }
  return buf;
}

// An empty text must be refused first: strtof would leave the end pointer on the terminating zero
// and the text would pass as 0. The finite test refuses "inf", "nan" and values too large for a
// float.
bool readFloat(const std::string& s, float& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtof(s.c_str(), &end);
  return *end == '\0' && std::isfinite(out);
}

// Clears errno because strtoll sets it on overflow but does not reset it on success. out may be
// written even when the result is false.
bool readInt(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(s.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && out >= lo && out <= hi;
}

// Accepts lower-case digits, as hex() writes them, and fewer than maxDigits. "1f" gives 1 * 16 +
// 15 = 31. Callers ask for at most 16 digits, so the 64-bit value cannot overflow.
bool readHex(const std::string& s, size_t maxDigits, uint64_t& out) {
  if (s.empty() || s.size() > maxDigits) return false;
  out = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    out = out * 16 + uint64_t(d);
  }
  return true;
}

std::string hex(uint64_t v, int digits) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%0*" PRIx64, digits, v);
  return buf;
}

// A word of a script line: bare where it can be, else double-quoted with \" and \\.
std::string scriptWord(const std::string& w, bool forceQuotes = false) {
  // An empty word must be quoted or it would vanish from the line. A blank, quote, backslash or #
  // inside a word also forces quotes.
  bool bare = !forceQuotes && !w.empty() && w.find_first_of(" \t\r\"\\#") == std::string::npos;
  if (bare) return w;
  std::string out = "\"";
  for (char c : w) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Splits a replay line into its first word and the rest.
std::pair<std::string, std::string> head(const std::string& line) {
  // Cuts at the first space and leaves the rest untouched, so a quoted text keeps its own spaces.
  // words() is for the fields that hold none.
  size_t sp = line.find(' ');
  if (sp == std::string::npos) return {line, {}};
  return {line.substr(0, sp), line.substr(sp + 1)};
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// One FNV-1a pass, xor before multiply. The running hash goes in and comes out, so that several
// pieces can be chained into one value.
uint64_t fnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

// Fingerprints the game's content by hashing, for each file, its relative name, its length and its
// bytes. A folder that does not exist is skipped.
std::string contentHash(const std::string& assetDir) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  // Other asset folders do not count: a changed sound leaves the hash as it is.
  for (const char* dir : {"scenes", "levels", "templates"}) {
    fs::path root = fs::path(assetDir) / dir;
    if (!fs::is_directory(root, ec)) continue;
    // Names are stored relative to the asset folder and with forward slashes, so neither the place
    // of the assets nor the platform's separator enters the hash.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(fs::path(it->path()).lexically_relative(assetDir).generic_string());
  }
  // Names in a fixed order, so every file system gives the same hash.
  std::sort(files.begin(), files.end());
  // The start value is part of the result: another one would give the same files a different
  // content line.
  uint64_t h = 1469598103934665603ull;
  for (const std::string& f : files) {
    h = fnv(h, f.data(), f.size() + 1);  // the name and its terminating zero
    std::ifstream in(fs::path(assetDir) / f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    // The length marks where one file ends and the next name begins, so bytes moved across that
    // border change the hash. The fixed 64-bit type feeds in eight bytes whatever the size of
    // size_t.
    const uint64_t size = bytes.size();
    h = fnv(h, &size, sizeof size);
    h = fnv(h, bytes.data(), bytes.size());
  }
  return hex(h, 16);
}

// Writes a command back as the script text that parseScript reads. Click, call and inspect are
// covered; other kinds give an empty text, which the x line of a replay does not accept.
std::string scriptLine(const ScriptCommand& c) {
  using K = ScriptCommand::Kind;
  switch (c.kind) {
    case K::Click: return "click " + scriptWord(c.path);
    case K::Call: {
      std::string s = "call " + scriptWord(c.path) + " " + scriptWord(c.type) + " " + scriptWord(c.operation);
      if (c.arg) {
        // A text argument is stored with its quotes around it. They are stripped and put back by
        // scriptWord, which escapes what is inside: "hi" loses its first and last character and
        // comes out quoted again.
        const std::string& a = *c.arg;
        // A text argument keeps its quotes: the parser tells a text by them.
        if (a.size() >= 2 && a.front() == '"') s += " " + scriptWord(a.substr(1, a.size() - 2), true);
        else s += " " + scriptWord(a);
      }
      return s;
    }
    case K::Inspect:
      // Here the star is bare and a type follows. In the form below, a path that is itself a star
      // gets quotes, which keeps the two apart.
      if (!c.type.empty()) return "inspect * " + scriptWord(c.type);
      return "inspect " + scriptWord(c.path, c.path == "*");
    default: return {};
  }
}

// Collects the values that differ from what an absent key reads as, in the order of the key table.
// Keys left out need no line in the replay.
std::vector<ProfileValue> readProfile(eng::PrefStore& store) {
  // Passed as the default to learn whether a text is stored at all, since a stored empty text must
  // be kept. The blank after \x01 ends the escape; without it the letters a and b would be read as
  // more hex digits.
  static constexpr const char* kAbsent = "\x01 absent";
  std::vector<ProfileValue> out;
  for (const ProfileKey& k : kProfileKeys) {
    ProfileValue v;
    v.key = k.key;
    v.kind = k.kind;
    switch (k.kind) {
      case ProfileValue::Kind::Int:
        // An absent whole number reads as 0, as a stored 0 does: either way nothing to write back.
        v.number = store.getInt(k.key);
        if (v.number == 0) continue;
        break;
      case ProfileValue::Kind::Float:
        v.real = store.getFloat(k.key);
        // Compares bits, not values: a stored -0 equals 0 but has its sign bit set, so it is kept.
        if (std::bit_cast<uint32_t>(v.real) == 0) continue;
        break;
      case ProfileValue::Kind::Text:
        v.text = store.getText(k.key, kAbsent);
        if (v.text == kAbsent) continue;
        break;
    }
    out.push_back(std::move(v));
  }
  return out;
}

// Writes the listed keys and clears nothing else. The store must start empty to end up as the one
// that readProfile saw.
void writeProfile(eng::PrefStore& store, const std::vector<ProfileValue>& values) {
  for (const ProfileValue& v : values) {
    switch (v.kind) {
      case ProfileValue::Kind::Int: store.setInt(v.key, v.number); break;
      case ProfileValue::Kind::Float: store.setFloat(v.key, v.real); break;
      case ProfileValue::Kind::Text: store.setText(v.key, v.text); break;
    }
  }
}

// Writes the header, the frames with their input, the end line with the frame count, and the trace
// hash if there is one. The version comes first so that a reader can refuse another form before it
// meets a line it does not know.
std::string formatReplay(const Replay& r) {
  std::string out;
  out += std::string(kMagic) + " " + std::to_string(Replay::kVersion) + "\n";
  out += "content " + r.content + "\n";
  // Free text is written as a JSON string: a line break inside it is escaped, which keeps one
  // entry on one line.
  out += "scene " + nlohmann::json(r.scene).dump() + "\n";
  out += "seed " + std::to_string(r.seed) + "\n";
  out += "clock " + nlohmann::json(r.clock).dump() + "\n";
  out += "layout " + std::to_string(r.layoutWidth) + " " + std::to_string(r.layoutHeight) + "\n";
  if (r.safeArea) out += "safe-area " + nlohmann::json(*r.safeArea).dump() + "\n";
  for (const ProfileValue& v : r.profile) {
    out += "profile " + v.key + " ";
    switch (v.kind) {
      case ProfileValue::Kind::Int: out += "int " + std::to_string(v.number); break;
      case ProfileValue::Kind::Float: out += "float " + floatText(v.real); break;
      case ProfileValue::Kind::Text: out += "text " + nlohmann::json(v.text).dump(); break;
    }
    out += "\n";
  }
  for (const std::string& p : r.prefs) out += "pref " + nlohmann::json(p).dump() + "\n";
  if (r.watchFrom) out += "watch " + std::to_string(*r.watchFrom) + "\n";
  out += "frames\n";
  size_t i = 0;
  while (i < r.frames.size()) {
    const ReplayFrame& f = r.frames[i];
    // A frame's events come before its own f line, so the parser gathers input until it meets the
    // frame that it belongs to.
    for (uint32_t k = 0; k < f.eventCount; ++k) {
      const ReplayEvent& e = r.events[f.firstEvent + k];
      using K = ReplayEvent::Kind;
      switch (e.kind) {
        case K::Down: out += "d " + floatText(e.x) + " " + floatText(e.y); break;
        case K::Move: out += "m " + floatText(e.x) + " " + floatText(e.y); break;
        case K::Up: out += "u"; break;
        case K::Key: out += "k " + e.text; break;
        case K::Layout: out += "r " + floatText(e.w) + " " + floatText(e.h); break;
        case K::SafeArea:
          out += "a " + floatText(e.x) + " " + floatText(e.y) + " " + floatText(e.w) + " " + floatText(e.h);
          break;
        case K::Command: out += "x " + std::to_string(e.line) + " " + e.text; break;
        case K::Clock: out += "t " + std::to_string(e.ticks); break;
        case K::DirectClick: out += "c " + nlohmann::json(e.text).dump(); break;
      }
      out += "\n";
    }
    // Frames after it with the same step and no input of their own go on the same line.
    size_t n = 1;
    while (i + n < r.frames.size() && r.frames[i + n].stepBits == f.stepBits && r.frames[i + n].eventCount == 0) ++n;
    // The step is written as its bits, so playback gets the exact float: 1/60 of a second is
    // 3c888889, and 60 such frames become "f 3c888889 60". The first frame of a group may have
    // input, as its lines were written just above.
    out += "f " + hex(f.stepBits, 8);
    if (n > 1) out += " " + std::to_string(n);
    out += "\n";
    i += n;
  }
  // The count lets parseReplay tell a whole file from one that was cut short.
  out += "end " + std::to_string(r.frames.size()) + "\n";
  if (r.traceHash) out += "trace " + hex(*r.traceHash, 16) + "\n";
  return out;
}

// Reads line by line through four parts: first line, header, frames, end. Each part accepts its
// own commands and refuses the rest by file and line number. out is reset at the start and may be
// partly filled when this returns false.
bool parseReplay(const std::string& file, const std::string& text, Replay& out, std::string& error) {
  out = Replay{};
  std::istringstream in(text);
  std::string line;
  int n = 0;
  auto fail = [&](const std::string& what) {
    error = file + ":" + std::to_string(n) + ": expected " + what;
    return false;
  };
  // Exceptions are off, so malformed JSON gives a discarded value. That is not a string and fails
  // the same test as a number would.
  auto quoted = [](const std::string& s, std::string& v) {
    auto j = nlohmann::json::parse(s, nullptr, false);
    if (!j.is_string()) return false;
    v = j.get<std::string>();
    return true;
  };
  enum class Part { Magic, Header, Frames, End };
  Part part = Part::Magic;
  bool haveContent = false, haveClock = false;
  // -1 stands for no watch line; the range check on the line itself starts at 0.
  long long watch = -1;
  // Input lines read since the last f line. They move to out.events when their frame arrives.
  std::vector<ReplayEvent> pending;
  long long ended = -1;
  while (std::getline(in, line)) {
    ++n;
    // Blank lines are accepted after the end line. Before it, one has an empty command and is
    // refused.
    if (line.empty() && part == Part::End) continue;
    auto [cmd, rest] = head(line);
    std::vector<std::string> w = words(rest);
    long long v = 0;
    switch (part) {
      case Part::Magic: {
        if (cmd != kMagic || w.size() != 1) return fail(std::string("a replay file (a first line \"") + kMagic + " VERSION\")");
        if (!readInt(w[0], 1, 1000000, v)) return fail("a version number");
        if (v != Replay::kVersion)
          return fail("a replay of version " + std::to_string(Replay::kVersion) + ", not " + w[0] + " (recorded by another build)");
        part = Part::Header;
        break;
      }
      case Part::Header: {
        if (cmd == "content") {
          uint64_t h;
          // Checked as hex but kept as text, the form in which contentHash returns it.
          if (w.size() != 1 || !readHex(w[0], 16, h)) return fail("content HASH (16 hex digits)");
          out.content = w[0];
          haveContent = true;
        } else if (cmd == "scene") {
          if (!quoted(rest, out.scene)) return fail("scene \"FILE\"");
        } else if (cmd == "seed") {
          char* end = nullptr;
          errno = 0;
          // strtoull accepts a minus sign and wraps the value around, so "-1" would become the
          // largest seed; it is refused before the conversion.
          if (w.size() != 1 || w[0][0] == '-') return fail("seed N");
          out.seed = std::strtoull(w[0].c_str(), &end, 10);
          if (errno != 0 || *end != '\0') return fail("seed N");
        } else if (cmd == "clock") {
          if (!quoted(rest, out.clock)) return fail("clock \"ISO\"");
          haveClock = true;
        } else if (cmd == "layout") {
          long long lw, lh;
          if (w.size() != 2 || !readInt(w[0], 1, 65536, lw) || !readInt(w[1], 1, 65536, lh)) return fail("layout W H");
          out.layoutWidth = int(lw);
          out.layoutHeight = int(lh);
        } else if (cmd == "safe-area") {
          std::string s;
          if (!quoted(rest, s)) return fail("safe-area \"X,Y,W,H\"");
          out.safeArea = s;
        } else if (cmd == "profile") {
          ProfileValue p;
          // Two cuts give key, type and value, and the value keeps its spaces: in "profile KEY
          // text "a b"" the quoted part arrives whole.
          auto [key, kindAndValue] = head(rest);
          auto [kind, value] = head(kindAndValue);
          const ProfileKey* known = nullptr;
          for (const ProfileKey& k : kProfileKeys)
            if (key == k.key) known = &k;
          if (!known) return fail("profile KEY TYPE VALUE with a key of the profile, not " + shownInput(key));
          p.key = key;
          // The type comes from the key table; the word in the file has to agree with it.
          p.kind = known->kind;
          bool ok = false;
          switch (known->kind) {
            case ProfileValue::Kind::Int:
              ok = kind == "int" && readInt(value, INT32_MIN, INT32_MAX, v);
              p.number = int32_t(v);
              break;
            case ProfileValue::Kind::Float: ok = kind == "float" && readFloat(value, p.real); break;
            case ProfileValue::Kind::Text: ok = kind == "text" && quoted(value, p.text); break;
          }
          if (!ok) return fail("profile " + key + " with a value of its type");
          out.profile.push_back(std::move(p));
        } else if (cmd == "pref") {
          std::string s;
          if (!quoted(rest, s)) return fail("pref \"KEY=VALUE\"");
          out.prefs.push_back(s);
        } else if (cmd == "watch") {
          // Can be checked against the number of frames at the end line, when that is known.
          if (w.size() != 1 || !readInt(w[0], 0, 1LL << 31, watch)) return fail("watch FRAME");
        } else if (cmd == "frames") {
          // Content and clock are the two header lines a replay must have. Others that are absent
          // leave the defaults of Replay in place.
          if (!haveContent || !haveClock) return fail("content and clock before the frames");
          part = Part::Frames;
        } else {
          return fail("a header line (content, scene, seed, clock, layout, safe-area, profile, pref, watch, frames), not " +
                      shownInput(cmd));
        }
        break;
      }
      case Part::Frames: {
        ReplayEvent e;
        using K = ReplayEvent::Kind;
        auto xy = [&](float& a, float& b) { return w.size() == 2 && readFloat(w[0], a) && readFloat(w[1], b); };
        if (cmd == "f") {
          uint64_t bits;
          long long count = 1;
          if (w.empty() || w.size() > 2 || !readHex(w[0], 8, bits) || (w.size() == 2 && !readInt(w[1], 1, 1LL << 31, count)))
            return fail("f STEP [COUNT]: the step's float bits in 8 hex digits");
          const float step = std::bit_cast<float>(uint32_t(bits));
          // Eight hex digits can also spell infinity or a NaN, 7f800000 for instance, which must
          // not reach the game as a frame step.
          if (!std::isfinite(step) || step < 0.f) return fail("a frame step of 0 or more seconds");
          // No recording holds more: a short line must not ask for gigabytes of frames.
          if (out.frames.size() + size_t(count) > Recorder::kMaxFrames)
            return fail("at most " + std::to_string(Recorder::kMaxFrames) + " frames, as a recording holds");
          ReplayFrame f;
          f.stepBits = uint32_t(bits);
          // Taken before the pending events are appended, so it is the index that the first of
          // them gets.
          f.firstEvent = uint32_t(out.events.size());
          f.eventCount = uint32_t(pending.size());
          for (auto& p : pending) out.events.push_back(std::move(p));
          pending.clear();
          out.frames.push_back(f);
          // Repeated frames have no input. After one d line, "f 3c888889 3" gives three frames
          // with event counts 1, 0 and 0.
          for (long long k = 1; k < count; ++k) out.frames.push_back({f.stepBits, uint32_t(out.events.size()), 0});
          break;
        }
        if (cmd == "end") {
          if (w.size() != 1 || !readInt(w[0], 0, 1LL << 31, ended)) return fail("end FRAMES");
          // Input with no f line after it belongs to no frame and could not be played.
          if (!pending.empty()) return fail("a frame line after the input of a frame");
          if (size_t(ended) != out.frames.size())
            return fail("end " + std::to_string(out.frames.size()) + " (the frames listed), not end " + w[0] + ": the file is cut short or damaged");
          // A watch frame equal to the count is allowed: it marks a level that started after the
          // last frame listed.
          if (watch > ended) return fail("a watch frame within the replay's " + w[0] + " frames, not " + std::to_string(watch));
          if (watch >= 0) out.watchFrom = uint32_t(watch);
          part = Part::End;
          break;
        }
        if (cmd == "d" || cmd == "m") {
          e.kind = cmd == "d" ? K::Down : K::Move;
          if (!xy(e.x, e.y)) return fail(cmd + " X Y");
        } else if (cmd == "u") {
          if (!w.empty()) return fail("u with nothing after it");
          e.kind = K::Up;
        } else if (cmd == "k") {
          if (w.size() != 1) return fail("k KEY");
          e.kind = K::Key;
          e.text = w[0];
        } else if (cmd == "r") {
          e.kind = K::Layout;
          if (!xy(e.w, e.h) || e.w < 1 || e.h < 1 || e.w > 65536 || e.h > 65536) return fail("r W H");
        } else if (cmd == "a") {
          e.kind = K::SafeArea;
          if (w.size() != 4 || !readFloat(w[0], e.x) || !readFloat(w[1], e.y) || !readFloat(w[2], e.w) || !readFloat(w[3], e.h))
            return fail("a X Y W H");
        } else if (cmd == "x") {
          auto [lineNo, command] = head(rest);
          long long ln;
          if (!readInt(lineNo, 0, INT32_MAX, ln) || command.empty()) return fail("x LINE COMMAND");
          Script one;
          std::string why;
          // The command is parsed at load so that a bad one is reported with its line in the
          // replay. Its text is what is kept, and feed() parses it again.
          if (!parseScript(file, command, one, why) || one.commands.size() != 1) return fail("x LINE and a click, call or inspect command");
          using C = ScriptCommand::Kind;
          C kind = one.commands[0].kind;
          if (kind != C::Click && kind != C::Call && kind != C::Inspect) return fail("x LINE and a click, call or inspect command");
          e.kind = K::Command;
          e.text = command;
          e.line = int(ln);
        } else if (cmd == "t") {
          long long ticks;
          // Between the years 1 and 9999, as the clock reads.
          if (w.size() != 1 || !readInt(w[0], 0, 3155378975999999999LL, ticks)) return fail("t TICKS");
          e.kind = K::Clock;
          e.ticks = ticks;
        } else if (cmd == "c") {
          if (!quoted(rest, e.text) || e.text.empty()) return fail("c \"PATH\"");
          e.kind = K::DirectClick;
        } else {
          return fail("a frame line (f, d, m, u, k, r, a, x, t, c, end), not " + shownInput(cmd));
        }
        // Counts both the events placed in frames and those waiting for one. The test comes before
        // the push, so a file may hold exactly kMaxEvents.
        if (out.events.size() + pending.size() >= Recorder::kMaxEvents)
          return fail("at most " + std::to_string(Recorder::kMaxEvents) + " input events, as a recording holds");
        pending.push_back(std::move(e));
        break;
      }
      case Part::End: {
        if (cmd == "trace") {
          uint64_t h;
          // The hash may appear at most once; a second trace line is refused even if it repeats
          // the first.
          if (w.size() != 1 || !readHex(w[0], 16, h) || out.traceHash) return fail("trace HASH once");
          out.traceHash = h;
        } else {
          return fail("nothing after end but the trace line, not " + shownInput(cmd));
        }
        break;
      }
    }
  }
  // The part is still Magic when no line was read at all, as any first line either fails or moves
  // on. The number is set to 1 so that the message points at a line that makes sense.
  if (part == Part::Magic) return n = 1, fail("a replay file, not an empty one");
  // Points to the line after the last one read, where the missing end was expected.
  if (part != Part::End) return ++n, fail("end FRAMES: the file is cut short");
  return true;
}

bool loadReplay(const std::string& file, Replay& out, std::string& error) {
  std::error_code ec;
  // Asked first because on some systems a folder opens like a file and fails later, at the read,
  // with a less helpful message.
  if (std::filesystem::is_directory(file, ec)) return error = shownInput(file) + ": is a folder, not a replay", false;
  std::string text;
#ifdef GAME_ZLIB
  // gzip-compressed as written, or plain text (zlib reads both).
  gzFile in = gzopen(file.c_str(), "rb");
  if (!in) return error = shownInput(file) + ": cannot read the replay", false;
  char buf[16384];
  int n = 0;
  while ((n = gzread(in, buf, sizeof buf)) > 0) {
    text.append(buf, size_t(n));
    // Stops once the unpacked text passes the limit, so a small file that unpacks to something
    // huge does not fill memory. The size test after the reading turns this into an error.
    if (text.size() > kMaxReplayBytes) break;
  }
  int status = 0;
  // The status must be fetched before gzclose, which frees it. It also reveals a gzip file cut
  // short, for which gzread can return data without a negative result.
  gzerror(in, &status);
  gzclose(in);
  if (n < 0 || status < 0) return error = shownInput(file) + ": is damaged (not gzip or text as a replay is written)", false;
#else
  std::ifstream in(file, std::ios::binary);
  if (!in) return error = shownInput(file) + ": cannot read the replay", false;
  std::stringstream ss;
  ss << in.rdbuf();
  text = ss.str();
#endif
  if (text.size() > kMaxReplayBytes) return error = shownInput(file) + ": is larger than any replay (over 256 MB)", false;
  return parseReplay(file, text, out, error);
}

bool saveReplay(const std::string& file, const Replay& replay, std::string& error) {
  const std::string text = formatReplay(replay);
#ifdef GAME_ZLIB
  gzFile out = gzopen(file.c_str(), "wb9");
  // Success means that the whole text was taken. A file that did not open skips the write.
  bool ok = out && gzwrite(out, text.data(), unsigned(text.size())) == int(text.size());
  // Closing flushes what zlib still holds, so a full disk may show up here and not at the write.
  if (out && gzclose(out) != Z_OK) ok = false;
#else
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the stream is tested, because the last buffered bytes are written at the close
  // and can fail there.
  out.close();
  bool ok = bool(out);
#endif
  if (!ok) error = "cannot write the replay to " + shownInput(file);
  return ok;
}

// Stores the start state and registers two callbacks that hold this object. The profile is taken
// as the caller read it, so it has to be read before the run changes it; the --pref values are
// kept beside it.
Recorder::Recorder(Session& session, std::vector<ProfileValue> startProfile) : engine_(session.engine()) {
  const Options& o = session.options();
  eng::Engine& e = session.engine();
  replay_.content = contentHash(e.config().assetDir);
  replay_.scene = o.scene;
  replay_.seed = e.config().seed;
  replay_.clock = e.config().clock.value_or("");
  replay_.layoutWidth = e.config().screenWidth;
  replay_.layoutHeight = e.config().screenHeight;
  replay_.safeArea = o.safeArea;
  replay_.profile = std::move(startProfile);
  replay_.prefs = o.prefs;
  // The layout and safe area at the start are remembered so that noteLayout records later changes
  // alone.
  layoutW_ = e.ui().screenWidth();
  layoutH_ = e.ui().screenHeight();
  const eng::Vec4 area = e.ui().safeArea();
  safe_[0] = area.x, safe_[1] = area.y, safe_[2] = area.z, safe_[3] = area.w;
  // A status other than Start ends the level, so completed and failed levels are handled alike.
  listener_ = e.analytics().addListener([this](eng::ProgressionStatus status, std::string_view) {
    if (status == eng::ProgressionStatus::Start) levelStarted();
    else levelEnded();
  });
  e.input().observe([this](const eng::InputEvent& in) {
    // While capturing is off, input passes by unrecorded; command, clockSet and directClick obey
    // the same flag.
    if (!capturing) return;
    ReplayEvent ev;
    using K = eng::InputEvent::Kind;
    switch (in.kind) {
      case K::Down: ev.kind = ReplayEvent::Kind::Down; break;
      case K::Move: ev.kind = ReplayEvent::Kind::Move; break;
      case K::Up: ev.kind = ReplayEvent::Kind::Up; break;
      case K::Key: ev.kind = ReplayEvent::Kind::Key; break;
    }
    // Position and key are copied whatever the kind. formatReplay writes those that belong to it,
    // so an Up line carries no position.
    ev.x = in.position.x;
    ev.y = in.position.y;
    ev.text = in.key;
    add(std::move(ev));
  });
}

// Both callbacks point to this object, so they are removed here, and the engine must still exist
// when this runs.
Recorder::~Recorder() {
  engine_.input().observe(nullptr);
  engine_.analytics().removeListener(listener_);
}

// The one way into the event list. pending_ counts the events that no frame has claimed yet; when
// the recording is full, the event is dropped and not counted.
void Recorder::add(ReplayEvent e) {
  if (full()) return;
  replay_.events.push_back(std::move(e));
  ++pending_;
}

// Keeps the command as script text. Its line in the original script goes beside it, because the
// text alone does not carry it.
void Recorder::command(const ScriptCommand& c) {
  if (!capturing) return;
  ReplayEvent e;
  e.kind = ReplayEvent::Kind::Command;
  e.text = scriptLine(c);
  e.line = c.line;
  add(std::move(e));
}

void Recorder::clockSet(int64_t ticks) {
  if (!capturing) return;
  ReplayEvent e;
  e.kind = ReplayEvent::Kind::Clock;
  e.ticks = ticks;
  add(std::move(e));
}

void Recorder::directClick(const std::string& path) {
  if (!capturing) return;
  ReplayEvent e;
  e.kind = ReplayEvent::Kind::DirectClick;
  e.text = path;
  add(std::move(e));
}

void Recorder::levelStarted() {
  // Keeps the rule that only the last entry of levels_ may be without an end. A level started at
  // frame 100 and again at 300 without ending leaves one entry, with start 300.
  if (!levels_.empty() && !levels_.back().ended) levels_.pop_back();  // left before its end: the next one counts
  // The number of frames stored so far is the index that the next stored frame gets, so the level
  // starts with that frame.
  levels_.push_back({uint32_t(replay_.frames.size()), 0, false});
}

void Recorder::levelEnded() {
  // A second end for the same level, or an end with no start, changes nothing.
  if (levels_.empty() || levels_.back().ended) return;
  levels_.back().end = uint32_t(replay_.frames.size());
  levels_.back().ended = true;
}

// Copies the recording from its first frame, because a level's state follows from all that was
// played before it; watchFrom marks where the wanted level starts. Current takes everything so
// far. The other choice ends with the last finished level and returns false, with out untouched,
// when there is none.
bool Recorder::cut(Cut which, Replay& out) const {
  size_t frames = replay_.frames.size();
  std::optional<uint32_t> watch;
  if (which == Cut::Current) {
    if (!levels_.empty()) watch = levels_.back().start;
  } else {
    auto last = std::find_if(levels_.rbegin(), levels_.rend(), [](const Level& l) { return l.ended; });
    if (last == levels_.rend()) return false;
    // Example: one level starts at 0 and has ended, the next starts at 600 and has not. The search
    // from the back finds the first, so watch is 0 and the cut keeps frames 0 to 599. In a reverse
    // iterator, std::prev gives the newer level.
    watch = last->start;
    // Through its end screen, up to the frame the next level started in.
    if (last != levels_.rbegin()) frames = std::prev(last)->start;
  }
  out.content = replay_.content;
  out.scene = replay_.scene;
  out.seed = replay_.seed;
  out.clock = replay_.clock;
  out.layoutWidth = replay_.layoutWidth;
  out.layoutHeight = replay_.layoutHeight;
  out.safeArea = replay_.safeArea;
  out.profile = replay_.profile;
  out.prefs = replay_.prefs;
  out.frames.assign(replay_.frames.begin(), replay_.frames.begin() + ptrdiff_t(frames));
  // The last kept frame tells how many events belong to the cut, even when it has none itself,
  // since its firstEvent then equals the count up to there. Events still waiting for a frame stay
  // out.
  const size_t events = frames ? out.frames.back().firstEvent + out.frames.back().eventCount : 0;
  out.events.assign(replay_.events.begin(), replay_.events.begin() + ptrdiff_t(events));
  // The whole run's trace is known only at its end; a cut has none of its own.
  out.traceHash.reset();
  out.watchFrom = watch;
  return true;
}

// Records the screen size and the safe area when they differ from the last ones noted. The size
// goes first, so playback sets the area on the new screen.
void Recorder::noteLayout(eng::Engine& e) {
  if (e.ui().screenWidth() != layoutW_ || e.ui().screenHeight() != layoutH_) {
    layoutW_ = e.ui().screenWidth();
    layoutH_ = e.ui().screenHeight();
    ReplayEvent ev;
    ev.kind = ReplayEvent::Kind::Layout;
    ev.w = float(layoutW_);
    ev.h = float(layoutH_);
    add(std::move(ev));
  }
  const eng::Vec4 area = e.ui().safeArea();
  const float now[4] = {area.x, area.y, area.z, area.w};
  // Compared as bits: a change too small to see still counts, and so does the sign of a zero.
  if (std::memcmp(now, safe_, sizeof now) != 0) {
    std::memcpy(safe_, now, sizeof now);
    ReplayEvent ev;
    ev.kind = ReplayEvent::Kind::SafeArea;
    ev.x = area.x, ev.y = area.y, ev.w = area.z, ev.h = area.w;
    add(std::move(ev));
  }
}

void Recorder::frameRan(float step) {
  // Frames are no longer stored once the recording is full. Events already added for this frame
  // stay in the list without an owner, and cut() leaves them out because it counts up to the last
  // stored frame.
  if (full()) {
    if (!warnedFull_)
      engine_.log().warning("replay: the recording is full (" + std::to_string(kMaxFrames) +
                            " frames or input events); it keeps the run so far");
    warnedFull_ = true;
    pending_ = 0;
    return;
  }
  ReplayFrame f;
  f.stepBits = std::bit_cast<uint32_t>(step);
  f.eventCount = pending_;
  // The pending events are the last ones in the list: with 10 events stored and 3 pending, this
  // frame's first is number 7.
  f.firstEvent = uint32_t(replay_.events.size() - pending_);
  replay_.frames.push_back(f);
  pending_ = 0;
}

// The caller must make sure that a frame is left, since next_ is not checked against the count
// here. The events are given to the engine now, so the frame has to be run after this call, with
// the step returned.
double ReplayPlayer::feed(Session& session) {
  const ReplayFrame& f = replay_.frames[next_++];
  eng::Engine& e = session.engine();
  for (uint32_t k = 0; k < f.eventCount; ++k) {
    const ReplayEvent& ev = replay_.events[f.firstEvent + k];
    using K = ReplayEvent::Kind;
    switch (ev.kind) {
      case K::Down: e.input().pointerDown({ev.x, ev.y}); break;
      case K::Move: e.input().pointerMove({ev.x, ev.y}); break;
      case K::Up: e.input().pointerUp(); break;
      case K::Key: e.input().key(ev.text); break;
      case K::Layout: e.ui().setScreenSize(int(ev.w), int(ev.h)); break;
      case K::SafeArea: {
        const eng::Vec4 area{ev.x, ev.y, ev.w, ev.h};
        e.ui().relayoutAll([&] { e.ui().setSafeArea(area); });
        break;
      }
      case K::Clock: e.clock().startAt(ev.ticks); break;
      case K::DirectClick:
        // The object is looked up by path at playback time; when the path leads to none, the click
        // is skipped.
        if (eng::SceneObject* o = e.scene().find(ev.text)) clickDirectly(e, *o);
        break;
      case K::Command: {
        Script one;
        std::string why;
        if (parseScript("replay", ev.text, one, why) && one.commands.size() == 1) {
          ScriptCommand c = one.commands[0];
          // Puts the recorded line number back in place of the one from parsing this single line,
          // so the command runs under its number in the script.
          c.line = ev.line;
          session.apply(c);
        }
        break;
      }
    }
  }
  // Widening a float to double is exact, so the step keeps its recorded value.
  return double(std::bit_cast<float>(f.stepBits));
}

}  // namespace app
