/*
 * Tells the time as UTC ticks from one of three sources: the system clock, a fixed moment, or a
 * base moment advanced by the engine's real time. The constructor takes a configured ISO text as
 * the base, or logs why it cannot and stays on the system clock. Local texts come from shifting
 * those ticks by the zone's offset.
 */
#include "platform/services/LocalClock.h"

#include <chrono>
#include <cmath>

#include <fmt/format.h>

namespace eng {

LocalClock& Engine::clock() { return module<LocalClock>(); }

LocalClock::LocalClock(Engine& engine) : engine_(engine), zone_(makeSystemZone()) {
  const auto& text = engine.config().clock;
  if (!text) return;
  std::string why;
  auto iso = parseIsoTime(*text, &why);
  // Set ahead of the outcome, so an early return leaves the stage that failed; only full success
  // resets it to None.
  refusal_ = Refusal::Time;
  std::unique_ptr<TimeZone> zone;
  if (iso && !iso->zoneRule.empty()) {
    refusal_ = Refusal::Zone;
    std::string ruleWhy;
    zone = makeRuleZone(iso->zoneRule, &ruleWhy);
    // Else a zone of the system's database, as in "2026-10-25T01:30:00+02:00[Europe/Paris]" ("!" marks it
    // critical). The reason given is the one for what the text looks like: a name's, or a rule's.
    std::string name = iso->zoneRule[0] == '!' ? iso->zoneRule.substr(1) : iso->zoneRule;
    if (!zone && isZoneName(name)) zone = makeNamedZone(name, &why);
    else if (!zone) why = "[" + iso->zoneRule + "] is not a zone name or a POSIX zone rule (" + ruleWhy + ")";
    // For Europe/Paris, 2026-10-25T01:30:00+01:00 is 00:30 UTC, before the change back, so the
    // zone gives 7200 against 3600 and the text is refused.
    if (zone && zone->utcOffsetAt(iso->utc()) != iso->offsetSeconds) {
      why = fmt::format("the offset disagrees with the zone, which gives {} s there", zone->utcOffsetAt(iso->utc()));
      zone.reset();
    }
    // Sends a zone failure down the same path as an unreadable time.
    if (!zone) iso.reset();
  }
  if (!iso) {
    refusalWhy_ = why;
    engine.log().error(fmt::format("clock: cannot use the injected time \"{}\": {}; using the system clock", *text, why));
    return;
  }
  refusal_ = Refusal::None;
  // With no zone named, the text's offset holds all year, without daylight saving changes.
  zone_ = zone ? std::move(zone) : makeFixedZone(iso->offsetSeconds);
  source_ = Source::GameTime;
  base_ = iso->utc();
  realTimeBase_ = 0.0;  // the injected moment is the start of the run
}

LocalClock::~LocalClock() = default;

Ticks LocalClock::nowUtc() const {
  switch (source_) {
    case Source::Fixed: return base_;
    case Source::GameTime:
      // 2.5 s of real time past the base adds 25,000,000 ticks.
      return base_ + std::llround((engine_.time().realTime - realTimeBase_) * double(kTicksPerSecond));
    case Source::System: break;
  }
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return kUnixEpochTicks + std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, kTicksPerSecond>>>(since).count();
}

std::string LocalClock::isoAt(Ticks utc) const {
  int32_t offset = utcOffsetAt(utc);
  return formatIsoTime(fromTicks(utc + offset * kTicksPerSecond), offset);
}

void LocalClock::isoAt(Ticks utc, IsoText& out) const {
  int32_t offset = utcOffsetAt(utc);
  formatIsoTime(fromTicks(utc + offset * kTicksPerSecond), offset, false, out);
}

void LocalClock::setZone(std::unique_ptr<TimeZone> zone) { zone_ = zone ? std::move(zone) : makeSystemZone(); }

void LocalClock::freezeAt(Ticks utc) {
  source_ = Source::Fixed;
  base_ = utc;
}

void LocalClock::startAt(Ticks utc) {
  source_ = Source::GameTime;
  base_ = utc;
  // Time already run is subtracted, so the clock reads `utc` now and advances from there.
  realTimeBase_ = engine_.time().realTime;
}

void LocalClock::useSystemTime() { source_ = Source::System; }

}  // namespace eng
