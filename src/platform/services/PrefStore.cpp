#include "platform/services/PrefStore.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <tuple>

#include <fcntl.h>
#include <fmt/format.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sqlite3.h>
#include <unistd.h>

#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/core/RecyclingHeap.h"
#include "platform/core/Trace.h"
#include "platform/services/LocalClock.h"

namespace fs = std::filesystem;

namespace eng {

PrefStore& Engine::prefs() { return module<PrefStore>(); }

namespace {

// SQLite's memory comes from the recycling heap, as Bullet's does: the statements, pages and transaction
// state of a frame's writes reuse what earlier writes gave back instead of reaching the system heap. Set once,
// before SQLite first starts (once started, it keeps its allocator and the call is refused).
void useRecyclingHeap() {
  static const bool done = [] {
    static const sqlite3_mem_methods methods{
        [](int n) -> void* { return heap::take(size_t(n > 0 ? n : 1)); },
        [](void* p) { heap::give(p); },
        [](void* p, int n) -> void* {
          if (!p) return heap::take(size_t(n > 0 ? n : 1));
          const size_t had = heap::capacity(p);
          if (size_t(n) <= had) return p;
          void* q = heap::take(size_t(n));
          if (!q) return nullptr;
          std::memcpy(q, p, had);
          heap::give(p);
          return q;
        },
        [](void* p) { return int(heap::capacity(p)); },
        [](int n) { return int(heap::roundUp(size_t(n))); },
        [](void*) { return SQLITE_OK; },
        [](void*) {},
        nullptr};
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
  }();
  (void)done;
}

constexpr const char* kDataFolder = "runner-game";
constexpr const char* kFileName = "profile.db";
// The log is checkpointed at quit and at a quiet moment: the end of a frame after some seconds without a
// write. A checkpoint waits for the disk (about a millisecond), so a scene load, which should be quick, takes
// one only when the log has grown past kReloadPages. Crash safety does not depend on it: a commit is in the
// log, and the log is replayed when the store opens. This bound only stops a runaway writer from growing it
// without end (about 16 MB of 4 KiB pages), and is then checkpointed at the end of a frame.
constexpr int kWalPagesLimit = 4096;
constexpr int kMinLogPages = 2;  // on a disk all but full: a checkpoint after about every commit
constexpr int kReloadPages = 256;
constexpr int64_t kQuietFrames = 600;

// Floats are kept as their IEEE-754 bits in an integer: exact for every value, NaN and -0 included,
// which an SQLite REAL does not promise (it turns NaN into NULL).
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL CHECK (kind BETWEEN 1 AND 3),"  // 1 int32, 2 float32 bits, 3 UTF-8 text
    " value NOT NULL"
    ") WITHOUT ROWID";
constexpr const char* kRead = "SELECT kind, value FROM prefs WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"
    " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";

struct ResetOnExit {
  sqlite3_stmt* stmt;
  ~ResetOnExit() { sqlite3_reset(stmt); }
};

int bindKey(sqlite3_stmt* s, std::string_view key) {
  // SQLITE_STATIC: the key outlives the step; no copy on the read path.
  return sqlite3_bind_text(s, 1, key.data(), int(key.size()), SQLITE_STATIC);
}

// A path as a URI's path part: every byte outside the plain set percent-encoded.
std::string uriPath(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') out += char(c);
    else out += fmt::format("%{:02X}", c);
  }
  return out;
}

// A full disk shows as SQLITE_FULL, or as an I/O error when the log or a temporary file cannot grow.
bool isSpace(int rc) {
  rc &= 0xff;
  return rc == SQLITE_FULL || rc == SQLITE_IOERR;
}

bool isDamage(int rc) {
  rc &= 0xff;
  return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// The float as the trace shows it: the shortest text that reads back as the same float.
Trace::Fields traceFloat(float v) {
  if (!std::isfinite(v)) return nullptr;
  return std::strtod(fmt::format("{}", v).c_str(), nullptr);
}

}  // namespace

PrefStore::PrefStore(Engine& engine) : engine_(engine) {
  const EngineConfig& config = engine.config();
  if (config.memoryStore) {
    open(kMemory, Access::ReadWrite);
    return;
  }
  std::string file = defaultPath(config);
  if (file.empty()) {
    engine.log().warning("prefs: no user data folder (HOME is not set); values are kept in memory this run");
    open(kMemory, Access::ReadWrite);
    return;
  }
  open(file, Access::ReadWrite);
}

PrefStore::PrefStore(Engine& engine, const std::string& path, Access access) : engine_(engine) { open(path, access); }

PrefStore::~PrefStore() {
  closeDb();
  dropRunLock();
}

std::string PrefStore::defaultPath(const EngineConfig& config) {
  if (!config.profileDir.empty()) return (fs::path(config.profileDir) / kFileName).string();
  fs::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;  // a relative value is to be ignored
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !*home) return {};
    base = fs::path(home) / ".local" / "share";
  }
  return (base / kDataFolder / kFileName).string();
}

void PrefStore::open(const std::string& path, Access access) {
  access_ = access;
  if (path != kMemory && openFile(path, access, true)) return;
  openMemory();
}

