// Gem flights in game time: the reward flight's landings and shares, and a single HUD gem's trip.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "platform/audio/SoundSource.h"
#include "platform/core/ContentFault.h"
#include "platform/scene/Scene.h"
#include "platform/ui/UiText.h"
#include "ui/GemsCollectionControll.h"
#include "ui/UiManager.h"

using namespace eng;

struct GemFlightTest : GameFixture {
  GameManager& gm() { return comp<GameManager>("GameManager"); }
  UiManager& ui() { return comp<UiManager>("Canvas"); }
  GemsCollectionControll& flight() { return comp<GemsCollectionControll>("Canvas/LevelComplete/RewardFlight"); }
  std::string hudGems() { return comp<RichText>("Canvas/HUD/GemsText").text(); }
  // Runs frames until the time t (seconds since the flight started).
  void until(double t) {
    // The small slack absorbs rounding in the summed sixtieths, so until(0.2) runs 12 frames and
    // not 13.
    while (now_ < t - 1e-9) {
      frames(1);
      now_ += 1.0 / 60;
    }
  }
  void startFlight(float cash) {
    gm().set_totalGems(0.f);
    // The cash has to be in place before the flight object goes active, because activation starts
    // the flight. Its parent screen is activated first so that the object is active in the scene
    // too.
    flight().totalCash = cash;
    at("Canvas/LevelComplete").setActive(true);
    flight().object().setActive(true);
    now_ = 0;
  }
  // Advanced by until alone; frames run in another way during a flight would leave it behind the
  // game's time.
  double now_ = 0;
};

TEST_F(GemFlightTest, RewardFlightLandsOneShareAtATimeOnTheSchedule) {
  // 20 images: image i lands at 1.35 + i * 0.05 s and is credited 0.02 s later.
  SceneObject& f = flight().object();
  ASSERT_EQ(f.childCount(), 20u);
  // Read before the flight starts, while image 0 still rests at its laid-out place, which is where
  // its spread ends.
  Vec3 spot = f.child(0).placement().position();
  Vec3 start = at("Canvas/LevelComplete/RewardStart").placement().position();
  SceneObject& icon = at("Canvas/LevelComplete/GemsIcon");
  // 110 gems over 20 images make shares of 5.5, so a share rounded to whole gems would show up.
  startFlight(110.f);
  until(1.0 / 60);
  EXPECT_TRUE(f.child(0).activeSelf());
  EXPECT_TRUE(f.child(19).activeSelf());
  EXPECT_NEAR(distance(f.child(19).placement().position(), start), 0.f, 1e-3f);  // waits 19 x 0.025 s at the start
  until(0.2);  // within image 0's 0.35 s sine-in spread
  float share = distance(f.child(0).placement().position(), start) / distance(spot, start);
  // Sine-in covers 1 - cos(t/d x pi/2) of the way: at 0.2 s of 0.35 s that is about 0.38.
  EXPECT_NEAR(share, 1.f - std::cos(float(now_ / 0.35) * 1.5707963f), 0.01f);
  float pulse = 1.f;
  for (int i = 0; i < 20; ++i) {
    double credited = 1.37 + i * 0.05;
    while (now_ < credited - 0.03) {
      until(now_ + 1.0 / 60);
      pulse = std::max(pulse, icon.placement().localScale().x);
    }
    EXPECT_FLOAT_EQ(gm().totalGems(), 5.5f * float(i)) << "before share " << i;
    // The next share comes 0.05 s after this one, so 0.03 s past the credit exactly one more has
    // been paid.
    until(credited + 0.03);
    EXPECT_FLOAT_EQ(gm().totalGems(), 5.5f * float(i + 1)) << "after share " << i;
    // The counter cuts the fraction off: 5.5 shows as 5, and 11 after the second share.
    EXPECT_EQ(hudGems(), std::to_string(int(5.5f * float(i + 1))));
    EXPECT_FALSE(f.child(i).activeSelf());
    // Inactive from the second-to-last landing on.
    EXPECT_EQ(f.activeSelf(), i < 18) << i;
  }
  // The last share is credited at 2.32 s, when the flight object is already inactive, so paying it
  // must not depend on that object staying active.
  EXPECT_FLOAT_EQ(gm().totalGems(), 110.f);
  EXPECT_NEAR(pulse, 1.1f, 0.02f);  // the icon pops to 1.1 on landings
  EXPECT_FLOAT_EQ(icon.placement().localScale().x, 1.f);
}

