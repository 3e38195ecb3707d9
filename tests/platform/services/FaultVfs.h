// An SQLite file layer for tests, between the store and the disk, that makes a bad disk on demand: a small
// volume that all files opened through it share (a write that would pass its size fails as a full disk
// does), writes cut short at the edge, a log that cannot grow, and I/O errors. While one exists it is the
// default file layer, so the store under test uses it without knowing.
#pragma once
#include <cstdint>
#include <map>
#include <string>

struct sqlite3_vfs;
struct sqlite3_file;

namespace eng::test {

class FaultVfs {
 public:
  FaultVfs();
  ~FaultVfs();
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;

  static constexpr int64_t kUnlimited = -1;
  // The room all files share, counted from the sizes they have when opened; kUnlimited for no bound.
  void setCapacity(int64_t bytes) { capacity_ = bytes; }
  // Leaves `bytes` free beyond what the files hold now.
  void leaveFree(int64_t bytes) { capacity_ = used() + bytes; }
  // A write past the room writes what fits before it fails, as the system's write does on a full disk.
  void setShortWrites(bool on) { shortWrites_ = on; }
  // The write-ahead log cannot grow (its quota is spent); the database file still can.
  void setLogFrozen(bool on) { logFrozen_ = on; }
  // Every write fails with an I/O error.
  void setWriteErrors(bool on) { writeErrors_ = on; }

  int64_t used() const;
  int64_t sizeOf(const std::string& path) const;  // as this layer counts it; -1 for a file it never saw
  int failedWrites() const { return failedWrites_; }

  // For the file methods the layer hands SQLite.
  struct File;
  static int write(File& f, const void* buf, int amt, int64_t off);
  static int truncate(File& f, int64_t size);
  static int control(File& f, int op, void* arg);
  void forget(const std::string& path);

 private:
  static int open(sqlite3_vfs*, const char* name, sqlite3_file*, int flags, int* outFlags);
  static int remove(sqlite3_vfs*, const char* name, int syncDir);
  static int access(sqlite3_vfs*, const char* name, int flags, int* out);
  static int fullPathname(sqlite3_vfs*, const char* name, int n, char* out);
  static int randomness(sqlite3_vfs*, int n, char* out);
  static int sleep(sqlite3_vfs*, int us);
  static int currentTime(sqlite3_vfs*, double*);
  static int currentTimeInt64(sqlite3_vfs*, long long*);
  static int lastError(sqlite3_vfs*, int, char*);
  // Room for a file to end at `end`: 0 when it fits, else the SQLite error and, in `fits`, how much does.
  int room(File& f, int64_t end, int64_t& fits);

  sqlite3_vfs* vfs_;
  sqlite3_vfs* real_;
  sqlite3_vfs* previousDefault_;
  int64_t capacity_ = kUnlimited;
  bool shortWrites_ = true;
  bool logFrozen_ = false;
  bool writeErrors_ = false;
  int failedWrites_ = 0;
  int temporaries_ = 0;
  std::map<std::string, int64_t> sizes_;  // every file seen, by full path
};

}  // namespace eng::test