void PrefStore::openMemory() {
  useRecyclingHeap();
  closeDb();
  dropRunLock();
  path_ = kMemory;
  folder_ = ".";
  walPath_.clear();
  access_ = Access::ReadWrite;
  readOnly_ = keepReadOnlyWrites_ = false;  // the values of this run are its own, whatever the file was
  if (sqlite3_open_v2(kMemory, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      prepare(false, access_).health != Health::Good) {
    engine_.log().error(fmt::format("prefs: cannot open a store in memory: {}; nothing will be kept",
                                    db_ ? sqlite3_errmsg(db_) : "out of memory"));
    closeDb();
  }
}

namespace {

// Why a store file cannot be at this path at all, or nothing. Said plainly, as SQLite's own words for these
// ("unable to open database file") do not say where.
std::string placeFault(const std::string& path, const fs::path& parent) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return "it is a folder, where the store file belongs; move the folder away";
  if (!parent.empty() && fs::exists(parent, ec) && !fs::is_directory(parent, ec))
    return fmt::format("{} is a file, where the profile folder belongs", parent.string());
  // A device or a pipe in the file's place (a link to /dev/null): SQLite would make its journal beside the
  // device, in a folder that is not the profile's.
  if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) return "it is not a regular file (a device, a pipe or a link to one)";
  return {};
}

}  // namespace

bool PrefStore::openFile(const std::string& path, Access access, bool mayMoveAside) {
  useRecyclingHeap();
  closeDb();
  path_ = path;
  folder_ = fs::path(path).parent_path().string();
  if (folder_.empty()) folder_ = ".";
  walPath_ = path + "-wal";
  heldFile_.clear();
  lockFault_.clear();
  readOnly_ = access == Access::ReadOnly;
  keepReadOnlyWrites_ = false;
  schemaPending_ = false;
  createdFile_ = false;
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (std::string why = placeFault(path, parent); !why.empty()) return unusable(path, why);
  if (access == Access::ReadWrite && !parent.empty()) fs::create_directories(parent, ec);
  std::string readOnlyWhy;
  if (access == Access::ReadWrite) {
    bool exists = fs::exists(path, ec);
    std::string folder = parent.empty() ? std::string(".") : parent.string();
    if (exists && ::access(path.c_str(), W_OK) != 0) readOnlyWhy = "the file is read-only";
    else if (::access(folder.c_str(), W_OK | X_OK) != 0) readOnlyWhy = "its folder is read-only";
    if (!readOnlyWhy.empty() && !exists) return unusable(path, fmt::format("cannot create it: {}", readOnlyWhy));
    if (!readOnlyWhy.empty()) {
      access = Access::ReadOnly;
      readOnly_ = keepReadOnlyWrites_ = true;
    }
    createdFile_ = !exists;
  }
  int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  std::string name = path;
  std::string copyNote;
  if (access == Access::ReadOnly) name = readOnlyName(path, flags, copyNote);
  if (!readOnlyWhy.empty())
    engine_.log().warning(fmt::format(
        "prefs: {} cannot be written ({}); the saved progress shows, but progress will not be saved this run{}", path,
        readOnlyWhy, copyNote));
  Verdict v = openDb(path, name, flags, access, mayMoveAside);
  if (v.health == Health::Good) return true;

  // A file that reads but cannot be written gives its values to the fresh one that takes its place.
  std::vector<SavedValue> values;
  if (v.health == Health::Unwritable && db_) {
    values = savedValues();
    carried_ = savedOutbox();  // the events not yet delivered go along with the values
    v.health = Health::Damaged;
  }
  closeDb();
  if (v.health != Health::Damaged || !mayMoveAside) dropRunLock();  // kept while the damaged file is moved aside
  return openFailed(v, path, access, mayMoveAside, values);
}

bool PrefStore::unusable(const std::string& path, const std::string& why) {
  engine_.log().error(fmt::format("prefs: cannot use {}: {}; values are kept in memory this run", path, why));
  return false;
}

// A log left by a crash holds the last changes, and reading it needs an index file beside it, which a
// read-only folder cannot take (and which, made beside a read-only file, would trouble the next writable
// run). The file and its log are copied to the temporary folder and the copy is read there. With no log the
// file is read as it stands.
std::string PrefStore::readOnlyName(const std::string& path, int& flags, std::string& copyNote) {
  std::error_code ec;
  std::string name = path;
  std::string wal = path + "-wal";
  if (fs::exists(wal, ec) && fs::file_size(wal, ec) > 0) {
    name = copyForReading(path);
    if (name.empty()) copyNote = "; the changes of its last run are in a log that cannot be read here";
  }
  if (name.empty() || name == path) {
    name = "file:" + uriPath(path) + "?immutable=1";
    flags |= SQLITE_OPEN_URI;
  }
  return name;
}

// The run lock, the file opened and looked at, its statements made; the first step that fails says why.
PrefStore::Verdict PrefStore::openDb(const std::string& path, const std::string& name, int flags, Access access, bool mayMoveAside) {
  Verdict v = takeRunLock(path, access);
  if (v.health == Health::Good && access == Access::ReadWrite && mayMoveAside) setAsideUnreadableLog(path);
  if (v.health == Health::Good && sqlite3_open_v2(name.c_str(), &db_, flags, nullptr) != SQLITE_OK)
    v = {Health::Unusable, db_ ? sqlite3_errmsg(db_) : "out of memory"};
  if (v.health == Health::Good) v = lock();
  if (v.health == Health::Good) v = examine();
  if (v.health == Health::Good) v = prepare(true, access);
  if (v.health == Health::Good && access == Access::ReadWrite && !schemaPending_) v = probe();
  // A log set aside whose file holds nothing: all the saved progress was in the log.
  if (v.health == Health::Good && logSetAside_ && !startedAfresh_) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM prefs", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      startedAfresh_ = sqlite3_column_int(s, 0) == 0;
    sqlite3_finalize(s);
  }
  return v;
}

