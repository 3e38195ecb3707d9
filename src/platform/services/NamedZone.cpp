// Zones of the system's zone database (compiled zone files, version 2 or later, with 64-bit times).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "platform/services/TimeZone.h"

namespace eng {

namespace {

// Looks up a named zone in the system's zone database and answers UTC offsets from it.
// makeNamedZone checks the name's form, walks to its file without leaving the zone folder, reads
// it into memory, and parses it with a bounds-checked reader into a NamedZone. Everything the
// lookup relies on (sorted changes, type indexes in range, at least one type) is checked there
// before the zone is handed out, so utcOffsetAt does no checks of its own. A change to the parsing
// must keep those guarantees.
class NamedZone final : public TimeZone {
 public:
  std::string name;
  std::vector<int64_t> changes;  // Unix seconds, ascending
  std::vector<uint8_t> kinds;    // the local-time type in force from each change
  std::vector<int32_t> offsets;  // seconds east of UTC, by type
  std::unique_ptr<TimeZone> after;  // the closing rule, for moments past the last change

  int32_t utcOffsetAt(Ticks utc) const override {
    // Division truncates toward zero, so a negative remainder takes one second off: one tick
    // before 1970 is second -1, not 0.
    Ticks rel = utc - kUnixEpochTicks;
    int64_t secs = rel / kTicksPerSecond - (rel % kTicksPerSecond < 0);
    if (changes.empty() || secs < changes.front()) return firstOffset();
    if (after && secs >= changes.back()) return after->utcOffsetAt(utc);
    // The last change at or before secs. With changes {100, 200}, both 100 and 150 give index 0,
    // so a change counts from its own second. The check against front() above keeps the index from
    // going below zero.
    size_t i = static_cast<size_t>(std::upper_bound(changes.begin(), changes.end(), secs) - changes.begin()) - 1;
    return offsets[kinds[i]];
  }
  std::string describe() const override { return "zone " + name; }

 private:
  int32_t firstOffset() const {
    if (changes.empty() && after) return after->utcOffsetAt(kUnixEpochTicks);
    return offsets.empty() ? 0 : offsets.front();
  }
};

// Checks the form only, part by part: "Europe/Paris" gives "Europe", then "Paris", and start ends
// at 13, past the size of 12. Refusing a leading dot also rules out "." and ".." as parts.
bool validName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part.front() == '.' || part.front() == '-') return false;
    for (char c : part)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '+' && c != '-') return false;
    start = end + 1;
  }
  return true;
}

// Big-endian reader over bytes it does not own. Once a read runs past the end, ok stays false and
// later reads return 0 without moving, so a caller can read a whole run of fields and test ok
// once.
struct Reader {
  const std::string& data;
  size_t pos = 0;
  bool ok = true;
  bool need(size_t n) {
    if (pos + n > data.size()) ok = false;
    return ok;
  }
  uint32_t u32() {
    if (!need(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(data[pos++]);
    return v;
  }
  int64_t i64() {
    if (!need(8)) return 0;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<uint8_t>(data[pos++]);
    return static_cast<int64_t>(v);
  }
  uint8_t u8() { return need(1) ? static_cast<uint8_t>(data[pos++]) : 0; }
  void skip(uint64_t n) {
    // Clamping to one more than the data's size makes an oversized n fail in need() rather than
    // wrap around in pos + n.
    if (need(static_cast<size_t>(std::min<uint64_t>(n, data.size() + 1)))) pos += static_cast<size_t>(n);
  }
};

struct Counts {
  uint32_t isut, isstd, leap, time, type, chars;
};

bool header(Reader& r, char& version, Counts& c) {
  if (!r.need(44) || r.data.compare(r.pos, 4, "TZif") != 0) return false;
  version = r.data[r.pos + 4];
  // Past the magic, the version byte and 15 reserved bytes; the six counts that follow complete
  // the 44 bytes asked for above.
  r.pos += 20;
  c = {r.u32(), r.u32(), r.u32(), r.u32(), r.u32(), r.u32()};
  // A type index is one byte, hence at most 256 types. The cap on changes bounds what
  // makeNamedZone allocates before it knows whether the file really holds that many.
  return r.ok && c.type > 0 && c.type <= 256 && c.time <= 1'000'000;
}

namespace fs = std::filesystem;

// Compares path text only, so folder must already be canonical. Under /usr/share/zoneinfo, a path
// normalised to /usr/share/x becomes "../../x" or similar, starting with "..", and is outside.
bool inside(const fs::path& folder, const fs::path& p) {
  fs::path rel = p.lexically_normal().lexically_relative(folder);
  return !rel.empty() && *rel.begin() != "..";
}

// No is reported as an unknown zone; Refused comes with a reason in why.
enum class Found { Yes, No, Refused };

// The zone file for `name` under the zone folder, refusing any way out of it: a link whose target lies
// outside ("localtime" points at /etc/localtime, which can point anywhere) or a path that resolves outside.
// Every link on the way is checked, not only where the path ends up.
Found findZoneFile(const std::string& folderText, std::string_view name, std::string& path, std::string& why) {
  std::error_code ec;
  fs::path folder = fs::canonical(folderText, ec);
  if (ec || !fs::is_directory(folder, ec)) {
    why = "the zone folder " + folderText + " cannot be read";
    return Found::Refused;
  }
  fs::path cur = folder;
  int links = 0;
  for (const auto& part : fs::path(std::string(name))) {
    fs::path next = cur / part;
    while (fs::is_symlink(next, ec)) {
      fs::path target = fs::read_symlink(next, ec);
      // The count runs over the whole name, so links that point at each other end here.
      if (ec || ++links > 40) return Found::No;
      // A relative target is resolved from the folder that holds the link.
      if (target.is_relative()) target = next.parent_path() / target;
      if (!inside(folder, target)) {
        why = "leads outside the zone folder " + folder.string();
        return Found::Refused;
      }
      next = target.lexically_normal();
    }
    cur = next;
  }
  fs::path real = fs::canonical(cur, ec);
  if (ec) return Found::No;
  if (!inside(folder, real)) {
    why = "leads outside the zone folder " + folder.string();
    return Found::Refused;
  }
  if (fs::is_directory(real, ec)) {
    why = "a folder of zones, not a zone (such as Europe/Paris)";
    return Found::Refused;
  }
  if (!fs::is_regular_file(real, ec)) {
    why = "not a zone file";
    return Found::Refused;
  }
  path = real.string();
  return Found::Yes;
}

// At most 1 MiB, read without exceptions (a stream over a folder or a failing device throws from its buffer).
bool readSmallFile(const std::string& path, std::string& data, std::string& why) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    why = "the zone file cannot be read";
    return false;
  }
  constexpr size_t kMax = 1u << 20;
  // One byte over the limit, so a file of exactly 1 MiB can be told from a larger one.
  data.resize(kMax + 1);
  size_t got = std::fread(data.data(), 1, data.size(), f);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  data.resize(got);
  if (failed) why = "the zone file cannot be read";
  else if (got > kMax) why = "the zone file is too large";
  // Relies on why being empty on entry.
  return why.empty();
}

}  // namespace

