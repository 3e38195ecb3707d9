// The welcome-back reward: minutes away from the stored stamp, the panel or the menu, the flight that pays
// it, and the stamps written at start and at quit.
#include <limits>
#include <string>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "core/Profile.h"
#include "platform/services/LocalClock.h"
#include "platform/services/PrefStore.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "ui/GemsCollectionControll.h"
#include "ui/OfflineReward.h"

using namespace eng;

namespace {
Ticks utcOf(const char* iso) { return parseIsoTime(iso).value().utc(); }
}  // namespace

struct OfflineRewardTest : GameFixture {
  GameManager& gm() { return comp<GameManager>("GameManager"); }
  LocalClock& clock() { return engine->clock(); }
  std::string stampAt(Ticks utc) {
    Ticks offset = Ticks(clock().utcOffsetAt(utc)) * kTicksPerSecond;
    return profile::encodeLocalTimeText(utc + offset, offset);
  }
  std::string stored() { return engine->prefs().getText("OfflineTimer", "(none)"); }
  int warnings() {
    int n = 0;
    for (auto& l : engine->log().lines()) n += l.level == LogLevel::Warning && l.text.find("OfflineReward") != std::string::npos;
    return n;
  }
  // A new start of the game with this stamp stored.
  void startWith(const std::string& stamp) {
    engine->prefs().setText("OfflineTimer", stamp);
    ASSERT_TRUE(engine->loadScene()) << firstError();
  }
  bool welcomeShown() { return at("Canvas/WelcomeBack").activeSelf(); }
  bool menuShown() { return at("Canvas/Menu").activeSelf(); }
  std::string amount() { return comp<UiText>("Canvas/WelcomeBack/Amount").text(); }
};

TEST(OfflineRewardRule, NoneBelowAnHourThenAThousandGemsAnHourCappedAtAboutFourYears) {
  struct Row {
    int64_t minutes;
    int32_t reward;
  } rows[] = {{-600, 0}, {0, 0}, {59, 0}, {60, 16}, {120, 33}, {480, 133}, {1440, 400}, {10080, 2800},
              {2147483, 596523}, {2147484, 596523},  // past the minutes at which a 32-bit product would wrap
              {7730941133, 596523}, {std::numeric_limits<int64_t>::max(), 596523}};
  for (auto& r : rows) EXPECT_EQ(OfflineReward::rewardFor(r.minutes), r.reward) << r.minutes;
}

TEST_F(OfflineRewardTest, FirstStartShowsTheMenuAndStampsTheInjectedMoment) {
  EXPECT_FALSE(welcomeShown());
  EXPECT_TRUE(menuShown());
  // Exactly the --clock moment: the start ran at the load, before any time passed.
  EXPECT_EQ(stored(), stampAt(utcOf("2026-12-23T09:00:00Z")));
  EXPECT_EQ(warnings(), 0);
  seconds(90);
  engine->quit();
  // Frame times are floats: ninety seconds of them are within a millisecond.
  EXPECT_NEAR(double(*profile::decodeUtcTicks(stored())), double(utcOf("2026-12-23T09:01:30Z")), double(kTicksPerSecond / 1000));
}

TEST_F(OfflineRewardTest, TimeAwayDecidesBetweenThePanelAndTheMenu) {
  gm().set_offlineReward(7);  // the upgrade level plays no part
  struct Row {
    Ticks away;
    const char* shows;  // nullptr: the menu at once
  } rows[] = {
      {59 * kTicksPerMinute + 59 * kTicksPerSecond, nullptr},
      {kTicksPerHour, "16"},
      {2 * kTicksPerHour, "33"},
      {8 * kTicksPerHour, "133"},
      {24 * kTicksPerHour, "400"},
      {7 * kTicksPerDay, "2800"},
      {5 * 365 * kTicksPerDay, "596523"},  // longer than 2,147,483 minutes counts as that long
      {-3 * kTicksPerHour, nullptr},  // the clock was set back
  };
  for (auto& r : rows) {
    Ticks now = clock().nowUtc();
    startWith(stampAt(now - r.away));
    EXPECT_EQ(welcomeShown(), r.shows != nullptr) << r.away;
    EXPECT_EQ(menuShown(), r.shows == nullptr) << r.away;
    EXPECT_EQ(amount(), r.shows ? r.shows : "0") << r.away;
    EXPECT_FLOAT_EQ(comp<GemsCollectionControll>("Canvas/WelcomeBack/RewardFlight").totalCash, r.shows ? std::stof(r.shows) : 0.f);
    EXPECT_EQ(stored(), stampAt(now)) << "the start stamps now";
  }
  EXPECT_EQ(warnings(), 0);
}