// Every value the open file holds, of a kind the store knows.
std::vector<PrefStore::SavedValue> PrefStore::savedValues() {
  std::vector<SavedValue> values;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &s, nullptr) == SQLITE_OK) {
    while (sqlite3_step(s) == SQLITE_ROW) {
      auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      int kind = sqlite3_column_int(s, 1);
      if (!key || kind < kInt || kind > kText) continue;
      auto* text = kind == kText ? reinterpret_cast<const char*>(sqlite3_column_text(s, 2)) : nullptr;
      values.emplace_back(key, kind, sqlite3_column_int64(s, 2),
                          text ? std::string(text, size_t(sqlite3_column_bytes(s, 2))) : std::string());
    }
  }
  sqlite3_finalize(s);
  return values;
}

// The analytics outbox of the open file, if it has one (the outbox's own columns, oldest first).
PrefStore::CarriedOutbox PrefStore::savedOutbox() {
  CarriedOutbox out;
  auto text = [](sqlite3_stmt* s, int i) {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? std::string(p, size_t(sqlite3_column_bytes(s, i))) : std::string();
  };
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT utc_ticks, early, time, kind, status, text1, text2, text3 FROM analytics_outbox ORDER BY seq", -1,
                         &s, nullptr) == SQLITE_OK)
    while (sqlite3_step(s) == SQLITE_ROW)
      out.events.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), text(s, 2), text(s, 3), text(s, 4), text(s, 5),
                            text(s, 6), text(s, 7)});
  sqlite3_finalize(s);
  s = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT count FROM analytics_dropped WHERE id = 1", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    out.dropped = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return out;
}

// After a file that would not open: held by another runner, a lock that failed, or a damaged file moved
// aside for a fresh one (with the values it still gave); anything else leaves the values in memory.
bool PrefStore::openFailed(Verdict v, const std::string& path, Access access, bool mayMoveAside, const std::vector<SavedValue>& values) {
  if (v.health == Health::Held) {
    heldFile_ = path;
    engine_.log().error(fmt::format("prefs: another runner holds the profile in {}; values are kept in memory this run",
                                    fs::path(path).parent_path().string()));
    return false;
  }
  if (v.health == Health::LockFault) {
    lockFault_ = v.why;
    engine_.log().error(fmt::format("prefs: {}; values are kept in memory this run", v.why));
    return false;
  }
  if (v.health == Health::Damaged && mayMoveAside && access == Access::ReadWrite) {
    std::string aside = moveAside(path);
    if (!aside.empty()) {
      movedAside_ = aside;
      if (values.empty()) {
        engine_.log().warning(fmt::format("prefs: {} was damaged ({}); moved it to {} and started a fresh store", path,
                                          v.why, aside));
        startedAfresh_ = true;
        return openFile(path, access, false);
      }
      engine_.log().warning(fmt::format(
          "prefs: {} reads but cannot be written ({}); moved it to {} and copied its {} values into a fresh store", path,
          v.why, aside, values.size()));
      if (!openFile(path, access, false)) return false;
      for (auto& [key, kind, number, text] : values) keep(key, kind, number, text, true);
      retryKept();
      return true;
    }
    v.why += "; it could not be moved aside";
  }
  return unusable(path, v.why);
}

// A copy of a read-only profile and its log in a folder of its own under the temporary folder; the path of
// the copied file, or empty when it could not be made.
std::string PrefStore::copyForReading(const std::string& path) {
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) return {};
  std::string dir = (tmp / "runner-profile-XXXXXX").string();
  if (!mkdtemp(dir.data())) return {};
  fs::path copy = fs::path(dir) / kFileName;
  fs::copy_file(path, copy, ec);
  if (!ec) fs::copy_file(path + "-wal", copy.string() + "-wal", ec);
  if (ec) {
    fs::remove_all(dir, ec);
    return {};
  }
  copyDir_ = dir;
  return copy.string();
}

// Which of two runners started together plays is decided by an advisory lock on a file beside the store:
// the system grants it to exactly one of them at once and drops it when the process ends, however it ends.
// SQLite's own exclusive lock (below) stays as the second guard, but alone it can refuse both runners of a
// race on a new profile (each waits out the other's lock and both give up). A writable profile whose lock
// file cannot be opened (another user's, a folder in its place) is not played: without the lock two runners
// could take turns on it. A read-only run shares the lock when the file is there and plays without it
// otherwise. Where the system has no such locks, or a full disk cannot make the empty file, SQLite's decides.
PrefStore::Verdict PrefStore::takeRunLock(const std::string& path, Access access) {
#ifdef __EMSCRIPTEN__
  (void)path;
  (void)access;
  return {Health::Good, {}};  // one page owns its storage; there are no other processes to race
#else
  std::string lockPath = path + ".lock";
  if (runLockFd_ >= 0 && runLockPath_ == lockPath) return {Health::Good, {}};
  dropRunLock();
  bool shared = access == Access::ReadOnly;
  auto fault = [&](int err) {
    std::error_code ec;
    std::string why = fs::is_directory(lockPath, ec) ? std::string("it is a folder") : std::strerror(err);
    return Verdict{Health::LockFault, fmt::format("cannot take the profile's lock file {}: {}", lockPath, why)};
  };
  int fd = shared ? ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC)
                  : ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    int err = errno;
    if (shared || err == ENOSPC || err == EDQUOT) return {Health::Good, {}};
    return fault(err);
  }
  if (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return {Health::Held, "the profile is in use"};
    if (shared || err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL) return {Health::Good, {}};
    return fault(err);
  }
  runLockFd_ = fd;
  runLockPath_ = lockPath;
  return {Health::Good, {}};