bool isZoneName(std::string_view name) { return validName(name); }

namespace {
// A name as a message shows it: control bytes escaped, at most 80 of them.
std::string shown(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size() && i < 80; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7f) out += fmt::format("\\x{:02x}", c);
    else out += char(c);
  }
  if (name.size() > 80) out += "...";
  return out;
}
}  // namespace

// Returns null on failure; error may be null and is written only then.
std::unique_ptr<TimeZone> makeNamedZone(std::string_view name, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<TimeZone> {
    if (error) *error = fmt::format("zone '{}': {}", shown(name), why);
    return nullptr;
  };
  if (!validName(name)) return fail("not a zone name such as Europe/Paris");
  const char* dir = std::getenv("TZDIR");
  std::string folder = dir && *dir ? dir : "/usr/share/zoneinfo";
  std::string path, why;
  switch (findZoneFile(folder, name, path, why)) {
    case Found::Yes: break;
    case Found::No:
      if (error) *error = fmt::format("unknown zone '{}'", shown(name));
      return nullptr;
    case Found::Refused: return fail(why);
  }
  std::string data;
  if (!readSmallFile(path, data, why)) return fail(why);

  Reader r{data};
  char version = 0;
  Counts c{};
  if (!header(r, version, c)) return fail("not a zone file");
  // The version is an ASCII digit, or a zero byte in the first version of the format, which also
  // compares below '2'.
  if (version < '2') return fail("the zone file has no 64-bit section");
  // Past the 32-bit section to the 64-bit one.
  r.skip(uint64_t(c.time) * 5 + uint64_t(c.type) * 6 + c.chars + uint64_t(c.leap) * 8 + c.isstd + c.isut);
  if (!r.ok || !header(r, version, c)) return fail("the zone file's 64-bit section is damaged");

  auto zone = std::make_unique<NamedZone>();
  zone->name = std::string(name);
  zone->changes.resize(c.time);
  zone->kinds.resize(c.time);
  // The file stores all the times first, then all the type indexes, so the two loops cannot be
  // merged.
  for (auto& t : zone->changes) t = r.i64();
  for (auto& k : zone->kinds) k = r.u8();
  for (uint32_t i = 0; i < c.type; ++i) {
    // The cast restores the sign: 0xFFFFF1F0 becomes -3600, an hour west.
    zone->offsets.push_back(static_cast<int32_t>(r.u32()));
    r.skip(2);  // daylight flag, abbreviation index
  }
  r.skip(c.chars + uint64_t(c.leap) * 12 + c.isstd + c.isut);
  if (!r.ok) return fail("the zone file is cut short");
  // utcOffsetAt indexes offsets with these values directly.
  for (uint8_t k : zone->kinds)
    if (k >= c.type) return fail("the zone file names a local-time type it lacks");
  for (int32_t o : zone->offsets)
    if (o < -kMaxUtcOffsetSeconds - 3600 || o > kMaxUtcOffsetSeconds + 3600) return fail("the zone file holds an offset beyond a day");
  // The binary search in utcOffsetAt needs ascending times; equal neighbours pass.
  if (!std::is_sorted(zone->changes.begin(), zone->changes.end())) return fail("the zone file's changes are out of order");

  // The closing rule between two newlines: it governs every moment after the last recorded change.
  if (r.pos < data.size() && data[r.pos] == '\n') {
    size_t close = data.find('\n', r.pos + 1);
    // With an empty rule or no second newline, after stays null and the last change's type holds
    // from then on.
    if (close != std::string::npos && close > r.pos + 1) {
      std::string rule = data.substr(r.pos + 1, close - r.pos - 1);
      std::string why;
      zone->after = makeRuleZone(rule, &why);
      if (!zone->after) return fail("its closing rule cannot be read: " + why);
    }
  }
  return zone;
}

}  // namespace eng
