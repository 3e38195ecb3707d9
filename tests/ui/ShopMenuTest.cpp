// The shop: prices by level, the affordability pass that only disables, purchases and their texts.
#include <limits>
#include <string>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "ui/ShopMenu.h"

using namespace eng;

// Plays the shop the way a player would: gems and upgrade levels are put into the game manager,
// the shop is opened by a click in the menu, and the cards are then pressed by scene path. Results
// are read back from both ends, the manager's totals and levels on one side and the texts, button
// flags and tints on the other. Tests that need the scene go through open() first, since the
// shop's start-up reads the values set there.
struct ShopMenuTest : GameFixture {
  GameManager& gm() { return comp<GameManager>("GameManager"); }
  ShopMenu& shop() { return comp<ShopMenu>("Canvas/Shop"); }
  std::string text(const std::string& path) { return comp<UiText>(path).text(); }
  bool enabled(const std::string& card) { return comp<Button>("Canvas/Shop/" + card).interactable; }
  Color tint(const std::string& card) { return comp<UiImage>("Canvas/Shop/" + card).color; }
  bool click(const std::string& path) { return engine->ui().click(at(path)); }
  // Opens the shop from the menu as a player does; its start-up runs on the first frame it is shown.
  void open(float gems, int power = 0, int offline = 0) {
    // Set before the click, because start-up takes its levels and affordability from these values.
    // A failed ASSERT in here only leaves open(); the calling test still runs on.
    gm().set_totalGems(gems);
    gm().set_PowerPlayer(power);
    gm().set_offlineReward(offline);
    ASSERT_TRUE(click("Canvas/Menu/ShopButton"));
    frames(1);
    ASSERT_TRUE(at("Canvas/Shop").activeInScene());
  }
};

TEST(ShopPrice, GrowsByTwentyFivePerLevelAndSaturates) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // The price is 100 + 25 * level. Level 85899342 is the first to pass the int32 limit: 25 *
  // 85899342 + 100 = 2147483650, three above the maximum, so it must clamp instead of wrapping
  // negative.
  struct Row {
    int32_t level, price;
  } rows[] = {{0, 100}, {1, 125}, {2, 150}, {10, 350}, {85899342, kMax}, {kMax, kMax}};
  for (auto& r : rows) EXPECT_EQ(ShopMenu::price(r.level), r.price) << r.level;
}

TEST_F(ShopMenuTest, StartUpShowsLevelsAndPricesAndLeavesTheGemTextAlone) {
  open(500.f, 2, 10);
  EXPECT_EQ(text("Canvas/Shop/Power/Level"), "LVL: 2");
  EXPECT_EQ(text("Canvas/Shop/Power/Price"), "150");
  EXPECT_EQ(text("Canvas/Shop/Offline/Level"), "LVL: 10");
  EXPECT_EQ(text("Canvas/Shop/Offline/Price"), "350");
  EXPECT_EQ(text("Canvas/Shop/Gems"), "");  // the scene's text until a purchase
  EXPECT_TRUE(enabled("Power"));
  EXPECT_TRUE(enabled("Offline"));
}

TEST_F(ShopMenuTest, ExactlyEnoughBuysOneLevelAndThenBothAreDisabledAndTinted) {
  open(100.f);
  ASSERT_TRUE(click("Canvas/Shop/Power"));
  EXPECT_FLOAT_EQ(gm().totalGems(), 0.f);
  EXPECT_EQ(gm().PowerPlayer(), 1);
  EXPECT_EQ(text("Canvas/Shop/Power/Level"), "LVL: 1");
  EXPECT_EQ(text("Canvas/Shop/Power/Price"), "125");
  EXPECT_EQ(text("Canvas/Shop/Gems"), "0");
  // With 0 gems left, Power at its new price of 125 and Offline still at 100 are both out of
  // reach.
  for (const char* card : {"Power", "Offline"}) {
    EXPECT_FALSE(enabled(card)) << card;
    EXPECT_EQ(tint(card), shop().disableColor) << card;
  }
  EXPECT_FALSE(click("Canvas/Shop/Power"));  // a disabled button ignores the tap
  EXPECT_EQ(gm().PowerPlayer(), 1);
}

