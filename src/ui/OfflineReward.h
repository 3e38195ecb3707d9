// The welcome-back reward: at start, whole minutes since the last stamp (an hour or more) turn into gems,
// shown on the welcome-back panel and paid by its reward flight; then the menu. Stamps the local time at
// start and at quit.
#pragma once
#include <cstdint>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/services/CivilTime.h"

namespace eng {
class RichText;
}
class GemsCollectionControll;

class OfflineReward : public eng::Component {
 public:
  eng::Ref<eng::SceneObject> panel;
  eng::Ref<eng::SceneObject> panelMenu;
  eng::Ref<eng::RichText> textGems;
  eng::Ref<GemsCollectionControll> gemsCollectionControll;
  float delay = 0.5f;
  eng::DateTime currentDate;

  static void describe(eng::TypeBuilder<OfflineReward>& t);
  void onStart() override;
  void onQuit() override { set_OfflineTimer(nowStamp()); }

  // The stored stamp, or the encoding of now when none is stored.
  std::string OfflineTimer() const;
  void set_OfflineTimer(const std::string& text);

  void welcomeBackReward();
  void CollectOfflineReward();
  void openMenuPanel();

  // Gems for whole minutes away: none below an hour (or for a clock set back), else minutes x 1000 / 3600,
  // with the minutes capped at kMaxMinutesAway (596,523 gems at most).
  static constexpr int64_t kMaxMinutesAway = 2'147'483;
  static int32_t rewardFor(int64_t minutes);

 private:
  std::string nowStamp() const;
};
