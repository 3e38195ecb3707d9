// The shop panel: two upgrades (power, offline reward) bought with gems, each level raising its price.
// Upgrades the player cannot afford are tinted and disabled; nothing re-enables them while the shop lives.
#pragma once
#include <cstdint>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {
class RichText;
class UiImage;
}  // namespace eng

class ShopMenu : public eng::Component {
 public:
  eng::Ref<eng::RichText> txtPowerPrice;
  eng::Ref<eng::RichText> txtPowerNmber;
  eng::Ref<eng::RichText> txtOfflinePrice;
  eng::Ref<eng::RichText> txtOfflineNumber;
  eng::Ref<eng::RichText> txtGems;
  eng::Ref<eng::UiImage> imgPower;
  eng::Ref<eng::UiImage> imgOffline;
  eng::Color disableColor{0.5f, 0.5f, 0.5f, 1.f};
  // Shown on a purchase and hidden by the delayed "powereffectOff" / "healtheffectOff" (optional).
  eng::Ref<eng::SceneObject> powerEffect;
  eng::Ref<eng::SceneObject> offlineEffect;

  static void describe(eng::TypeBuilder<ShopMenu>& t);
  void onStart() override { Initilize(); }

  void Initilize();
  void UpgradePower();
  void UpgradeOfflineReward();
  void powereffectOff();
  void healtheffectOff();

  // n x 25 + 100 gems for an upgrade at level n, saturated to the 32-bit range.
  static int32_t price(int32_t level);

 private:
  void affordability();
  // True when bought: takes the gems, writes txtGems and returns the new level through `level`.
  bool buy(int32_t& level, const char* effectOff, eng::SceneObject* effect);
};

// The shop's balance: the stored gem total (whole gems) in the label on its object, read when the shop
// opens and kept up while it is open.
class GemBalance : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<GemBalance>&) {}
  void onActivate() override { refresh(); }
  void onFrame(float) override { refresh(); }

 private:
  void refresh();
  float shown_ = -1.f;
};
