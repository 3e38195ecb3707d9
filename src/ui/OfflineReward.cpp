/*
 * Turns the time since the last stored stamp into a gem reward and steers the welcome-back panel.
 * On start it reads the old stamp, works out the reward, fills in the panel and the reward flight,
 * and then stores a new stamp. Collecting activates the flight, which does the paying, and swaps
 * the panel for the menu after a delay.
 */
#include "ui/OfflineReward.h"

#include <algorithm>
#include <optional>

#include "core/GameManager.h"
#include "core/Profile.h"
#include "platform/engine/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/services/LocalClock.h"
#include "platform/services/PrefStore.h"
#include "platform/ui/UiText.h"
#include "ui/GemsCollectionControll.h"

using namespace eng;

void OfflineReward::describe(TypeBuilder<OfflineReward>& t) {
  t.setting("panel", &OfflineReward::panel)
      .setting("panelMenu", &OfflineReward::panelMenu)
      .setting("textGems", &OfflineReward::textGems)
      .setting("gemsCollectionControll", &OfflineReward::gemsCollectionControll)
      .setting("delay", &OfflineReward::delay);
  t.op("welcomeBackReward", &OfflineReward::welcomeBackReward)
      .op("CollectOfflineReward", &OfflineReward::CollectOfflineReward)
      .op("openMenuPanel", &OfflineReward::openMenuPanel);
}

int32_t OfflineReward::rewardFor(int64_t minutes) {
  if (minutes < 60) return 0;
  // Longer absences (about four years) count as this long: the most a 32-bit minutes x 1000 holds.
  minutes = std::min(minutes, kMaxMinutesAway);
  // Whole-number division drops the fraction: 60 minutes give 16 gems, 90 give 25.
  return static_cast<int32_t>(minutes * 1000 / 3600);
}

std::string OfflineReward::nowStamp() const {
  LocalClock& clock = engine().clock();
  Ticks utc = clock.nowUtc();
  // The offset is looked up for this very instant, and the stamp is encoded from the local time
  // together with that offset.
  Ticks offset = Ticks(clock.utcOffsetAt(utc)) * kTicksPerSecond;
  return profile::encodeLocalTimeText(utc + offset, offset);
}

std::string OfflineReward::OfflineTimer() const { return engine().prefs().getText(profile::kOfflineTimer, nowStamp()); }

void OfflineReward::set_OfflineTimer(const std::string& text) { engine().prefs().setText(profile::kOfflineTimer, text); }

void OfflineReward::onStart() {
  // Must run before the new stamp is stored; the other way round the time away would come out as
  // zero and no reward would be paid.
  welcomeBackReward();
  set_OfflineTimer(nowStamp());
}

void OfflineReward::welcomeBackReward() {
  LocalClock& clock = engine().clock();
  Ticks now = toTicks(clock.nowLocal());
  currentDate = fromTicks(now);
  std::string stored = OfflineTimer();
  std::optional<int64_t> then;
  // Only a stamp the game could have written counts: a damaged "0" once read as year 1 and paid millions.
  if (profile::isWrittenStamp(stored))
    then = profile::decodeLocalTime(stored, [&clock](int64_t utc) { return int64_t(clock.utcOffsetAt(utc)) * kTicksPerSecond; });
  if (!then) {
    // A stamp we cannot read counts as now: no reward, and the start stores a good one.
    log().warning("OfflineReward: the stored time \"" + stored + "\" is not a time stamp; no welcome-back reward");
    then = now;
  }
  // Both times are local ticks, and part minutes are dropped: 59 minutes 59 seconds count as 59
  // and earn nothing.
  int64_t minutes = (now - *then) / kTicksPerMinute;
  int32_t R = rewardFor(minutes);
  // The same limit as in rewardFor(), so the panel opens only with a reward to show, 16 gems at
  // the least.
  if (minutes < 60) {
    panel->setActive(false);
    panelMenu->setActive(true);
  } else {
    panel->setActive(true);
  }
  // The flight copies totalCash when it is activated, so the amount has to be in place before
  // CollectOfflineReward().
  gemsCollectionControll->totalCash = static_cast<float>(R);
  textGems->setText(std::to_string(R));
}

void OfflineReward::CollectOfflineReward() {
  gemsCollectionControll->object().setActive(true);
  // The method is named by text here, so this must stay spelled like its entry in describe().
  invoke("openMenuPanel", delay);
}

void OfflineReward::openMenuPanel() {
  panel->setActive(false);
  panelMenu->setActive(true);
}
