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
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/services/CivilTime.h"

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

  // Appends one event; a failed append logs one error line and the game goes on.
  void progression(ProgressionStatus status, std::string_view a, std::string_view b, std::string_view c);
  // Hears each event as it is sent (the runner notes where each level ended); one listener, empty: none.
  using Listener = std::function<void(ProgressionStatus status, std::string_view a)>;
  void setListener(Listener listener) { listener_ = std::move(listener); }

  // The outbox, oldest first, at most `limit` events.
  std::vector<AnalyticsEvent> pending(size_t limit = SIZE_MAX) const;
  // Deletes every event up to and including `upToSeq` (delivered by the uploader).
  void acknowledge(int64_t upToSeq);
  // Events dropped from the full outbox, oldest first, over the store's whole life.
  int64_t dropped() const;

 private:
  void trim();

  Engine& engine_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* trim_ = nullptr;
  sqlite3_stmt* count_ = nullptr;
  bool initialized_ = false;
  bool earlyWarned_ = false;
  Listener listener_;
};

}  // namespace eng