#endif
}

void PrefStore::dropRunLock() {
  if (runLockFd_ >= 0) ::close(runLockFd_);  // closing the descriptor releases the lock
  runLockFd_ = -1;
  runLockPath_.clear();
}

// The lock is taken before anything is read: a second runner must not see the profile at all, and the
// integrity check that follows then needs no shared-memory file (which a full disk could not hold).
PrefStore::Verdict PrefStore::lock() {
  auto busy = [](int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; };
  int rc = readOnly_ ? SQLITE_OK : sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return {busy(rc) ? Health::Held : Health::Unusable, sqlite3_errmsg(db_)};
  // Where the lock beside the store could not be had, two runners started together both reach for this
  // one; the one that loses the race for the reserved lock gets SQLITE_BUSY at once and closes, and the
  // winner waits out that moment. On a loaded machine the loser can take well over 200 ms to close, so the
  // winner waits up to a second (a runner started against a held profile is refused after that second).
  sqlite3_busy_timeout(db_, 1000);
  const char* take = readOnly_ ? "SELECT count(*) FROM sqlite_master" : "BEGIN EXCLUSIVE";
  rc = sqlite3_exec(db_, take, nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(db_, 0);
  if (rc == SQLITE_OK && !readOnly_) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  // A fresh file on a full disk cannot start its journal; the lock beside the store holds it for this run,
  // and SQLite's is taken with the first write that finds room.
  if (rc != SQLITE_OK && !readOnly_ && isSpace(rc)) {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    rc = SQLITE_OK;
  }
  if (rc == SQLITE_OK) return {Health::Good, {}};
  // The first error is the one to report: the ROLLBACK that tidies up after it has its own words.
  std::string why = sqlite3_errmsg(db_);
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  if (busy(rc)) return {Health::Held, why};
  return {verdictOf(rc), why};
}

PrefStore::Verdict PrefStore::examine() {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &s, nullptr);
  Verdict v{Health::Good, {}};
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      std::string result = text ? text : "";
      if (result != "ok") v = {Health::Damaged, "integrity check: " + result};
      rc = SQLITE_OK;
    }
  }
  if (rc != SQLITE_OK && rc != SQLITE_DONE) v = {verdictOf(rc), sqlite3_errmsg(db_)};
  sqlite3_finalize(s);
  return v;
}

// SQLite refuses to write a file that the system lets us write (checked at open, which also sees read-only
// mounts and immutable files): something in the file itself (a flipped byte of its header) says so.
PrefStore::Health PrefStore::verdictOf(int rc) const {
  if (isDamage(rc)) return Health::Damaged;
  // A schema format number no SQLite knows is a damaged header too (the file's own format is 4).
  if (rc == SQLITE_ERROR && db_ && std::strcmp(sqlite3_errmsg(db_), "unsupported file format") == 0) return Health::Damaged;
  if (rc == SQLITE_READONLY && !readOnly_) return Health::Unwritable;
  return Health::Unusable;
}

// A test write, rolled back: a file can pass the integrity check and still refuse every write (a flipped
// byte of its header marks it read-only, or breaks its list of free pages). Found at open, it is replaced.
PrefStore::Verdict PrefStore::probe() {
  if (!upsert_) return {Health::Good, {}};
  // A plain rollback writes nothing (a savepoint's release would commit, and on a full disk could fail).
  int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  std::string why;
  if (rc == SQLITE_OK) {
    // Larger than a page, so the write takes pages from the file's free list or its end.
    const Kept v{kText, 0, std::string(3 * 4096, 'p'), false};
    if (!step("\x01probe", v)) {
      rc = sqlite3_extended_errcode(db_);
      why = sqlite3_errmsg(db_);
    }
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  } else {
    why = sqlite3_errmsg(db_);
  }
  if (rc == SQLITE_OK) return {Health::Good, {}};
  Health h = verdictOf(rc);
  // A full disk or a passing error says nothing against the file.
  if (h != Health::Damaged && h != Health::Unwritable) return {Health::Good, {}};
  return {Health::Unwritable, "a test write failed: " + why};
}

