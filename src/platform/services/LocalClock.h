// The device's clock: now as a UTC moment and as local date and time, with the zone's offset for any
// moment. Tests and headless runs inject both the moment and the zone.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/services/CivilTime.h"
#include "platform/services/TimeZone.h"

namespace eng {

class LocalClock : public EngineModule {
 public:
  enum class Source { System, Fixed, GameTime };

  // With EngineConfig::clock set ("2026-12-23T10:00:00+01:00", optionally "[POSIX rule]" or a zone name
  // "[Europe/Paris]"), the run starts at that moment and the clock advances with the run's unscaled time; the
  // zone is the bracketed one, else the text's fixed offset, so a run does not depend on the machine's zone.
  // Otherwise: the system clock and zone.
  explicit LocalClock(Engine& engine);
  ~LocalClock() override;

  Ticks nowUtc() const;  // 100-ns ticks since 0001-01-01T00:00:00Z
  DateTime nowLocal() const { return toLocal(nowUtc()); }
  int32_t utcOffsetAt(Ticks utc) const { return zone_->utcOffsetAt(utc); }  // seconds east of UTC
  DateTime toLocal(Ticks utc) const { return fromTicks(zone_->toLocal(utc)); }
  Ticks toUtc(const DateTime& local) const { return zone_->toUtc(toTicks(local)); }
  std::string isoAt(Ticks utc) const;  // local time with its offset
  void isoAt(Ticks utc, IsoText& out) const;
  std::string nowIso() const { return isoAt(nowUtc()); }

  // Injection. A null zone means the system zone.
  void setZone(std::unique_ptr<TimeZone> zone);
  const TimeZone& zone() const { return *zone_; }
  void freezeAt(Ticks utc);  // now stays there until changed
  void startAt(Ticks utc);   // now is there, then advances with the run's unscaled time
  void useSystemTime();
  Source source() const { return source_; }
  // Why an injected clock was not used (then the system's runs): its time, or its zone (unknown, a folder,
  // outside the zone folder, an offset the zone does not give there).
  enum class Refusal { None, Time, Zone };
  Refusal refusal() const { return refusal_; }
  const std::string& refusalReason() const { return refusalWhy_; }

 private:
  Engine& engine_;
  std::unique_ptr<TimeZone> zone_;
  Source source_ = Source::System;
  Ticks base_ = 0;
  double realTimeBase_ = 0.0;  // unscaled: a paused game (time scale 0) still sees the clock move
  Refusal refusal_ = Refusal::None;
  std::string refusalWhy_;
};

}  // namespace eng
