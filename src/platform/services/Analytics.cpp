#include "platform/services/Analytics.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "platform/core/Trace.h"
#include "platform/services/LocalClock.h"
#include "platform/services/PrefStore.h"

namespace eng {

Analytics& Engine::analytics() { return module<Analytics>(); }

namespace {

// AUTOINCREMENT so a sequence number is never handed out twice, even after the uploader deleted it.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS analytics_outbox("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " utc_ticks INTEGER NOT NULL,"  // 100-ns ticks since 0001-01-01T00:00:00Z
    " time TEXT NOT NULL,"          // local ISO 8601 time with its offset
    " kind TEXT NOT NULL,"
    " status TEXT NOT NULL,"
    " text1 TEXT NOT NULL, text2 TEXT NOT NULL, text3 TEXT NOT NULL,"
    " early INTEGER NOT NULL DEFAULT 0"  // 1: sent before the service was initialised
    ")";
constexpr const char* kInsert =
    "INSERT INTO analytics_outbox(utc_ticks, time, kind, status, text1, text2, text3, early)"
    " VALUES(?1, ?2, 'progression', ?3, ?4, ?5, ?6, ?7)";
// pending reads these columns by position, so the order here and its indexes must change together.
constexpr const char* kSelect =
    "SELECT seq, utc_ticks, time, status, text1, text2, text3, early FROM analytics_outbox"
    " WHERE kind = 'progression' ORDER BY seq LIMIT ?1";
constexpr const char* kDelete = "DELETE FROM analytics_outbox WHERE seq <= ?1";
// The count of dropped events lives beside the outbox, one row.
constexpr const char* kDroppedSchema =
    "CREATE TABLE IF NOT EXISTS analytics_dropped(id INTEGER PRIMARY KEY CHECK (id = 1), count INTEGER NOT NULL)";
// Drops what lies beyond the newest ?1 events and counts it, in one statement each.
constexpr const char* kTrim =
    "DELETE FROM analytics_outbox WHERE seq < (SELECT seq FROM analytics_outbox ORDER BY seq DESC LIMIT 1 OFFSET ?1 - 1)";
// The first drop creates the row and later ones add to it: 1, then another 1, gives a count of 2.
constexpr const char* kCount =
    "INSERT INTO analytics_dropped(id, count) VALUES(1, ?1) ON CONFLICT(id) DO UPDATE SET count = count + excluded.count";

std::string columnText(sqlite3_stmt* s, int i) {
  // The text is fetched before its length, since the fetch may convert the value and so change the
  // byte count.
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return p ? std::string(p, size_t(sqlite3_column_bytes(s, i))) : std::string();
}

// SQLITE_STATIC makes SQLite borrow the bytes, so the text must live until the statement has been
// stepped.
void bindText(sqlite3_stmt* s, int i, std::string_view v) { sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_STATIC); }

// As the store counts it: a full disk shows as SQLITE_FULL, or as an I/O error when a file cannot grow.
bool isShortOfRoom(int rc) {
  rc &= 0xff;
  return rc == SQLITE_FULL || rc == SQLITE_IOERR;
}

}  // namespace

const std::vector<std::string>& enumNames(ProgressionStatus*) {
  // The index is the enum value, and the strings must equal those of progressionStatusName: that
  // function writes the status column, and this list is used to read it back.
  static const std::vector<std::string> names = {"Start", "Complete", "Fail"};
  return names;
}

const char* progressionStatusName(ProgressionStatus s) {
  switch (s) {
    case ProgressionStatus::Start: return "Start";
    case ProgressionStatus::Complete: return "Complete";
    case ProgressionStatus::Fail: return "Fail";
  }
  return "Start";
}

Analytics::Analytics(Engine& engine) : engine_(engine), db_(engine.prefs().connection()), path_(engine.prefs().path()) {
  if (!db_) {
    engine.log().error("analytics: the store is not open; events are not kept");
    return;
  }
  // A read-only profile keeps no event this run; they count as dropped. The store's warning at open names
  // the condition: one line for it, not a second one here.
  readOnly_ = engine.prefs().readOnly();
  if (setUp()) {
    if (!readOnly_) takeIn(engine.prefs().takeCarriedOutbox());
    return;
  }
  int rc = sqlite3_extended_errcode(db_);
  if (!readOnly_ && isShortOfRoom(rc)) {
    // A fresh profile on a full disk: the outbox is made at a later event, once there is room.
    waitsForRoom_ = true;
    lost(0, sqlite3_errmsg(db_));
    return;
  }
  if (!readOnly_)
    engine.log().error(fmt::format("analytics: cannot use the outbox in {}: {}; events are not kept",
                                   engine.prefs().path(), sqlite3_errmsg(db_)));
}

