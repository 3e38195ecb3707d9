// Analytics: progression events appended to an outbox table in the player's store, for an uploader to
// read in order and delete once delivered. The outbox is bounded: it keeps the newest kOutboxLimit
// events, and counts the older ones it dropped to make room (a player offline for months cannot fill
// the disk with them). Events sent before initialise are kept too, marked `early`,
// with one warning: losing a level's start is worse than reporting it a little out of protocol.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/services/CivilTime.h"
#include "platform/services/PrefStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

enum class ProgressionStatus { Start, Complete, Fail };
const std::vector<std::string>& enumNames(ProgressionStatus*);
const char* progressionStatusName(ProgressionStatus s);

struct AnalyticsEvent {
  int64_t seq = 0;        // increasing, never reused, even after acknowledge
  Ticks utc = 0;          // when it was sent, by the engine's clock
  std::string time;       // the same moment as local ISO time with its offset
  ProgressionStatus status = ProgressionStatus::Start;
  std::string texts[3];
  bool early = false;     // sent before initialise
};

class Analytics : public EngineModule {
 public:
  static constexpr int64_t kOutboxLimit = 1000;

  explicit Analytics(Engine& engine);
  ~Analytics() override;
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  void initialize();
  bool initialized() const { return initialized_; }

  // Appends one event. An event that cannot be kept (a full disk, a read-only profile, a commit that did not
  // reach the file) counts as dropped, with one warning per condition, and the game goes on.
  void progression(ProgressionStatus status, std::string_view a, std::string_view b, std::string_view c);
  // Hears each event as it is sent (the runner notes where each level started and ended). Returns an id
  // for removeListener.
  using Listener = std::function<void(ProgressionStatus status, std::string_view a)>;
  int addListener(Listener listener) {
    listeners_.emplace_back(++lastListener_, std::move(listener));
    return lastListener_;
  }
  void removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
  }

  // The outbox, oldest first, at most `limit` events.
  std::vector<AnalyticsEvent> pending(size_t limit = SIZE_MAX) const;
  // Deletes every event up to and including `upToSeq` (delivered by the uploader).
  void acknowledge(int64_t upToSeq);
  // Events dropped from the full outbox, oldest first, over the store's whole life, and those that could
  // not be kept (counted in memory until the count can be saved).
  int64_t dropped() const;

 private:
  bool setUp();
  void takeIn(PrefStore::CarriedOutbox carried);
  void finalizeAll();
  void trim();
  void lost(int64_t events, const char* why);
  static int onCommit(void* self);
  static void onRollback(void* self);

  Engine& engine_;
  sqlite3* db_ = nullptr;
  std::string path_;  // the store's file, named in warnings (also from the hooks, while the store closes)
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* trim_ = nullptr;
  sqlite3_stmt* count_ = nullptr;
  bool initialized_ = false;
  bool earlyWarned_ = false;
  bool readOnly_ = false;     // a read-only profile: no event is kept this run
  bool waitsForRoom_ = false; // a fresh profile on a full disk: the outbox is made at a later event
  bool hooked_ = false;
  bool failing_ = false;      // events are being lost, and this was warned of
  // Drops not in the file yet, and what the open transaction holds until it commits: its events and the
  // drops it saved. A rollback turns both into drops not in the file.
  int64_t unsavedDrops_ = 0;
  int64_t openEvents_ = 0;
  int64_t openDrops_ = 0;
  int64_t committing_ = 0;  // handed to a commit: counted as lost if the rollback hook follows it
  std::vector<std::pair<int, Listener>> listeners_;
  int lastListener_ = 0;
};

}  // namespace eng