TEST_F(ShopMenuTest, HalfAGemShortIsDisabledAtStart) {
  open(99.5f);
  EXPECT_FALSE(enabled("Power"));
  EXPECT_FALSE(enabled("Offline"));
  // Calls the handler directly, past the disabled button, so the purchase must check the price
  // itself. Rounding 99.5 up to 100 would wrongly let it through.
  shop().UpgradePower();  // a press that gets through anyway changes nothing
  EXPECT_FLOAT_EQ(gm().totalGems(), 99.5f);
  EXPECT_EQ(gm().PowerPlayer(), 0);
}

TEST_F(ShopMenuTest, OnePurchaseDisablesTheOtherUpgradeInTheSamePress) {
  open(150.f, 0, 0);
  ASSERT_TRUE(click("Canvas/Shop/Offline"));
  EXPECT_EQ(gm().offlineReward(), 1);
  // 150 - 100 leaves 50, below both Offline's new 125 and Power's unchanged 100.
  EXPECT_FLOAT_EQ(gm().totalGems(), 50.f);
  EXPECT_EQ(text("Canvas/Shop/Offline/Level"), "LVL: 1");
  EXPECT_FALSE(enabled("Power"));
  EXPECT_FALSE(enabled("Offline"));
}

TEST_F(ShopMenuTest, GemsEarnedLaterDoNotReEnableAButton) {
  open(50.f);
  ASSERT_FALSE(enabled("Power"));
  gm().set_totalGems(1000.f);
  // Gives any per-frame refresh ample chance to run; the button must still be off after it.
  frames(30);
  EXPECT_FALSE(enabled("Power"));
  EXPECT_EQ(tint("Power"), shop().disableColor);
  EXPECT_FALSE(click("Canvas/Shop/Power"));
  EXPECT_EQ(gm().PowerPlayer(), 0);
}

TEST_F(ShopMenuTest, AFractionalTotalIsShownInFullAfterAPurchase) {
  open(112.5f);
  ASSERT_TRUE(click("Canvas/Shop/Power"));
  EXPECT_EQ(text("Canvas/Shop/Gems"), "12.5");
  EXPECT_FLOAT_EQ(gm().totalGems(), 12.5f);
}

TEST_F(ShopMenuTest, APurchaseEffectEndsWithItsDelayedCall) {
  open(1000.f);
  ASSERT_TRUE(click("Canvas/Shop/Power"));
  ASSERT_TRUE(click("Canvas/Shop/Offline"));
  EXPECT_TRUE(at("Canvas/Shop/Power/Bought").activeSelf());
  EXPECT_TRUE(at("Canvas/Shop/Offline/Bought").activeSelf());
  // The two checks bracket the delay: the effect is still on after 1.4 s and gone by 1.6 s.
  seconds(1.4);
  EXPECT_TRUE(at("Canvas/Shop/Power/Bought").activeSelf());
  seconds(0.2);
  EXPECT_FALSE(at("Canvas/Shop/Power/Bought").activeSelf());
  EXPECT_FALSE(at("Canvas/Shop/Offline/Bought").activeSelf());
  // Each card was bought at level 0, so 1000 - 100 - 100; one purchase does not raise the other's
  // price.
  EXPECT_FLOAT_EQ(gm().totalGems(), 800.f);
}

TEST_F(ShopMenuTest, TheShopClosesBackToTheMenu) {
  open(0.f);
  ASSERT_TRUE(click("Canvas/Shop/Close"));
  EXPECT_FALSE(at("Canvas/Shop").activeSelf());
  EXPECT_TRUE(at("Canvas/Menu").activeSelf());
}

TEST_F(ShopMenuTest, TheBalanceIsReadAsTheShopOpensAndFollowsAPurchase) {
  open(340.7f);
  EXPECT_EQ(text("Canvas/Shop/Balance"), "340");  // whole gems, as every screen shows them
  EXPECT_EQ(text("Canvas/Shop/Gems"), "");        // the purchase's own text is still the scene's
  ASSERT_TRUE(click("Canvas/Shop/Power"));
  // The balance is only expected to follow after a frame: 340.7 - 100 = 240.7, cut to 240 and not
  // rounded up.
  frames(1);
  EXPECT_EQ(text("Canvas/Shop/Balance"), "240");
  // Gems earned while the shop is closed show the next time it opens.
  ASSERT_TRUE(click("Canvas/Shop/Close"));
  gm().set_totalGems(500.f);
  ASSERT_TRUE(click("Canvas/Menu/ShopButton"));
  // No frame runs after the click, so reopening itself must refresh the balance.
  EXPECT_EQ(text("Canvas/Shop/Balance"), "500");
}
