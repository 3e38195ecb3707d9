#include "platform/services/PrefStore.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <fmt/format.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/core/Trace.h"
#include "platform/services/LocalClock.h"

namespace fs = std::filesystem;

namespace eng {

PrefStore& Engine::prefs() { return module<PrefStore>(); }

namespace {

constexpr const char* kDataFolder = "runner-game";
constexpr const char* kFileName = "profile.db";
// The log is checkpointed at scene loads and quit; this bound only stops a runaway writer from growing
// it without end (about 16 MB of 4 KiB pages), and is then checkpointed at the end of a frame.
constexpr int kWalPagesLimit = 4096;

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

PrefStore::~PrefStore() { closeDb(); }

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
  closeDb();
  path_ = kMemory;
  access_ = Access::ReadWrite;
  if (sqlite3_open_v2(kMemory, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      prepare(false, access_).health != Health::Good) {
    engine_.log().error(fmt::format("prefs: cannot open a store in memory: {}; nothing will be kept",
                                    db_ ? sqlite3_errmsg(db_) : "out of memory"));
    closeDb();
  }
}

bool PrefStore::openFile(const std::string& path, Access access, bool mayMoveAside) {
  closeDb();
  path_ = path;
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (access == Access::ReadWrite && !parent.empty()) fs::create_directories(parent, ec);
  int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  Verdict v{Health::Good, {}};
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK)
    v = {Health::Unusable, db_ ? sqlite3_errmsg(db_) : "out of memory"};
  if (v.health == Health::Good) v = examine();
  if (v.health == Health::Good) v = prepare(true, access);
  if (v.health == Health::Good) return true;
  closeDb();

  if (v.health == Health::Damaged && mayMoveAside && access == Access::ReadWrite) {
    std::string aside = moveAside(path);
    if (!aside.empty()) {
      engine_.log().warning(fmt::format("prefs: {} was damaged ({}); moved it to {} and started a fresh store", path,
                                        v.why, aside));
      return openFile(path, access, false);
    }
    v.why += "; it could not be moved aside";
  }
  engine_.log().error(fmt::format("prefs: cannot use {}: {}; values are kept in memory this run", path, v.why));
  return false;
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
  if (rc != SQLITE_OK && rc != SQLITE_DONE) v = {isDamage(rc) ? Health::Damaged : Health::Unusable, sqlite3_errmsg(db_)};
  sqlite3_finalize(s);
  return v;
}

PrefStore::Verdict PrefStore::prepare(bool file, Access access) {
  auto exec = [&](const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); };
  auto failed = [&](int rc, const char* what) {
    return Verdict{isDamage(rc) ? Health::Damaged : Health::Unusable, fmt::format("{}: {}", what, sqlite3_errmsg(db_))};
  };
  // A database at our path whose table we cannot read is of no use to the game: treated as damage.
  auto foreign = [&] { return Verdict{Health::Damaged, fmt::format("unexpected layout: {}", sqlite3_errmsg(db_))}; };
  bool readWrite = access == Access::ReadWrite;
  auto statements = [&] {
    return sqlite3_prepare_v3(db_, kRead, -1, SQLITE_PREPARE_PERSISTENT, &read_, nullptr) == SQLITE_OK &&
           (!readWrite || sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) == SQLITE_OK);
  };

  // A table already there is checked before anything changes, so a file that is not ours stays as it was.
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", -1, &s, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(s);
  sqlite3_finalize(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failed(rc, "reading the layout");
  bool haveTable = rc == SQLITE_ROW;
  if (haveTable && !statements()) return foreign();

  walMode_ = false;
  if (file && readWrite) {
    // One process owns the profile while it runs: the locks stay taken, so a read costs no system call
    // (about 0.7 us instead of 3.6 us here), and a second instance cannot write the same file.
    if ((rc = exec("PRAGMA locking_mode=EXCLUSIVE")) != SQLITE_OK) return failed(rc, "locking mode");
    rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &s, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
      auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      walMode_ = mode && std::string_view(mode) == "wal";
      rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_OK) return failed(rc, "journal mode");
    // A commit in WAL mode with NORMAL sync writes the log without waiting for the disk; a killed process
    // loses nothing, a power cut at most the last commits.
    if ((rc = exec("PRAGMA synchronous=NORMAL")) != SQLITE_OK) return failed(rc, "synchronous");
    if (!walMode_) engine_.log().warning(fmt::format("prefs: {} is not in WAL mode; writes will be slower", path_));
  }
  if (readWrite && !haveTable) {
    if ((rc = exec(kSchema)) != SQLITE_OK) return failed(rc, "creating the table");
  }
  if (!read_ && !statements()) return foreign();
  // Our own hook replaces SQLite's automatic checkpoint, which would run inside a write, mid-frame.
  sqlite3_wal_hook(db_, &PrefStore::onWalCommit, this);
  return {Health::Good, {}};
}