PrefStore::Verdict PrefStore::prepare(bool file, Access access) {
  auto exec = [&](const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); };
  auto failed = [&](int rc, const char* what) {
    return Verdict{verdictOf(rc), fmt::format("{}: {}", what, sqlite3_errmsg(db_))};
  };
  // A database at our path whose table we cannot read is of no use to the game: treated as damage.
  auto foreign = [&] { return Verdict{Health::Damaged, fmt::format("unexpected layout: {}", sqlite3_errmsg(db_))}; };
  bool readWrite = access == Access::ReadWrite;
  auto statements = [&] {
    return sqlite3_prepare_v3(db_, kRead, -1, SQLITE_PREPARE_PERSISTENT, &read_, nullptr) == SQLITE_OK &&
           (!readWrite || sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) == SQLITE_OK);
  };

  // A table already there is checked before anything changes, so a file that is not ours stays as it was.
  // Its text must be ours word for word: a table that reads but refuses the game's values (another
  // constraint, another type) would fail every write of the run.
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", -1, &s, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(s);
  bool ours = false;
  if (rc == SQLITE_ROW) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    std::string expected = kSchema;
    expected.replace(0, std::strlen("CREATE TABLE IF NOT EXISTS "), "CREATE TABLE ");  // as SQLite keeps it
    ours = text && expected == text;
  }
  sqlite3_finalize(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failed(rc, "reading the layout");
  bool haveTable = rc == SQLITE_ROW;
  if (haveTable && !ours) return {Health::Damaged, "unexpected layout: the prefs table is not the game's"};
  if (haveTable && !statements()) return foreign();

  walMode_ = false;
  if (file && readWrite) {
    // One process owns the profile while it runs (the lock was taken at open): a read costs no system
    // call (about 0.7 us instead of 3.6 us here), and a second instance cannot touch the same file.
    rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &s, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
      auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      walMode_ = mode && std::string_view(mode) == "wal";
      rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    // A fresh file on a full disk cannot take its table yet: the run's values are kept in memory, and the
    // file is made at a later frame once there is room.
    if (!haveTable && rc != SQLITE_OK && isSpace(rc)) return schemaWaits(sqlite3_errmsg(db_));
    // A disk too full to switch the journal still leaves a usable store: the saved values read.
    if (rc != SQLITE_OK && (isDamage(rc) || !haveTable)) return failed(rc, "journal mode");
    // A commit in WAL mode with NORMAL sync writes the log without waiting for the disk; a killed process
    // loses nothing, a power cut at most the last commits.
    if ((rc = exec("PRAGMA synchronous=NORMAL")) != SQLITE_OK) return failed(rc, "synchronous");
    // After a checkpoint the log file is cut back to this, so a long run cannot leave it large on a small disk.
    exec("PRAGMA journal_size_limit=1048576");
    if (!walMode_) engine_.log().warning(fmt::format("prefs: {} is not in WAL mode; writes will be slower", path_));
  }
  if (readWrite && !haveTable) {
    if ((rc = exec(kSchema)) != SQLITE_OK) {
      if (file && isSpace(rc)) return schemaWaits(sqlite3_errmsg(db_));
      return failed(rc, "creating the table");
    }
  }
  if (!read_ && !statements()) return foreign();
  schemaPending_ = false;
  // Our own hook replaces SQLite's automatic checkpoint, which would run inside a write, mid-frame.
  sqlite3_wal_hook(db_, &PrefStore::onWalCommit, this);
  if (file && readWrite) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA page_size", -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
      frameBytes_ = sqlite3_column_int64(q, 0) + 24;  // a log frame: the page and its header
    sqlite3_finalize(q);
    sizeLog();
  }
  return {Health::Good, {}};
}

PrefStore::Verdict PrefStore::schemaWaits(const char* why) {
  schemaPending_ = true;
  spaceLost(why);
  return {Health::Good, {}};
}

void PrefStore::closeDb() {
  if (db_ && (upsert_ || schemaPending_)) {
    commitFrame();
    if (!kept_.empty()) recover();
    if (!kept_.empty())
      engine_.log().error(fmt::format("prefs: {} changes could not be saved in {}", kept_.size(), path_));
  }
  kept_.clear();
  frameTraceCount_ = 0;
  inTransaction_ = false;
  sqlite3_finalize(read_);
  sqlite3_finalize(upsert_);
  read_ = upsert_ = nullptr;
  // close_v2: statements still held by the outbox keep the connection until they are finalised.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  std::error_code ec;
  // A fresh profile that never got room for its table leaves no empty file behind.
  if (schemaPending_ && createdFile_ && path_ != kMemory && fs::file_size(path_, ec) == 0 && !ec) {
    fs::remove(path_, ec);
    fs::remove(path_ + "-wal", ec);
    fs::remove(path_ + "-shm", ec);
  }
  schemaPending_ = false;
  if (!copyDir_.empty()) {
    fs::remove_all(copyDir_, ec);
    copyDir_.clear();
  }
  walMode_ = false;
  walPages_ = 0;
}

std::string PrefStore::asideName(const std::string& path) const {
  DateTime t = engine_.clock().nowLocal();
  std::string stem = fmt::format("{}.corrupt-{:04}{:02}{:02}T{:02}{:02}{:02}", path, t.year, t.month, t.day, t.hour,
                                 t.minute, t.second);
  std::string aside = stem;
  std::error_code ec;
  for (int n = 2; (fs::exists(aside, ec) || fs::exists(aside + "-wal", ec)) && n < 1000; ++n) aside = fmt::format("{}-{}", stem, n);
  return aside;
}

namespace {
// The 32-byte header of a write-ahead log: its magic number (the last bit: the checksums' byte order), the
// format version, a page size, and a checksum of the first 24 bytes.
bool logHeaderReads(const unsigned char* h) {
  auto be = [&](int at) { return uint32_t(h[at]) << 24 | uint32_t(h[at + 1]) << 16 | uint32_t(h[at + 2]) << 8 | h[at + 3]; };
  uint32_t magic = be(0);
  if ((magic & ~1u) != 0x377f0682u || be(4) != 3007000u) return false;
  uint32_t page = be(8);
  if (page < 512 || page > 65536 || (page & (page - 1)) != 0) return false;
  bool bigEndian = magic & 1u;
  auto word = [&](int at) {
    return bigEndian ? be(at) : uint32_t(h[at]) | uint32_t(h[at + 1]) << 8 | uint32_t(h[at + 2]) << 16 | uint32_t(h[at + 3]) << 24;
  };
  uint32_t s1 = 0, s2 = 0;
  for (int i = 0; i < 24; i += 8) {
    s1 += word(i) + s2;
    s2 += word(i + 4) + s1;
  }
  return s1 == be(24) && s2 == be(28);
}
}  // namespace