TEST_F(GemFlightTest, LandingSoundFollowsTheSoundSetting) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    // A fresh scene for each setting puts the images back at their places; components are looked
    // up again after it because the load replaces the scene's objects.
    ASSERT_TRUE(engine->loadScene());
    gm().set_sound(on);
    auto& src = comp<SoundSource>("Canvas/LevelComplete/RewardFlight");
    startFlight(20.f);
    until(1.3);
    EXPECT_FALSE(src.isPlaying());
    until(1.40);
    EXPECT_EQ(src.isPlaying(), on);
    // Image 18 lands at 1.35 + 18 x 0.05 = 2.25 s and the flight object goes inactive, which ends
    // the sound; the last landing at 2.30 s does not start it again.
    until(2.28);  // past the second-to-last landing
    EXPECT_FALSE(src.isPlaying());
    until(2.5);
    EXPECT_FALSE(src.isPlaying());
    EXPECT_FLOAT_EQ(gm().totalGems(), 20.f);
  }
}

TEST_F(GemFlightTest, ASecondFlightStartsFromTheTargetAndStillPaysInFull) {
  startFlight(40.f);
  until(2.5);
  EXPECT_FLOAT_EQ(gm().totalGems(), 40.f);
  // The images stay here after landing; nothing puts them back for a second flight.
  Vec3 target = at("Canvas/LevelComplete/GemsIcon/Target").placement().position();
  gm().set_totalGems(0.f);
  flight().totalCash = 60.f;
  // The screen is still active from the first flight, so switching on the flight object is enough
  // to start again.
  flight().object().setActive(true);
  now_ = 0;
  until(0.36);  // the first image's spread has ended: it went back to where it was left, the target
  EXPECT_NEAR(distance(flight().object().child(0).placement().position(), target), 0.f, 1e-2f);
  until(2.5);
  EXPECT_FLOAT_EQ(gm().totalGems(), 60.f);
}

TEST_F(GemFlightTest, SingleGemFliesFromItsLaunchPointAndPopsTheIcon) {
  at("Canvas/HUD").setActive(true);
  SceneObject& icon = at("Canvas/HUD/GemsIcon");
  SceneObject& gem = at("Canvas/HUD/GemsPool").child(0);
  Vec3 from{200.f, 300.f, 0.f};
  ui().UpdateGemsCountTxt(from, 5);
  // The gems count at the call itself, before the image has flown anywhere.
  EXPECT_FLOAT_EQ(gm().totalGems(), 5.f);
  EXPECT_EQ(hudGems(), "5");
  ASSERT_TRUE(gem.activeSelf());
  EXPECT_NEAR(gem.placement().position().x, from.x, 1e-3f);
  EXPECT_NEAR(gem.placement().position().y, from.y, 1e-3f);
  EXPECT_FLOAT_EQ(gem.placement().localScale().x, 0.5f);
  seconds(0.2);  // halfway through the 0.4 s out-quadratic grow
  // Out-quadratic at half time has covered 0.75 of the change, so from 0.5 towards 1 the scale is
  // 0.5 + 0.5 x 0.75 = 0.875.
  EXPECT_NEAR(gem.placement().localScale().x, 0.875f, 0.01f);
  seconds(0.13);  // the shortest flight is 0.35 s
  EXPECT_TRUE(gem.activeSelf());
  EXPECT_FLOAT_EQ(icon.placement().localScale().x, 1.f);
  seconds(0.25);  // the longest is 0.55 s
  // 0.2 + 0.13 + 0.25 = 0.58 s have passed, beyond the longest flight.
  EXPECT_FALSE(gem.activeSelf());
  float popped = icon.placement().localScale().x;
  // The flight time is drawn at random, so how far the icon has grown back is not known exactly,
  // only its range.
  EXPECT_LT(popped, 1.f);
  EXPECT_GE(popped, 0.5f);
  seconds(0.55);
  EXPECT_FLOAT_EQ(icon.placement().localScale().x, 1.f);
}

TEST_F(GemFlightTest, SingleGemFlightTimesAreDrawnBetweenThreeAndAHalfAndFiveAndAHalfTenths) {
  at("Canvas/HUD").setActive(true);
  SceneObject& pool = at("Canvas/HUD/GemsPool");
  for (int i = 0; i < 10; ++i) ui().UpdateGemsCountTxt({100.f + 30.f * i, 200.f, 0.f}, 1);
  int landed[10] = {};
  // 40 frames are 0.67 s, enough for the longest flight to land. Each entry ends as the first
  // frame at which its image was seen inactive.
  for (int f = 1; f <= 40; ++f) {
    frames(1);
    for (int i = 0; i < 10; ++i)
      if (pool.child(i).activeSelf()) landed[i] = f + 1;
  }
  bool differ = false;
  for (int i = 0; i < 10; ++i) {
    double t = landed[i] / 60.0;
    EXPECT_GE(t, 0.35 - 1e-6) << i;
    // Two frames of room, as a landing is only noticed on a whole frame.
    EXPECT_LE(t, 0.55 + 2.0 / 60) << i;
    differ |= landed[i] != landed[0];
  }
  EXPECT_TRUE(differ);  // each flight draws its own time
}

