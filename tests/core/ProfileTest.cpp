/*
 * Checks the text forms of stored switches, times and scores, then the GameManager properties kept
 * in the preference store. The codec tests call the profile functions without an engine, while the
 * property tests compare the getters with the raw keys. A time text that cannot be read gives no
 * value, whereas an unknown switch text simply reads as off.
 */
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "core/Profile.h"
#include "platform/services/PrefStore.h"

using namespace profile;
using eng::PrefStore;

TEST(Profile, OnlyTheExactTextOnReadsAsOn) {
  struct Row {
    const char* text;
    bool on;
  } rows[] = {{"On", true}, {"Off", false}, {"off", false}, {"ON", false}, {"", false}, {"On ", false}, {" On", false}, {"Onn", false}};
  for (auto& r : rows) EXPECT_EQ(decodeOnOff(r.text), r.on) << '"' << r.text << '"';
  EXPECT_STREQ(encodeOnOff(true), "On");
  EXPECT_STREQ(encodeOnOff(false), "Off");
}

TEST(Profile, TimeStampCodec) {
  const int64_t hour = 3600 * kTicksPerSecond;
  const int64_t y2021 = 637450560000000000;  // 2021-01-01T00:00:00
  // The stored number is the UTC tick count less 2^63, which sets the sign bit: 637450560000000000
  // - 9223372036854775808 = -8585921476854775808. In the last row local midnight at UTC-5 is five
  // hours later in UTC, so the stored number is larger by five hours.
  struct Row {
    int64_t local, offset;
    int64_t stored;
  } rows[] = {
      {y2021, 0, -8585921476854775808LL},
      {y2021 + hour, hour, -8585921476854775808LL},  // the same moment seen from UTC+1
      {y2021, -5 * hour, -8585921476854775808LL + 5 * hour},
  };
  for (auto& r : rows) {
    EXPECT_EQ(encodeLocalTime(r.local, r.offset), r.stored);
    auto utc = decodeUtcTicks(std::to_string(r.stored));
    ASSERT_TRUE(utc);
    EXPECT_EQ(*utc, r.local - r.offset);
  }
  // A UTC moment just before year 1 wraps by 2^62 on writing and comes back negative.
  int64_t early = encodeLocalTime(30 * 60 * kTicksPerSecond, hour);
  // The sign bit is still set after the wrap. Without the wrap, a negative count less 2^63 would
  // not fit in 64 bits.
  EXPECT_LT(early, 0);
  EXPECT_EQ(*decodeUtcTicks(std::to_string(early)), -30 * 60 * kTicksPerSecond);
  auto local = decodeLocalTime(std::to_string(early), [&](int64_t) { return hour; });
  ASSERT_TRUE(local);
  EXPECT_EQ(*local, 30 * 60 * kTicksPerSecond);
}

TEST(Profile, TimeStampReadUsesTheOffsetOfTheStoredMoment) {
  // A summer moment read in winter keeps the summer offset: the zone's rules for that moment.
  const int64_t hour = 3600 * kTicksPerSecond;
  const int64_t summerUtc = 638553888000000000;  // 2024-07-01T00:00:00
  std::string text = encodeLocalTimeText(summerUtc + 2 * hour, 2 * hour);
  // The offset is looked up by the UTC moment, not by the time of reading, so midnight UTC comes
  // back as 02:00 local.
  auto offsetAt = [&](int64_t utc) { return utc >= 638455104000000000 && utc < 638642304000000000 ? 2 * hour : hour; };
  EXPECT_EQ(*decodeLocalTime(text, offsetAt), summerUtc + 2 * hour);
}

TEST(Profile, BadStoredTextsDoNotDecode) {
  // The whole text must be one number that fits in 64 bits: leading spaces, trailing letters and
  // exponents are refused, and the twenty nines overflow.
  for (const char* t : {"", "abc", "12x", "-", " 5", "99999999999999999999", "1e5"}) EXPECT_FALSE(decodeUtcTicks(t)) << t;
  // Parses, but the date is outside the calendar.
  EXPECT_FALSE(decodeLocalTime("4611686018427387000", [](int64_t) { return 0; }));
}

TEST(Profile, ScoreTextsUseSevenSignificantDigits) {
  struct Row {
    float v;
    const char* text;
  } rows[] = {{10.f, "10"}, {12.5f, "12.5"}, {0.f, "0"}, {100.f, "100"}, {33.333333f, "33.33333"}, {-5.f, "-5"}};
  for (auto& r : rows) EXPECT_EQ(floatText(r.v), r.text);
}

struct ProfileProperties : GameFixture {
  GameManager& gm() { return *GameManager::Instance; }
  PrefStore& store() { return engine->prefs(); }
};

TEST_F(ProfileProperties, AnEmptyStoreReadsAsAFirstStart) {
  EXPECT_EQ(gm().currentLevel(), 0);
  EXPECT_EQ(gm().chestPercentage(), 0);
  EXPECT_EQ(gm().totalGems(), 0.f);
  // A missing key reads as on although an empty text decodes as off, so the two cases must stay
  // distinct.
  EXPECT_TRUE(gm().music());
  EXPECT_TRUE(gm().sound());
  EXPECT_TRUE(gm().vibration());
  EXPECT_EQ(gm().offlineReward(), 0);
  EXPECT_EQ(gm().PowerPlayer(), 0);
}

TEST_F(ProfileProperties, EachPropertyLivesUnderItsOwnKey) {
  gm().set_currentLevel(3);
  gm().set_chestPercentage(105);  // unclamped
  gm().set_totalGems(12.5f);
  gm().set_offlineReward(2);
  gm().set_PowerPlayer(4);
  EXPECT_EQ(store().getInt("currentLevel"), 3);
  EXPECT_EQ(store().getInt("chestPercentage"), 105);
  EXPECT_EQ(store().getFloat("totalGems"), 12.5f);
  EXPECT_EQ(gm().totalGems(), 12.5f);
  // offlineReward is kept under HealthPlayer. Renaming the key to match the property would lose
  // values already stored.
  EXPECT_EQ(store().getInt("HealthPlayer"), 2);
  EXPECT_EQ(store().getInt("PowerPlayer"), 4);
  struct Row {
    const char* key;
    void (GameManager::*set)(bool);
    bool (GameManager::*get)() const;
  } rows[] = {{"Music", &GameManager::set_music, &GameManager::music},
              {"Sound", &GameManager::set_sound, &GameManager::sound},
              {"vibration", &GameManager::set_vibration, &GameManager::vibration}};
  for (auto& r : rows) {
    (gm().*r.set)(false);
    EXPECT_EQ(store().getText(r.key, ""), "Off") << r.key;
    (gm().*r.set)(true);
    EXPECT_EQ(store().getText(r.key, ""), "On") << r.key;
    // The setter has just stored On, so a false result can only come from reading the raw text
    // again.
    store().setText(r.key, "off");
    EXPECT_FALSE((gm().*r.get)()) << r.key;
    store().setText(r.key, "On ");
    EXPECT_FALSE((gm().*r.get)()) << r.key;
  }
}