// SQLite takes a log whose header it cannot read for an empty one, without a word: the changes in it are
// lost and the next write starts a log over it. Such a log is moved aside first, and said so.
void PrefStore::setAsideUnreadableLog(const std::string& path) {
  logSetAside_ = false;
  std::string wal = path + "-wal";
  std::error_code ec;
  if (!fs::is_regular_file(wal, ec) || fs::file_size(wal, ec) < 32) return;  // no frame can follow a short header
  unsigned char header[32];
  std::FILE* f = std::fopen(wal.c_str(), "rb");
  if (!f) return;
  bool read = std::fread(header, 1, sizeof header, f) == sizeof header;
  std::fclose(f);
  if (!read || logHeaderReads(header)) return;
  std::string aside = asideName(path) + "-wal";
  fs::rename(wal, aside, ec);
  if (ec) {
    engine_.log().warning(fmt::format("prefs: the log of {} cannot be read and could not be moved aside: {}", path, ec.message()));
    return;
  }
  fs::remove(path + "-shm", ec);
  engine_.log().warning(fmt::format("prefs: the log of {} cannot be read (not a log's header); moved it to {}, the changes in it are lost",
                                    path, aside));
  movedAside_ = aside;
  logSetAside_ = true;
}

std::string PrefStore::moveAside(const std::string& path) {
  std::string aside = asideName(path);
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) return {};
  // The old log belongs to the old file: replayed into the fresh one it would bring the damage back.
  if (fs::exists(path + "-wal", ec)) fs::rename(path + "-wal", aside + "-wal", ec);
  fs::remove(path + "-shm", ec);
  return aside;
}

int PrefStore::onWalCommit(void* self, sqlite3*, const char*, int pages) {
  auto* store = static_cast<PrefStore*>(self);
  store->walPages_ = pages;
  store->lastWriteFrame_ = store->engine_.time().frame;
  return SQLITE_OK;
}

void PrefStore::checkpoint() { checkpointNow(SQLITE_CHECKPOINT_PASSIVE); }

bool PrefStore::checkpointNow(int mode) {
  commitFrame();
  if (!db_ || !walMode_) return true;
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, mode, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    // Short of room, the log stays as it is and the checkpoint is tried again with the kept changes.
    if (isSpace(rc)) spaceLost(sqlite3_errmsg(db_));
    else engine_.log().warning(fmt::format("prefs: checkpoint of {} failed: {}", path_, sqlite3_errmsg(db_)));
    return false;
  }
  walPages_ = 0;
  sizeLog();
  return true;
}

// The bytes free on the profile's volume, or -1 when it cannot be told.
int64_t PrefStore::roomLeft() const {
  sqlite3_int64 room = -1;
  if (db_ && sqlite3_file_control(db_, "main", kFileControlRoom, &room) == SQLITE_OK && room >= 0) return room;
  struct statvfs st {};
  if (statvfs(folder_.c_str(), &st) != 0) return -1;
  return int64_t(st.f_bavail) * int64_t(st.f_frsize);
}

