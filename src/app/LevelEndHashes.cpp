/*
 * Writes one text line for each level end, with a hash of the physics state. The analytics
 * listener set up in open() only queues ends; frameDone() prints and empties the queue, and
 * written() tells afterwards whether a write failed.
 */
#include "app/LevelEndHashes.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/Analytics.h"

namespace app {

LevelEndHashes::~LevelEndHashes() {
  // The listener captures this, so it must be removed before the object goes.
  detach();
  if (file_ && ownFile_) std::fclose(file_);
  else if (file_) std::fflush(file_);
}

bool LevelEndHashes::open(eng::Engine& engine, const std::string& path, std::string& error) {
  path_ = path;
  if (path == "-") {
    file_ = stdout;
  } else {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
      error = "cannot write the physics hashes to " + path + ": " + std::strerror(errno);
      return false;
    }
    ownFile_ = true;
  }
  engine_ = &engine;
  listener_ = engine.analytics().addListener([this](eng::ProgressionStatus status, std::string_view level) {
    // Any status but Start queues a line, printed as failed unless it is Complete.
    if (status == eng::ProgressionStatus::Start) return;
    pending_.push_back({std::string(level), status == eng::ProgressionStatus::Complete});
  });
  return true;
}

void LevelEndHashes::detach() {
  if (engine_) engine_->analytics().removeListener(listener_);
  engine_ = nullptr;
}

void LevelEndHashes::frameDone() {
  if (pending_.empty() || !engine_) return;
  eng::Engine& e = *engine_;
  // Taken once per call, so ends queued together share one hash and differ only in number, level
  // and outcome.
  const eng::PhysicsWorld::Fingerprint f = e.physics().fingerprint();
  char trace[24] = "-";
  if (e.trace().on()) std::snprintf(trace, sizeof trace, "%016" PRIx64, e.trace().hash());
  bool ok = true;
  for (const End& end : pending_)
    ok &= std::fprintf(file_, "end %d level %s %s frame %" PRId64 " bodies %zu physics %016" PRIx64 " trace %s\n", ++ends_,
                       end.level.c_str(), end.complete ? "complete" : "failed", e.time().frame, f.bodies, f.hash, trace) >= 0;
  ok &= std::fflush(file_) == 0;
  // Keeps the first error; EIO replaces an errno of 0, which written() would read as success.
  if (!ok && !writeErrno_) writeErrno_ = errno ? errno : EIO;
  pending_.clear();
}

bool LevelEndHashes::written(std::string& error) const {
  if (!writeErrno_) return true;
  error = "cannot write the physics hashes to " + (path_ == "-" ? std::string("standard output") : path_) + ": " +
          std::strerror(writeErrno_);
  return false;
}

}  // namespace app
