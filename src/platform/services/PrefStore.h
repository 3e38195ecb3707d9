// The player's preference store: typed values by key in an SQLite file. A write outside a frame is its
// own transaction; the writes of one frame share one, committed at the end of that frame.
// Each key keeps the type it was last written with; a read of another type gives that read's default.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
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
  // user's data folder. A damaged file is moved aside and a fresh store begins; a file that cannot be
  // opened (held by another running instance, no folder) leaves the values in memory for this run. The
  // file is held exclusively from the moment it opens. A read-only file or folder is opened read-only:
  // the saved values read, writes are kept in memory for this run.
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
  // One warning per condition (read-only, disk full), not one per write.
  bool setInt(std::string_view key, int32_t value);
  bool setFloat(std::string_view key, float value);
  bool setText(std::string_view key, std::string_view value);

  // Moves the write-ahead log into the file: at quiet moments only (it can take milliseconds).
  void checkpoint();

  const std::string& path() const { return path_; }  // kMemory for a store in memory
  bool inMemory() const { return path_ == kMemory; }
  // The file another running instance holds; the values are then in memory. Empty when not held.
  const std::string& heldFile() const { return heldFile_; }
  bool readOnly() const { return readOnly_; }
  // What the open had to move aside because it could not be read (the file, or only its log); empty when
  // nothing was. startedAfresh: saved progress was there and the store begins without it (the player is told).
  const std::string& movedAside() const { return movedAside_; }
  bool startedAfresh() const { return startedAfresh_; }
  // Writes kept in memory that are not in the file yet (failed, or in this frame's open transaction).
  size_t unsaved() const { return kept_.size(); }
  // The open connection, shared by the analytics outbox (same file, same transaction rules).
  sqlite3* connection() const { return db_; }

  // <profileDir>/profile.db, else $XDG_DATA_HOME (absolute) or ~/.local/share, then runner-game/profile.db.
  // Empty when no folder can be found.
  static std::string defaultPath(const EngineConfig& config);

  void sceneLoaded() override;
  void afterFrame(float dt) override;
  void quitting() override;

 private:
  enum Kind : int { kInt = 1, kFloat = 2, kText = 3 };
  enum class Health { Good, Damaged, Unusable, Held };
  struct Verdict {
    Health health;
    std::string why;
  };

  void open(const std::string& path, Access access);
  bool openFile(const std::string& path, Access access, bool mayMoveAside);
  void openMemory();
  Verdict examine();
  Verdict prepare(bool file, Access access);
  void closeDb();
  void checkpointNow(int mode);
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
  void badRow(std::string_view key) const;

  Engine& engine_;
  std::string path_;
  Access access_ = Access::ReadWrite;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* read_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  bool walMode_ = false;
  int walPages_ = 0;
  int64_t lastWriteFrame_ = 0;  // the frame of the last commit
  bool readOnly_ = false;
  bool keepReadOnlyWrites_ = false;  // found read-only at open: the run's writes stay in memory
  std::string heldFile_;
  std::string movedAside_;
  bool startedAfresh_ = false;
  bool logSetAside_ = false;
  int runLockFd_ = -1;  // the advisory lock beside the store, held while this run owns it
  std::string runLockPath_;
  std::string shmToRemove_;  // an index file a read-only run made, removed when it closes
  bool inTransaction_ = false;
  int64_t committedFrame_ = 0;  // the frame whose end last committed; writes in a later frame coalesce
  std::map<std::string, Kept, std::less<>> kept_;
  // Nodes of kept_ whose writes were committed, reused by the next frame's writes instead of made anew.
  std::vector<std::map<std::string, Kept, std::less<>>::node_type> spareKept_;
  void dropKept(std::map<std::string, Kept, std::less<>>::iterator& it);
  bool fullWarned_ = false;
  int retryIn_ = 0;
  mutable bool readErrorLogged_ = false;
  mutable std::unordered_set<std::string> badKeysLogged_;
};

}  // namespace eng
