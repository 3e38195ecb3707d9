#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "core/Profile.h"

using namespace profile;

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
  auto offsetAt = [&](int64_t utc) { return utc >= 638455104000000000 && utc < 638642304000000000 ? 2 * hour : hour; };
  EXPECT_EQ(*decodeLocalTime(text, offsetAt), summerUtc + 2 * hour);
}

TEST(Profile, BadStoredTextsDoNotDecode) {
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
