/*
 * Puts a bounded volume in front of SQLite's unix file layer. The constructor registers a wrapper
 * as the default layer, and each open builds a File in SQLite's buffer with the real unix file
 * behind it. Writes, growing truncates and size hints ask room() first, which weighs the new end
 * of the file against the byte counts in sizes_; most other calls pass straight through. Those
 * counts are shared by all open files, so one file's growth takes room from the others. Files
 * point back at their FaultVfs, so every connection must be closed before it is destroyed.
 */
#include "FaultVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/services/PrefStore.h"

namespace eng::test {

// The base member must stay first: SQLite holds only a sqlite3_file pointer, and fileOf() casts it
// back to a File.
struct FaultVfs::File {
  sqlite3_file base;
  FaultVfs* owner;
  sqlite3_file* real;  // the unix layer's file, in the room SQLite gave us after this struct
  std::string path;
  bool wal;
  bool deleteOnClose;

  // Looked up by path, so two handles on one file share a count. A path no longer in the map comes
  // back as 0.
  int64_t& size() { return owner->sizes_[path]; }
};

namespace {

FaultVfs::File* fileOf(sqlite3_file* f) { return reinterpret_cast<FaultVfs::File*>(f); }
sqlite3_file* realOf(sqlite3_file* f) { return fileOf(f)->real; }

}  // namespace

// Write errors are tested first, so they refuse even overwrites; otherwise a write inside the
// current size costs nothing. With capacity 100, 90 used and a file of 40, an end at 60 needs 20
// more: the answer is SQLITE_FULL with fits at 10. A frozen log leaves fits at 0.
int FaultVfs::room(File& f, int64_t end, int64_t& fits) {
  int64_t size = f.size();
  fits = 0;
  if (writeErrors_) return SQLITE_IOERR_WRITE;
  if (end <= size) return SQLITE_OK;
  int64_t growth = end - size;
  if (logFrozen_ && f.wal) return SQLITE_FULL;
  if (capacity_ >= 0 && used() + growth > capacity_) {
    // Capacity may be set below what the files already hold; the clamp keeps that from giving a
    // negative room.
    fits = std::max<int64_t>(0, capacity_ - used());
    return SQLITE_FULL;
  }
  return SQLITE_OK;
}

namespace {

// The file methods: everything goes to the unix layer, writes and growth through the volume's bounds.
int xClose(sqlite3_file* f) {
  FaultVfs::File* file = fileOf(f);
  int rc = file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
  // Must come before the destructor, which destroys the path. Dropping the entry gives the file's
  // bytes back to the volume.
  if (file->deleteOnClose) file->owner->forget(file->path);
  // SQLite owns the memory, so the File is destroyed in place and never deleted.
  file->~File();
  return rc;
}
int xRead(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
  return realOf(f)->pMethods->xRead(realOf(f), buf, amt, off);
}
int xWrite(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
  return FaultVfs::write(*fileOf(f), buf, amt, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return FaultVfs::truncate(*fileOf(f), size); }
int xSync(sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int xLock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); }
int xUnlock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return FaultVfs::control(*fileOf(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
// Shared memory goes around room(), so its growth is not counted in used().
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) { return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags); }
void xShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int xShmUnmap(sqlite3_file* f, int del) { return realOf(f)->pMethods->xShmUnmap(realOf(f), del); }
int xFetch(sqlite3_file* f, sqlite3_int64 off, int amt, void** out) {
  return realOf(f)->pMethods->xFetch(realOf(f), off, amt, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return realOf(f)->pMethods->xUnfetch(realOf(f), off, p); }

const sqlite3_io_methods kMethods = {
    3,        xClose,      xRead,         xWrite,  xTruncate, xSync,   xFileSize,
    xLock,    xUnlock,     xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics,
    xShmMap,  xShmLock,    xShmBarrier,   xShmUnmap, xFetch,  xUnfetch,
};

FaultVfs* ownerOf(sqlite3_vfs* vfs) { return static_cast<FaultVfs*>(vfs->pAppData); }

}  // namespace

int FaultVfs::write(File& f, const void* buf, int amt, int64_t off) {
  FaultVfs& v = *f.owner;
  int64_t fits = 0;
  int rc = v.room(f, off + amt, fits);
  if (rc == SQLITE_OK) {
    rc = f.real->pMethods->xWrite(f.real, buf, amt, off);
    // An overwrite in the middle must not shrink the count, hence the larger of the two.
    if (rc == SQLITE_OK) f.size() = std::max(f.size(), off + amt);
    return rc;
  }
  // Counts only writes refused by room(); errors from the real layer have returned above.
  ++v.failedWrites_;
  // What fits is written, as a short write on a full disk leaves it.
  int64_t part = f.size() + fits - off;
  if (rc == SQLITE_FULL && v.shortWrites_ && part > 0 && part < amt &&
      f.real->pMethods->xWrite(f.real, buf, int(part), off) == SQLITE_OK)
    f.size() = std::max(f.size(), off + part);
  return rc;
}

int FaultVfs::truncate(File& f, int64_t size) {
  int64_t fits = 0;
  // Shrinking skips room(), so it works on a full volume and under write errors, and frees bytes
  // for the other files.
  if (size > f.size()) {
    if (int rc = f.owner->room(f, size, fits); rc != SQLITE_OK) return rc;
  }
  int rc = f.real->pMethods->xTruncate(f.real, size);
  if (rc == SQLITE_OK) f.size() = size;
  return rc;
}

int FaultVfs::control(File& f, int op, void* arg) {
  // The store asks how much room is left: on this volume, what its capacity leaves.
  if (op == PrefStore::kFileControlRoom) {
    // Without a bound there is no figure to give, so the request is answered as one this layer
    // does not know.
    if (f.owner->capacity_ < 0) return SQLITE_NOTFOUND;
    *static_cast<sqlite3_int64*>(arg) = std::max<int64_t>(0, f.owner->capacity_ - f.owner->used());
    return SQLITE_OK;
  }
  // A size hint grows the file ahead of its writes: it needs the room as a write would.
  if (op == SQLITE_FCNTL_SIZE_HINT) {
    int64_t fits = 0;
    int64_t want = *static_cast<sqlite3_int64*>(arg);
    if (int rc = f.owner->room(f, want, fits); rc != SQLITE_OK) return rc;
  }
  int rc = f.real->pMethods->xFileControl(f.real, op, arg);
  sqlite3_int64 now = 0;
  // A control can change the file's length, as a size hint does, so the count is read afresh from
  // the real file.
  if (f.real->pMethods->xFileSize(f.real, &now) == SQLITE_OK) f.size() = now;
  return rc;
}

void FaultVfs::forget(const std::string& path) { sizes_.erase(path); }

int FaultVfs::open(sqlite3_vfs* vfs, const char* name, sqlite3_file* out, int flags, int* outFlags) {
  FaultVfs& v = *ownerOf(vfs);
  auto* file = new (out) File{};
  // Stays null until the open succeeds: SQLite calls xClose on any file whose methods are set,
  // even after a failed open.
  file->base.pMethods = nullptr;
  file->owner = &v;
  file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(out) + sizeof(File));
  std::memset(file->real, 0, size_t(v.real_->szOsFile));
  // Temporary files come without a name; the number keeps their counts apart in sizes_.
  file->path = name ? name : "(temporary " + std::to_string(++v.temporaries_) + ")";
  file->wal = (flags & SQLITE_OPEN_WAL) != 0;
  file->deleteOnClose = !name || (flags & SQLITE_OPEN_DELETEONCLOSE) != 0;
  int rc = v.real_->xOpen(v.real_, name, file->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    file->~File();
    return rc;
  }
  sqlite3_int64 size = 0;
  file->real->pMethods->xFileSize(file->real, &size);
  v.sizes_[file->path] = size;
  file->base.pMethods = &kMethods;
  return SQLITE_OK;
}

int FaultVfs::remove(sqlite3_vfs* vfs, const char* name, int syncDir) {
  FaultVfs& v = *ownerOf(vfs);
  int rc = v.real_->xDelete(v.real_, name, syncDir);
  // Only a successful delete gives the room back.
  if (rc == SQLITE_OK) v.forget(name);
  return rc;
}

int FaultVfs::access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return ownerOf(vfs)->real_->xAccess(ownerOf(vfs)->real_, name, flags, out);
}
int FaultVfs::fullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
  return ownerOf(vfs)->real_->xFullPathname(ownerOf(vfs)->real_, name, n, out);
}
int FaultVfs::randomness(sqlite3_vfs* vfs, int n, char* out) { return ownerOf(vfs)->real_->xRandomness(ownerOf(vfs)->real_, n, out); }
int FaultVfs::sleep(sqlite3_vfs* vfs, int us) { return ownerOf(vfs)->real_->xSleep(ownerOf(vfs)->real_, us); }
int FaultVfs::currentTime(sqlite3_vfs* vfs, double* t) { return ownerOf(vfs)->real_->xCurrentTime(ownerOf(vfs)->real_, t); }
int FaultVfs::currentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* t) {
  return ownerOf(vfs)->real_->xCurrentTimeInt64(ownerOf(vfs)->real_, t);
}
int FaultVfs::lastError(sqlite3_vfs* vfs, int n, char* out) { return ownerOf(vfs)->real_->xGetLastError(ownerOf(vfs)->real_, n, out); }