void PrefStore::closeDb() {
  sqlite3_finalize(read_);
  sqlite3_finalize(upsert_);
  read_ = upsert_ = nullptr;
  // close_v2: statements still held by the outbox keep the connection until they are finalised.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  walMode_ = false;
  walPages_ = 0;
}

std::string PrefStore::moveAside(const std::string& path) {
  DateTime t = engine_.clock().nowLocal();
  std::string stem = fmt::format("{}.corrupt-{:04}{:02}{:02}T{:02}{:02}{:02}", path, t.year, t.month, t.day, t.hour,
                                 t.minute, t.second);
  std::string aside = stem;
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n) aside = fmt::format("{}-{}", stem, n);
  fs::rename(path, aside, ec);
  if (ec) return {};
  // The old log belongs to the old file: replayed into the fresh one it would bring the damage back.
  if (fs::exists(path + "-wal", ec)) fs::rename(path + "-wal", aside + "-wal", ec);
  fs::remove(path + "-shm", ec);
  return aside;
}

int PrefStore::onWalCommit(void* self, sqlite3*, const char*, int pages) {
  static_cast<PrefStore*>(self)->walPages_ = pages;
  return SQLITE_OK;
}

void PrefStore::checkpoint() { checkpointNow(SQLITE_CHECKPOINT_PASSIVE); }

void PrefStore::checkpointNow(int mode) {
  if (!db_ || !walMode_) return;
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, mode, nullptr, nullptr);
  if (rc != SQLITE_OK) engine_.log().warning(fmt::format("prefs: checkpoint of {} failed: {}", path_, sqlite3_errmsg(db_)));
  walPages_ = 0;
}

void PrefStore::sceneLoaded() { checkpoint(); }

void PrefStore::afterFrame(float) {
  if (walPages_ >= kWalPagesLimit) checkpoint();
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

int32_t PrefStore::getInt(std::string_view key) const {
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

bool PrefStore::write(std::string_view key, int kind, int64_t number, std::string_view text) {
  if (!upsert_) {
    const char* why = db_ ? "the store is open read-only" : "the store is not open";
    engine_.log().error(fmt::format("prefs: cannot store \"{}\" in {}: {}", key, path_, why));
    return false;
  }
  ResetOnExit reset{upsert_};
  bindKey(upsert_, key);
  sqlite3_bind_int(upsert_, 2, kind);
  if (kind == kText)
    sqlite3_bind_text(upsert_, 3, text.data(), int(text.size()), SQLITE_STATIC);
  else
    sqlite3_bind_int64(upsert_, 3, number);
  // Autocommit: the write is its own transaction, durable once this returns.
  int rc = sqlite3_step(upsert_);
  if (rc == SQLITE_DONE) return true;
  engine_.log().error(fmt::format("prefs: cannot store \"{}\" in {}: {}", key, path_, sqlite3_errmsg(db_)));
  return false;
}

bool PrefStore::setInt(std::string_view key, int32_t value) {
  bool ok = write(key, kInt, value, {});
  if (engine_.trace().on()) engine_.trace().emit("pref", Trace::Fields{{"key", key}, {"value", value}});
  return ok;
}

bool PrefStore::setFloat(std::string_view key, float value) {
  bool ok = write(key, kFloat, std::bit_cast<uint32_t>(value), {});
  if (engine_.trace().on()) engine_.trace().emit("pref", Trace::Fields{{"key", key}, {"value", traceFloat(value)}});
  return ok;
}

bool PrefStore::setText(std::string_view key, std::string_view value) {
  bool ok = write(key, kText, 0, value);
  if (engine_.trace().on()) engine_.trace().emit("pref", Trace::Fields{{"key", key}, {"value", value}});
  return ok;
}

}  // namespace eng