bool Analytics::setUp() {
  auto prep = [&](const char* sql, sqlite3_stmt** out) {
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
  };
  // A read-only profile has no outbox to make; one that is there still reads.
  bool made = readOnly_ || (sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
                            sqlite3_exec(db_, kDroppedSchema, nullptr, nullptr, nullptr) == SQLITE_OK);
  if (made && prep(kSelect, &select_) && prep(kCount, &count_) &&
      (readOnly_ || (prep(kInsert, &insert_) && prep(kDelete, &delete_) && prep(kTrim, &trim_)))) {
    // The store's transactions carry the events: a commit that does not reach the file takes them with it.
    sqlite3_commit_hook(db_, &Analytics::onCommit, this);
    sqlite3_rollback_hook(db_, &Analytics::onRollback, this);
    hooked_ = true;
    return true;
  }
  finalizeAll();
  return false;
}

// The events of a profile moved aside because it could not be written, first in the fresh outbox, and its
// count of dropped ones: all of it or, if the file takes none of it, counted as dropped.
void Analytics::takeIn(PrefStore::CarriedOutbox carried) {
  if (carried.events.empty() && carried.dropped == 0) return;
  const bool inTransaction = !sqlite3_get_autocommit(db_);
  bool ok = sqlite3_exec(db_, "SAVEPOINT carried", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* s = nullptr;
  ok = ok && sqlite3_prepare_v2(db_,
                                "INSERT INTO analytics_outbox(utc_ticks, time, kind, status, text1, text2, text3, early)"
                                " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                                -1, &s, nullptr) == SQLITE_OK;
  for (size_t i = 0; ok && i < carried.events.size(); ++i) {
    const PrefStore::CarriedEvent& e = carried.events[i];
    sqlite3_bind_int64(s, 1, e.utcTicks);
    bindText(s, 2, e.time);
    bindText(s, 3, e.kind);
    bindText(s, 4, e.status);
    bindText(s, 5, e.text1);
    bindText(s, 6, e.text2);
    bindText(s, 7, e.text3);
    sqlite3_bind_int64(s, 8, e.early);
    ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  if (ok && carried.dropped > 0) {
    sqlite3_bind_int64(count_, 1, carried.dropped);
    ok = sqlite3_step(count_) == SQLITE_DONE;
    sqlite3_reset(count_);
  }
  const std::string why = ok ? std::string() : sqlite3_errmsg(db_);
  if (ok) ok = sqlite3_exec(db_, "RELEASE carried", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) {
    sqlite3_exec(db_, "ROLLBACK TO carried", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "RELEASE carried", nullptr, nullptr, nullptr);
    lost(int64_t(carried.events.size()) + carried.dropped, why.empty() ? sqlite3_errmsg(db_) : why.c_str());
  } else if (inTransaction) {
    openEvents_ += int64_t(carried.events.size()) + carried.dropped;  // saved with the store's open transaction
  }
}

void Analytics::finalizeAll() {
  sqlite3_finalize(insert_);
  sqlite3_finalize(select_);
  sqlite3_finalize(delete_);
  sqlite3_finalize(trim_);
  sqlite3_finalize(count_);
  insert_ = select_ = delete_ = trim_ = count_ = nullptr;
}

Analytics::~Analytics() {
  // The store closes with close_v2, so these may be the last users of its connection; the hooks go first,
  // while the statements still keep it.
  if (hooked_) {
    sqlite3_commit_hook(db_, nullptr, nullptr);
    sqlite3_rollback_hook(db_, nullptr, nullptr);
  }
  finalizeAll();
}

int Analytics::onCommit(void* self) {
  auto* a = static_cast<Analytics*>(self);
  a->committing_ += a->openEvents_ + a->openDrops_;
  a->openEvents_ = a->openDrops_ = 0;
  return 0;
}

void Analytics::onRollback(void* self) {
  auto* a = static_cast<Analytics*>(self);
  int64_t gone = a->openEvents_ + a->openDrops_ + a->committing_;
  a->openEvents_ = a->openDrops_ = a->committing_ = 0;
  if (gone > 0) a->lost(gone, "the store could not save its last changes");
}

// One warning when events start to be lost, not one per event; the next kept event ends the condition.
void Analytics::lost(int64_t events, const char* why) {
  unsavedDrops_ += events;
  if (failing_) return;
  failing_ = true;
  engine_.log().warning(fmt::format("analytics: cannot keep events in {} ({}); they count as dropped until there is room",
                                    path_, why));
}

void Analytics::initialize() { initialized_ = true; }

void Analytics::progression(ProgressionStatus status, std::string_view a, std::string_view b, std::string_view c) {
  if (!initialized_ && !earlyWarned_) {
    earlyWarned_ = true;
    engine_.log().warning("analytics: an event was sent before initialise; it is kept and marked early");
  }
  committing_ = 0;  // the last commit attempt is over: had it failed, the rollback hook would have taken these
  const char* name = progressionStatusName(status);
  if (waitsForRoom_ && setUp()) waitsForRoom_ = false;
  if (insert_) {
    LocalClock& clock = engine_.clock();
    Ticks now = clock.nowUtc();
    IsoText time;  // in place: an event in play takes no memory of its own
    clock.isoAt(now, time);
    sqlite3_bind_int64(insert_, 1, now);
    bindText(insert_, 2, time.view());
    bindText(insert_, 3, name);
    bindText(insert_, 4, a);
    bindText(insert_, 5, b);
    bindText(insert_, 6, c);
    sqlite3_bind_int(insert_, 7, initialized_ ? 0 : 1);
    bool inTransaction = !sqlite3_get_autocommit(db_);
    if (sqlite3_step(insert_) != SQLITE_DONE) {
      std::string why = sqlite3_errmsg(db_);
      sqlite3_reset(insert_);
      lost(1, why.c_str());
    } else {
      sqlite3_reset(insert_);
      if (inTransaction) ++openEvents_;
      failing_ = false;
      trim();
    }
  } else if (readOnly_ || waitsForRoom_) {
    unsavedDrops_ += 1;  // warned of when the condition began
  }
  if (engine_.trace().on())
    engine_.trace().emit("analytics", Trace::Fields{{"status", name}, {"texts", Trace::Fields::array({a, b, c})}});
  for (auto& [id, listener] : listeners_) listener(status, a);
}

std::vector<AnalyticsEvent> Analytics::pending(size_t limit) const {
  std::vector<AnalyticsEvent> out;
  if (!select_) return out;
  // The default SIZE_MAX does not fit a signed 64-bit parameter and is capped at INT64_MAX.
  sqlite3_bind_int64(select_, 1, limit > size_t(INT64_MAX) ? INT64_MAX : int64_t(limit));
  int rc;
  while ((rc = sqlite3_step(select_)) == SQLITE_ROW) {
    AnalyticsEvent e;
    e.seq = sqlite3_column_int64(select_, 0);
    e.utc = sqlite3_column_int64(select_, 1);
    e.time = columnText(select_, 2);
    std::string status = columnText(select_, 3);
    const auto& names = enumNames(static_cast<ProgressionStatus*>(nullptr));
    size_t i = 0;
    while (i < names.size() && names[i] != status) ++i;
    // A skipped row stays in the table and has used up one of the `limit` rows, so the result can
    // be shorter.
    if (i == names.size()) {
      engine_.log().warning(fmt::format("analytics: outbox event {} has an unknown status \"{}\"; skipped", e.seq, status));
      continue;
    }
    e.status = ProgressionStatus(i);
    for (int t = 0; t < 3; ++t) e.texts[t] = columnText(select_, 4 + t);
    e.early = sqlite3_column_int(select_, 7) != 0;
    out.push_back(std::move(e));
  }
  // Rows read before an error are still returned.
  if (rc != SQLITE_DONE) engine_.log().error(fmt::format("analytics: cannot read the outbox: {}", sqlite3_errmsg(db_)));
  sqlite3_reset(select_);
  return out;
}

void Analytics::trim() {
  sqlite3_bind_int64(trim_, 1, kOutboxLimit);
  int rc = sqlite3_step(trim_);
  int64_t gone = rc == SQLITE_DONE ? sqlite3_changes(db_) : 0;
  sqlite3_reset(trim_);
  // Drops counted in memory while the disk was full join the count with the first event kept after.
  int64_t count = gone + unsavedDrops_;
  if (count == 0) return;
  bool inTransaction = !sqlite3_get_autocommit(db_);
  sqlite3_bind_int64(count_, 1, count);
  bool saved = sqlite3_step(count_) == SQLITE_DONE;
  sqlite3_reset(count_);
  if (!saved) return;  // the trimmed events are then still there; the unsaved drops wait for the next event
  if (inTransaction) openDrops_ += unsavedDrops_;
  unsavedDrops_ = 0;
}

int64_t Analytics::dropped() const {
  int64_t n = unsavedDrops_;  // the saved count, read below, holds the open transaction's
  if (!db_ || !select_) return n;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT count FROM analytics_dropped WHERE id = 1", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    n += sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return n;
}

void Analytics::acknowledge(int64_t upToSeq) {
  if (!delete_) return;
  // Rows removed here are not added to the dropped count; only trim does that.
  sqlite3_bind_int64(delete_, 1, upToSeq);
  if (sqlite3_step(delete_) != SQLITE_DONE)
    engine_.log().error(fmt::format("analytics: cannot clear the outbox: {}", sqlite3_errmsg(db_)));
  sqlite3_reset(delete_);
}

}  // namespace eng
