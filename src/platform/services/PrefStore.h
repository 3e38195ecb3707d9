// The player's preference store: typed values by key in an SQLite file. A write outside a frame is its
// own transaction; the writes of one frame share one, committed at the end of that frame.
// Each key keeps the type it was last written with; a read of another type gives that read's default.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/engine/Engine.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class PrefStore : public EngineModule {
 public:
  enum class Access { ReadWrite, ReadOnly };
  static constexpr const char* kMemory = ":memory:";

  // The engine's store: in memory (EngineConfig::memoryStore), in EngineConfig::profileDir, else in the
  // user's data folder. A damaged file is moved aside and a fresh store begins (a file that reads but cannot
  // be written gives its values to the fresh one); a file that cannot be opened (held by another running
  // instance, no folder) leaves the values in memory for this run. The file is held exclusively from the
  // moment it opens. A read-only file or folder is opened read-only: the saved values read (a log left by a
  // crash is read from a copy in the temporary folder), writes are kept in memory for this run. A fresh
  // profile on a full disk keeps its values in memory and is made once there is room.
  explicit PrefStore(Engine& engine);
  // A store at a given file, or kMemory (tools and tests).
  PrefStore(Engine& engine, const std::string& path, Access access = Access::ReadWrite);
  ~PrefStore() override;
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  int32_t getInt(std::string_view key) const;  // 0 when missing or not an integer
  float getFloat(std::string_view key) const;  // 0.0 when missing or not a float
  std::string getText(std::string_view key, std::string_view fallback) const;

  // Each write replaces the key's value and type. A write that cannot be stored returns false; it is kept
  // in memory, so reads see it, and a write that failed for want of space is retried at later frames.
  // One warning per condition (read-only, disk full), not one per write. A write inside a frame is traced
  // when the frame's commit holds it; outside a frame, when it is stored.
  bool setInt(std::string_view key, int32_t value);
  bool setFloat(std::string_view key, float value);
  bool setText(std::string_view key, std::string_view value);

  // Moves the write-ahead log into the file: at quiet moments only (it can take milliseconds).
  void checkpoint();

  const std::string& path() const { return path_; }  // kMemory for a store in memory
  bool inMemory() const { return path_ == kMemory; }
  // The file another running instance holds; the values are then in memory. Empty when not held.
  const std::string& heldFile() const { return heldFile_; }
  // Why the lock file beside a writable profile could not be taken (naming it); the values are then in
  // memory and the runner stops. Empty when the lock was taken or was not needed.
  const std::string& lockFault() const { return lockFault_; }
  bool readOnly() const { return readOnly_; }
  // What the open had to move aside because it could not be read (the file, or only its log); empty when
  // nothing was. startedAfresh: saved progress was there and the store begins without it (the player is told).
  const std::string& movedAside() const { return movedAside_; }
  bool startedAfresh() const { return startedAfresh_; }
  // Writes kept in memory that are not in the file yet (failed, or in this frame's open transaction).
  size_t unsaved() const { return kept_.size(); }
  // The open connection, shared by the analytics outbox (same file, same transaction rules).
  sqlite3* connection() const { return db_; }
  // The analytics outbox of a file that read but could not be written, read before it was moved aside: its
  // events in order and its count of dropped ones, for the fresh store's outbox to take in (once).
  struct CarriedEvent {
    int64_t utcTicks = 0, early = 0;
    std::string time, kind, status, text1, text2, text3;
  };
  struct CarriedOutbox {
    std::vector<CarriedEvent> events;
    int64_t dropped = 0;
  };
  CarriedOutbox takeCarriedOutbox() { return std::exchange(carried_, CarriedOutbox{}); }

  // <profileDir>/profile.db, else $XDG_DATA_HOME (absolute) or ~/.local/share, then runner-game/profile.db.
  // Empty when no folder can be found.
  static std::string defaultPath(const EngineConfig& config);

  // A file layer that knows the room left on its volume (a test's small disk) answers this file control
  // with the free bytes as an sqlite3_int64; otherwise the store asks the system.
  static constexpr int kFileControlRoom = 0x52554e;

  void sceneLoaded() override;
  void afterFrame(float dt) override;
  void quitting() override;

 private:
  enum Kind : int { kInt = 1, kFloat = 2, kText = 3 };
  // Unwritable: the file reads, but SQLite refuses to write it where the folder and file allow it.
  enum class Health { Good, Damaged, Unwritable, Unusable, Held, LockFault };
  struct Verdict {
    Health health;
    std::string why;
  };

  void open(const std::string& path, Access access);
  bool openFile(const std::string& path, Access access, bool mayMoveAside);
  using SavedValue = std::tuple<std::string, int, int64_t, std::string>;  // key, kind, number, text
  bool unusable(const std::string& path, const std::string& why);
  std::string readOnlyName(const std::string& path, int& flags, std::string& copyNote);
  Verdict openDb(const std::string& path, const std::string& name, int flags, Access access, bool mayMoveAside);
  std::vector<SavedValue> savedValues();
  CarriedOutbox savedOutbox();
  bool openFailed(Verdict v, const std::string& path, Access access, bool mayMoveAside, const std::vector<SavedValue>& values);
  void openMemory();
  Verdict examine();
  Verdict prepare(bool file, Access access);
  Verdict probe();
  Health verdictOf(int rc) const;
  Verdict schemaWaits(const char* why);
  std::string copyForReading(const std::string& path);
  void closeDb();
  bool checkpointNow(int mode);
  int64_t roomLeft() const;
  void sizeLog();
  void recover();
  static int onWalCommit(void* self, sqlite3* db, const char* name, int pages);
  std::string moveAside(const std::string& path);
  std::string asideName(const std::string& path) const;
  void setAsideUnreadableLog(const std::string& path);
  Verdict lock();
  Verdict takeRunLock(const std::string& path, Access access);
  void dropRunLock();
  sqlite3_stmt* lookup(std::string_view key, int kind) const;
  bool write(std::string_view key, int kind, int64_t number, std::string_view text);
  struct Kept {
    int kind;
    int64_t number;
    std::string text;
    bool failed;  // a write that returned false: its trace line is due once it is stored
  };
  const Kept* kept(std::string_view key, int kind) const;
  void keep(std::string_view key, int kind, int64_t number, std::string_view text, bool failed);
  bool step(std::string_view key, const Kept& v);
  void commitFrame();
  void retryKept();
  void spaceLost(const char* why);
  void traceWrite(std::string_view key, const Kept& v);
  void traceLater(std::string_view key, const Kept& v);
  void transactionLost();
  void badRow(std::string_view key) const;

  Engine& engine_;
  std::string path_;
  // Asked about at every checkpoint: made once, when the file opens, so a checkpoint allocates nothing.
  std::string folder_;  // path_'s folder, "." for a bare name
  std::string walPath_;
  Access access_ = Access::ReadWrite;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* read_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  bool walMode_ = false;
  int walPages_ = 0;
  // Frames the log may hold before it is checkpointed: a quarter of the room on the volume, so that the
  // log can never take the room the checkpoint needs to grow the file.
  int logBudget_ = 4096;
  int64_t frameBytes_ = 4096 + 24;
  bool logLimitSet_ = false;
  int64_t lastWriteFrame_ = 0;  // the frame of the last commit
  bool readOnly_ = false;
  bool keepReadOnlyWrites_ = false;  // found read-only at open: the run's writes stay in memory
  std::string heldFile_;
  std::string movedAside_;
  CarriedOutbox carried_;
  bool startedAfresh_ = false;
  bool logSetAside_ = false;
  std::string lockFault_;
  bool schemaPending_ = false;  // a fresh file that could not be made for want of space: made at a retry
  bool createdFile_ = false;    // this run made the file (an empty one is removed if it stays empty)
  std::string copyDir_;         // the temporary folder holding a copy of a read-only profile and its log
  int runLockFd_ = -1;  // the advisory lock beside the store, held while this run owns it
  std::string runLockPath_;
  bool inTransaction_ = false;
  int64_t committedFrame_ = 0;  // the frame whose end last committed; writes in a later frame coalesce
  std::map<std::string, Kept, std::less<>> kept_;
  // Nodes of kept_ whose writes were committed, reused by the next frame's writes instead of made anew.
  std::vector<std::map<std::string, Kept, std::less<>>::node_type> spareKept_;
  void dropKept(std::map<std::string, Kept, std::less<>>::iterator& it);
  // Trace lines of the frame's open transaction, in write order, emitted at its commit. The entries keep
  // their strings' room from frame to frame.
  struct TraceLine {
    std::string key;
    Kept value;
  };
  std::vector<TraceLine> frameTrace_;
  size_t frameTraceCount_ = 0;
  bool fullWarned_ = false;
  int retryIn_ = 0;
  mutable bool readErrorLogged_ = false;
  mutable std::unordered_set<std::string> badKeysLogged_;
};

}  // namespace eng