// The previous default is looked up before this layer registers itself, or it would find itself.
FaultVfs::FaultVfs() : vfs_(new sqlite3_vfs{}), real_(sqlite3_vfs_find("unix")), previousDefault_(sqlite3_vfs_find(nullptr)) {
  vfs_->iVersion = 2;
  // SQLite allocates this many bytes per file: the File, then the unix layer's own struct, where
  // open() points real.
  vfs_->szOsFile = int(sizeof(File)) + real_->szOsFile;
  vfs_->mxPathname = real_->mxPathname;
  vfs_->zName = "fault-test";
  vfs_->pAppData = this;
  vfs_->xOpen = &FaultVfs::open;
  vfs_->xDelete = &FaultVfs::remove;
  vfs_->xAccess = &FaultVfs::access;
  vfs_->xFullPathname = &FaultVfs::fullPathname;
  vfs_->xDlOpen = real_->xDlOpen;
  vfs_->xDlError = real_->xDlError;
  vfs_->xDlSym = real_->xDlSym;
  vfs_->xDlClose = real_->xDlClose;
  vfs_->xRandomness = &FaultVfs::randomness;
  vfs_->xSleep = &FaultVfs::sleep;
  vfs_->xCurrentTime = &FaultVfs::currentTime;
  vfs_->xGetLastError = &FaultVfs::lastError;
  vfs_->xCurrentTimeInt64 = &FaultVfs::currentTimeInt64;
  sqlite3_vfs_register(vfs_, 1);
}

FaultVfs::~FaultVfs() {
  sqlite3_vfs_unregister(vfs_);
  // Unregistering the default leaves SQLite to pick another, so the earlier one is put back
  // explicitly.
  if (previousDefault_) sqlite3_vfs_register(previousDefault_, 1);
  delete vfs_;
}

int64_t FaultVfs::used() const {
  int64_t n = 0;
  for (const auto& [path, size] : sizes_) n += size;
  return n;
}

// Uses find, since indexing would add an entry for the path asked about. A deleted file also gives
// -1.
int64_t FaultVfs::sizeOf(const std::string& path) const {
  auto it = sizes_.find(path);
  return it == sizes_.end() ? -1 : it->second;
}

}  // namespace eng::test