TEST_F(GemFlightTest, APoolImageWithoutItsFlightIsAContentFaultAfterTheGemsAreCredited) {
  at("Canvas/HUD").setActive(true);
  SceneObject& pool = at("Canvas/HUD/GemsPool");
  SceneObject& bare = engine->scene().create("Bare", &pool);
  bare.setActive(false);
  // Points the next gem at the bare image, the pool's last child.
  ui().gemsImageIndex = int(pool.childCount()) - 1;
  try {
    ui().UpdateGemsCountTxt({100.f, 100.f, 0.f}, 1);
    ADD_FAILURE() << "no fault";
  } catch (const ContentFault& e) {
    // The message has to name the component the image lacks.
    EXPECT_NE(std::string(e.what()).find("GemsMove"), std::string::npos) << e.what();
  }
  EXPECT_FLOAT_EQ(gm().totalGems(), 1.f);  // credited before the fault
  // The fault comes before the image is switched on, so no stray gem is left showing.
  EXPECT_FALSE(bare.activeSelf());
}

// A flight pays its whole reward to the gem: the total after the last landing is the start plus the reward,
// exactly. Ten float shares of 3.3 once stored 32.999996 after two hours away (the HUD showed 32), and
// from 250 a reward of 19 stored 268.99994; a third of the welcome-back rewards came out a gem short.
TEST_F(GemFlightTest, EveryFlightCreditsExactlyItsReward) {
  struct Flight {
    const char* screen;
    std::vector<int> rewards;
  } flights[] = {{"Canvas/WelcomeBack", {}}, {"Canvas/LevelComplete", {}}};
  for (int r = 16; r <= 140; ++r) flights[0].rewards.push_back(r);
  for (int r : {1333, 2999, 596523}) flights[0].rewards.push_back(r);
  for (int level = 0; level <= 40; level += 3) flights[1].rewards.push_back(level * 10 + 100);
  for (auto& f : flights) {
    at(f.screen).setActive(true);
    frames(1);  // the screen's own start has run
    GemsCollectionControll& c = comp<GemsCollectionControll>(std::string(f.screen) + "/RewardFlight");
    for (float start : {0.f, 250.f, 7.25f}) {
      for (int reward : f.rewards) {
        SCOPED_TRACE(testing::Message() << f.screen << " from " << start << ": " << reward);
        gm().set_totalGems(start);
        c.totalCash = float(reward);
        c.object().setActive(true);
        for (int i = 0; i < 300 && !c.paid(); ++i) frames(1);
        ASSERT_TRUE(c.paid());
        EXPECT_EQ(gm().totalGems(), start + float(reward));
        EXPECT_EQ(hudGems(), std::to_string(int(start) + reward));
      }
    }
  }
}

// Chest batches credit whole gems on top of any total, and every credit stops at 2^24 (16,777,216), where a
// 32-bit float stops holding whole gems, instead of being rounded away a little at a time.
TEST_F(GemFlightTest, ChestBatchesAddUpExactlyAndTheTotalStopsAtTwoToTheTwentyFour) {
  at("Canvas/HUD").setActive(true);
  for (float start : {0.f, 7.25f, 250.f, 16777000.f}) {
    gm().set_totalGems(start);
    for (int batch = 0; batch < 9; ++batch) ui().UpdateGemsCountTxt({100.f, 100.f, 0.f}, 5);
    EXPECT_EQ(gm().totalGems(), start + 45.f) << start;
  }
  struct Row {
    float before;
    double add;
    float after;
  } rows[] = {{16777215.f, 1.0, 16777216.f},  {16777215.f, 5.5, 16777216.f}, {16777216.f, 1.0, 16777216.f},
              {16777210.f, 45.0, 16777216.f}, {3e7f, 5.0, 16777216.f},       {100.f, -30.0, 70.f}};
  for (auto& r : rows) {
    gm().set_totalGems(r.before);
    gm().addGems(r.add);
    EXPECT_EQ(gm().totalGems(), r.after) << r.before << " + " << r.add;
  }
  gm().set_totalGems(16777200.f);
  ui().UpdateGemsCountTxt({100.f, 100.f, 0.f}, 45);
  ui().AddGemsUpdate(5.5f);
  EXPECT_EQ(gm().totalGems(), 16777216.f);
}