// A checkpoint copies the log's pages into the file, which may have to grow for them; a log let grow into
// all the room left would leave the checkpoint none, and the disk would stay full for good. So the log is
// checkpointed before it holds a quarter of the room it could use (what is free and what it holds), and cut
// back to that size afterwards. On a roomy disk this is the fixed bound of a runaway writer.
void PrefStore::sizeLog() {
  if (!db_ || !walMode_) return;
  int64_t room = roomLeft();
  int budget = kWalPagesLimit;
  if (room >= 0) {
    struct stat st {};
    const bool haveLog = ::stat(walPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    int64_t usable = room + (haveLog ? int64_t(st.st_size) : 0);
    budget = int(std::clamp<int64_t>(usable / 4 / frameBytes_, kMinLogPages, kWalPagesLimit));
  }
  if (budget == logBudget_ && logLimitSet_) return;
  logBudget_ = budget;
  logLimitSet_ = true;
  int64_t limit = std::min<int64_t>(int64_t(budget) * frameBytes_, 1 << 20);
  sqlite3_exec(db_, fmt::format("PRAGMA journal_size_limit={}", limit).c_str(), nullptr, nullptr, nullptr);
}

void PrefStore::sceneLoaded() {
  if (walPages_ >= std::min(kReloadPages, logBudget_)) checkpoint();
}

void PrefStore::afterFrame(float) {
  commitFrame();
  committedFrame_ = engine_.time().frame;
  // Writes that failed for want of space are tried again about twice a second.
  if (!kept_.empty() && (upsert_ || schemaPending_) && --retryIn_ <= 0) {
    retryIn_ = 30;
    recover();
  }
  // While room is short the checkpoint waits for the retries above.
  if (!fullWarned_ && (walPages_ >= logBudget_ || (walPages_ > 0 && committedFrame_ - lastWriteFrame_ >= kQuietFrames)))
    checkpoint();
}

// After a shortage: the table of a fresh file is made, the log is checkpointed so its room can be used
// again (once the checkpoint succeeds the next commit starts the log over from its beginning), and the kept
// changes are saved.
void PrefStore::recover() {
  if (schemaPending_) {
    Verdict v = prepare(true, Access::ReadWrite);
    if (v.health != Health::Good || schemaPending_) return;
  }
  if (!checkpointNow(SQLITE_CHECKPOINT_PASSIVE)) return;
  retryKept();
}

void PrefStore::quitting() { checkpointNow(SQLITE_CHECKPOINT_TRUNCATE); }

sqlite3_stmt* PrefStore::lookup(std::string_view key, int kind) const {
  if (!read_) return nullptr;
  bindKey(read_, key);
  int rc = sqlite3_step(read_);
  if (rc == SQLITE_ROW && sqlite3_column_int(read_, 0) == kind) return read_;  // the caller resets
  if (rc != SQLITE_ROW && rc != SQLITE_DONE && !readErrorLogged_) {
    readErrorLogged_ = true;
    engine_.log().error(fmt::format("prefs: cannot read {}: {}; reading defaults", path_, sqlite3_errmsg(db_)));
  }
  sqlite3_reset(read_);
  return nullptr;
}

void PrefStore::badRow(std::string_view key) const {
  // Once per key: a game reads some keys every frame.
  if (!badKeysLogged_.emplace(key).second) return;
  engine_.log().warning(fmt::format("prefs: the stored value of \"{}\" in {} is not valid for its type; reading the default",
                                    key, path_));
}

const PrefStore::Kept* PrefStore::kept(std::string_view key, int kind) const {
  auto it = kept_.find(key);
  if (it == kept_.end()) return nullptr;
  static const Kept other{0, 0, {}, false};
  return it->second.kind == kind ? &it->second : &other;  // kind 0: the key holds another type now
}

int32_t PrefStore::getInt(std::string_view key) const {
  if (!kept_.empty())
    if (const Kept* k = kept(key, kInt)) return k->kind ? int32_t(k->number) : 0;
  sqlite3_stmt* s = lookup(key, kInt);
  if (!s) return 0;
  ResetOnExit reset{s};
  int64_t v = sqlite3_column_int64(s, 1);
  if (sqlite3_column_type(s, 1) != SQLITE_INTEGER || v < INT32_MIN || v > INT32_MAX) {
    badRow(key);
    return 0;
  }
  return int32_t(v);
}

float PrefStore::getFloat(std::string_view key) const {
  if (!kept_.empty())
    if (const Kept* k = kept(key, kFloat)) return k->kind ? std::bit_cast<float>(uint32_t(k->number)) : 0.f;
  sqlite3_stmt* s = lookup(key, kFloat);
  if (!s) return 0.f;
  ResetOnExit reset{s};
  int64_t bits = sqlite3_column_int64(s, 1);
  if (sqlite3_column_type(s, 1) != SQLITE_INTEGER || bits < 0 || bits > int64_t(UINT32_MAX)) {
    badRow(key);
    return 0.f;
  }
  return std::bit_cast<float>(uint32_t(bits));
}

std::string PrefStore::getText(std::string_view key, std::string_view fallback) const {
  if (!kept_.empty())
    if (const Kept* k = kept(key, kText)) return k->kind ? k->text : std::string(fallback);
  sqlite3_stmt* s = lookup(key, kText);
  if (!s) return std::string(fallback);
  ResetOnExit reset{s};
  if (sqlite3_column_type(s, 1) != SQLITE_TEXT) {
    badRow(key);
    return std::string(fallback);
  }
  auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
  return std::string(text, size_t(sqlite3_column_bytes(s, 1)));
}

void PrefStore::keep(std::string_view key, int kind, int64_t number, std::string_view text, bool failed) {
  auto it = kept_.find(key);
  if (it == kept_.end()) {
    if (spareKept_.empty()) {
      it = kept_.emplace(std::string(key), Kept{}).first;
    } else {
      auto node = std::move(spareKept_.back());
      spareKept_.pop_back();
      node.key().assign(key);
      node.mapped().kind = 0;
      node.mapped().failed = false;
      it = kept_.insert(std::move(node)).position;
    }
  }
  // A value already due a trace line stays due if this one only joins the frame's transaction.
  Kept& k = it->second;
  bool due = failed || (k.kind != 0 && k.failed);
  k.kind = kind;
  k.number = number;
  k.text.assign(text);
  k.failed = due;
}

// Takes a committed write out of kept_ and keeps its node for a later write; `it` moves to the next.
void PrefStore::dropKept(std::map<std::string, Kept, std::less<>>::iterator& it) {
  auto next = std::next(it);
  if (spareKept_.capacity() == 0) spareKept_.reserve(32);  // a frame writes a handful of keys
  if (spareKept_.size() < spareKept_.capacity()) spareKept_.push_back(kept_.extract(it));
  else kept_.erase(it);
  it = next;
}

bool PrefStore::step(std::string_view key, const Kept& v) {
  ResetOnExit reset{upsert_};
  bindKey(upsert_, key);
  sqlite3_bind_int(upsert_, 2, v.kind);
  if (v.kind == kText)
    sqlite3_bind_text(upsert_, 3, v.text.data(), int(v.text.size()), SQLITE_STATIC);
  else
    sqlite3_bind_int64(upsert_, 3, v.number);
  return sqlite3_step(upsert_) == SQLITE_DONE;
}

void PrefStore::spaceLost(const char* why) {
  if (fullWarned_) return;
  fullWarned_ = true;
  engine_.log().warning(fmt::format("prefs: cannot write {} ({}); changes are kept in memory and saved once there is room",
                                    path_, why));
}

bool PrefStore::write(std::string_view key, int kind, int64_t number, std::string_view text) {
  if (!upsert_) {
    // Read-only, or a fresh file still waiting for room: kept for this run so the game sees its own
    // changes; the warning was given at open.
    if ((keepReadOnlyWrites_ || schemaPending_) && db_) {
      keep(key, kind, number, text, true);
      return false;
    }
    const char* why = db_ ? "the store is open read-only" : "the store is not open";
    engine_.log().error(fmt::format("prefs: cannot store \"{}\" in {}: {}", key, path_, why));
    return false;
  }
  // The writes of a frame go in one transaction, committed at its end: one log frame per page, not one
  // per write. Writes outside a frame (start-up, tools) commit at once.
  // While space is short they commit one by one.
  bool coalesce = walMode_ && engine_.time().frame != committedFrame_ && !fullWarned_;
  if (coalesce && !inTransaction_) {
    inTransaction_ = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  Kept v{kind, number, std::string(text), false};
  if (step(key, v)) {
    if (inTransaction_) {
      keep(key, kind, number, text, false);  // until the commit holds it
      traceLater(key, v);
    } else {
      if (auto it = kept_.find(key); it != kept_.end()) dropKept(it);
      traceWrite(key, v);
    }
    return true;
  }
  int rc = sqlite3_extended_errcode(db_);
  std::string why = sqlite3_errmsg(db_);
  if (inTransaction_ && sqlite3_get_autocommit(db_)) {
    // SQLite rolled the frame's transaction back: its earlier writes are kept, to be retried.
    inTransaction_ = false;
    transactionLost();
  }
  if (isSpace(rc)) {
    keep(key, kind, number, text, true);
    spaceLost(why.c_str());
    return false;
  }
  engine_.log().error(fmt::format("prefs: cannot store \"{}\" in {}: {}", key, path_, why));
  return false;
}

// The frame's transaction did not reach the file: its writes become kept changes like any failed write,
// saved (and traced) by a later retry; the trace lines waiting for its commit are dropped.
void PrefStore::transactionLost() {
  for (auto& [key, v] : kept_) v.failed = true;
  frameTraceCount_ = 0;
  retryIn_ = 30;
}

void PrefStore::commitFrame() {
  if (!inTransaction_) return;
  inTransaction_ = false;
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
    // What is left over failed earlier and is retried; the frame's own writes are in the file now.
    for (auto it = kept_.begin(); it != kept_.end();) {
      if (it->second.failed) ++it;
      else dropKept(it);
    }
    // Traced now that they are stored, in the order they were written.
    for (size_t i = 0; i < frameTraceCount_; ++i) traceWrite(frameTrace_[i].key, frameTrace_[i].value);
    frameTraceCount_ = 0;
    return;
  }
  std::string why = sqlite3_errmsg(db_);
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  // From now on writes commit one by one until the shortage is over.
  transactionLost();
  spaceLost(why.c_str());
}

void PrefStore::retryKept() {
  if (kept_.empty() || !upsert_ || inTransaction_) return;
  int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  for (auto it = kept_.begin(); rc == SQLITE_OK && it != kept_.end(); ++it)
    if (!step(it->first, it->second)) rc = sqlite3_extended_errcode(db_);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    std::string why = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (isSpace(rc)) spaceLost(why.c_str());
    return;
  }
  for (auto& [key, v] : kept_)
    if (v.failed) traceWrite(key, v);
  engine_.log().info(fmt::format("prefs: saved {} kept changes in {}", kept_.size(), path_));
  kept_.clear();
  fullWarned_ = false;  // a later shortage is a new condition and is reported again
}

