/*
 * Sells two upgrades for gems and keeps labels and buttons in step with GameManager, which holds
 * the gem total and both levels. An upgrade method reads its level into a local, buy takes the
 * gems and raises that local, and the method then stores it and rewrites its labels. affordability
 * runs last, because both upgrades draw on one balance and buying either can put the other out of
 * reach. GemBalance shows the same total by polling it.
 */
#include "ui/ShopMenu.h"

#include <string>

#include "core/GameManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "ui/UiManager.h"

using namespace eng;

void ShopMenu::describe(TypeBuilder<ShopMenu>& t) {
  t.setting("txtPowerPrice", &ShopMenu::txtPowerPrice)
      .setting("txtPowerNmber", &ShopMenu::txtPowerNmber)
      .setting("txtOfflinePrice", &ShopMenu::txtOfflinePrice)
      .setting("txtOfflineNumber", &ShopMenu::txtOfflineNumber)
      .setting("txtGems", &ShopMenu::txtGems)
      .setting("imgPower", &ShopMenu::imgPower)
      .setting("imgOffline", &ShopMenu::imgOffline)
      .setting("disableColor", &ShopMenu::disableColor)
      .setting("powerEffect", &ShopMenu::powerEffect)
      .setting("offlineEffect", &ShopMenu::offlineEffect);
  t.op("Initilize", &ShopMenu::Initilize)
      .op("UpgradePower", &ShopMenu::UpgradePower)
      .op("UpgradeOfflineReward", &ShopMenu::UpgradeOfflineReward)
      .op("powereffectOff", &ShopMenu::powereffectOff)
      .op("healtheffectOff", &ShopMenu::healtheffectOff);
}

// Level 0 costs 100 and level 3 costs 3 x 25 + 100 = 175.
int32_t ShopMenu::price(int32_t level) { return mulAddSat(level, 25, 100); }

namespace {
std::string levelText(int32_t level) { return "LVL: " + std::to_string(level); }

// The float total against a whole price, compared without rounding the price to a float.
bool affords(float gems, int32_t price) { return double(gems) >= double(price); }

// The tint applies even when the object has no Button; only the blocking of clicks depends on one.
void disable(UiImage& image, Color tint) {
  image.color = tint;
  if (Button* b = image.object().get<Button>()) b->setInteractable(false);
}
}  // namespace

void ShopMenu::Initilize() {
  GameManager& gm = GameManager::Instance.req("GameManager");
  int32_t power = gm.PowerPlayer();
  int32_t offline = gm.offlineReward();
  txtPowerNmber->setText(levelText(power));
  txtPowerPrice->setText(std::to_string(price(power)));
  txtOfflineNumber->setText(levelText(offline));
  txtOfflinePrice->setText(std::to_string(price(offline)));
  affordability();
}

void ShopMenu::affordability() {
  GameManager& gm = GameManager::Instance.req("GameManager");
  float gems = gm.totalGems();
  if (!affords(gems, price(gm.PowerPlayer()))) disable(imgPower.req("imgPower"), disableColor);
  if (!affords(gems, price(gm.offlineReward()))) disable(imgOffline.req("imgOffline"), disableColor);
}

// Raises only the caller's copy of level, so the caller must store it after a true return. The
// cost comes from the level before the raise: 180 gems at level 3 pay 175 and leave 5. A false
// return has changed nothing.
bool ShopMenu::buy(int32_t& level, const char* effectOff, SceneObject* effect) {
  GameManager& gm = GameManager::Instance.req("GameManager");
  float gems = gm.totalGems();
  int32_t cost = price(level);
  if (!affords(gems, cost)) return false;
  invoke(effectOff, 1.5f);
  if (effect) effect->setActive(true);
  float left = gems - static_cast<float>(cost);
  if (left < 0.f) left = 0.f;
  gm.set_totalGems(left);
  txtGems->setText(floatText(left));
  level = addSat(level, 1);
  return true;
}

void ShopMenu::UpgradePower() {
  GameManager& gm = GameManager::Instance.req("GameManager");
  int32_t level = gm.PowerPlayer();
  if (buy(level, "powereffectOff", powerEffect.get())) {
    gm.set_PowerPlayer(level);
    txtPowerNmber->setText(levelText(level));
    txtPowerPrice->setText(std::to_string(price(level)));
  }
  // Runs after a refused purchase too. With 190 gems and both levels at 0, buying power leaves 90,
  // below the new 125 and the other 100, so both get disabled.
  affordability();
}

void ShopMenu::UpgradeOfflineReward() {
  GameManager& gm = GameManager::Instance.req("GameManager");
  int32_t level = gm.offlineReward();
  if (buy(level, "healtheffectOff", offlineEffect.get())) {
    gm.set_offlineReward(level);
    txtOfflineNumber->setText(levelText(level));
    txtOfflinePrice->setText(std::to_string(price(level)));
  }
  affordability();
}

void ShopMenu::powereffectOff() {
  if (SceneObject* e = powerEffect.get()) e->setActive(false);
}

void ShopMenu::healtheffectOff() {
  if (SceneObject* e = offlineEffect.get()) e->setActive(false);
}

void GemBalance::refresh() {
  GameManager* gm = GameManager::Instance.get();
  UiText* label = object().get<UiText>();
  if (!gm || !label) return;
  const float total = gm->totalGems();
  // Called every frame, so an unchanged total leaves the label alone. shown_ starts at -1, which a
  // total of 0 does not match, so the first call writes.
  if (total == shown_ && label->hasText()) return;
  shown_ = total;
  label->setText(gemsText(total));
}