TEST_F(OfflineRewardTest, ADaylightSavingChangeWhileAwayCountsInLocalTime) {
  clock().setZone(makeRuleZone("CET-1CEST,M3.5.0,M10.5.0/3"));
  struct Row {
    const char* then;
    const char* now;
    const char* shows;
  } rows[] = {
      {"2026-10-24T23:30:00Z", "2026-10-25T02:30:00Z", "33"},  // 01:30 CEST to 03:30 CET: three hours, two on the wall
      {"2026-03-29T00:30:00Z", "2026-03-29T01:30:00Z", "33"},  // 01:30 CET to 03:30 CEST: one hour, two on the wall
      {"2026-10-25T00:10:00Z", "2026-10-25T01:05:00Z", nullptr},  // 02:10 CEST to 02:05 CET: the wall went back
  };
  for (auto& r : rows) {
    clock().startAt(utcOf(r.now));
    startWith(stampAt(utcOf(r.then)));
    EXPECT_EQ(welcomeShown(), r.shows != nullptr) << r.then;
    EXPECT_EQ(amount(), r.shows ? r.shows : "0") << r.then;
  }
}

TEST_F(OfflineRewardTest, AStampThatIsNoTimeCountsAsNowWithOneWarningAndIsReplaced) {
  // Texts that parse but that the game never writes are damaged too: a bare "0" (it read as year 1 and paid
  // 295,907,000 gems), a moment without the local-time mark, a marked moment before 2000.
  const std::string unmarked = std::to_string(utcOf("2026-12-23T07:00:00Z"));
  const std::string before2000 = stampAt(utcOf("1999-12-31T23:00:00Z"));
  const char* bad[] = {"garbage", "", "12abc", "99999999999999999999", "3200000000000000000", "0", "-1",
                       unmarked.c_str(), before2000.c_str()};
  int before = warnings();
  for (const char* text : bad) {
    startWith(text);
    EXPECT_TRUE(menuShown()) << text;
    EXPECT_FALSE(welcomeShown()) << text;
    EXPECT_EQ(warnings(), ++before) << text;
    EXPECT_EQ(stored(), stampAt(clock().nowUtc())) << text;
  }
}

TEST_F(OfflineRewardTest, CollectingPaysThroughTheFlightAndThenOpensTheMenu) {
  startWith(stampAt(clock().nowUtc() - kTicksPerHour));
  ASSERT_TRUE(welcomeShown());
  GemsCollectionControll& flight = comp<GemsCollectionControll>("Canvas/WelcomeBack/RewardFlight");
  ASSERT_TRUE(engine->ui().click(at("Canvas/WelcomeBack/Collect")));
  EXPECT_TRUE(flight.object().activeSelf());
  EXPECT_FALSE(at("Canvas/WelcomeBack/Collect").activeSelf());  // the control is inert after its press
  seconds(0.5);
  // A second collect does not restart the flight; it only schedules the menu again.
  comp<OfflineReward>("Canvas/WelcomeBack").CollectOfflineReward();
  EXPECT_EQ(flight.index, 10);
  seconds(1.4);
  EXPECT_FLOAT_EQ(gm().totalGems(), 16.f);
  EXPECT_TRUE(flight.paid());
  EXPECT_TRUE(welcomeShown());
  seconds(0.2);  // 2 s after the press
  EXPECT_FALSE(welcomeShown());
  EXPECT_TRUE(menuShown());
  seconds(0.5);  // the second call lands: the menu stays
  EXPECT_TRUE(menuShown());
  EXPECT_FLOAT_EQ(gm().totalGems(), 16.f);
}