void PrefStore::traceWrite(std::string_view key, const Kept& v) {
  if (!engine_.trace().on()) return;
  if (v.kind == kInt) engine_.trace().emit("pref", Trace::Fields{{"key", key}, {"value", int32_t(v.number)}});
  else if (v.kind == kFloat)
    engine_.trace().emit("pref", Trace::Fields{{"key", key}, {"value", traceFloat(std::bit_cast<float>(uint32_t(v.number)))}});
  else engine_.trace().emit("pref", Trace::Fields{{"key", key}, {"value", v.text}});
}

// A trace line that waits for the frame's commit: a run killed before it reports nothing the file lacks.
void PrefStore::traceLater(std::string_view key, const Kept& v) {
  if (!engine_.trace().on()) return;
  if (frameTraceCount_ == frameTrace_.size()) frameTrace_.emplace_back();
  TraceLine& line = frameTrace_[frameTraceCount_++];
  line.key.assign(key);
  line.value.kind = v.kind;
  line.value.number = v.number;
  line.value.text.assign(v.text);
}

// Only a write that was stored is traced: the trace is what the profile holds.
bool PrefStore::setInt(std::string_view key, int32_t value) { return write(key, kInt, value, {}); }

bool PrefStore::setFloat(std::string_view key, float value) { return write(key, kFloat, std::bit_cast<uint32_t>(value), {}); }

bool PrefStore::setText(std::string_view key, std::string_view value) { return write(key, kText, 0, value); }

}  // namespace eng
