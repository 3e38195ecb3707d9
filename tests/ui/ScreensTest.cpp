// The HUD's stage bar and labels, the end-of-level screens and the chest meter, driven in game time.
#include <algorithm>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "player/PlayerController.h"
#include "ui/GemsCollectionControll.h"
#include "ui/NextLevelButton.h"
#include "ui/UiManager.h"

using namespace eng;

// Drives the HUD and the end screens through GameManager and UiManager calls, lets game time pass,
// and reads back what the widgets show and what GameManager has stored. The helpers look their
// component up by scene path on each call, so they still work after a test reloads the scene.
// Timing carries most of the checks: an end screen shows 2 s after the finish, the chest count
// waits 2 s more and then runs for 1.5 s. Waits therefore stop just before or just after such a
// moment, and changing one of those times means changing the waits too.
struct ScreensTest : GameFixture {
  GameManager& gm() { return comp<GameManager>("GameManager"); }
  UiManager& ui() { return comp<UiManager>("Canvas"); }
  FillImage& green() { return comp<FillImage>("Canvas/HUD/Meter/Green"); }
  FillImage& red() { return comp<FillImage>("Canvas/HUD/Meter/Red"); }
  std::string text(const std::string& path) { return comp<UiText>(path).text(); }
};

TEST_F(ScreensTest, StageBarSetsRedAndTextAtOnceAndCountsGreenLinearlyOverFourTenths) {
  frames(30);  // the start-up bar (10) has settled
  EXPECT_EQ(text("Canvas/HUD/Meter/ScoreValue"), "10 %");
  EXPECT_FLOAT_EQ(green().fill(), 0.10f);
  // The rows depend on their order, because green starts from the previous row's end. For 100 it
  // goes from 50, so halfway is 0.75; moving a row changes the greenHalf of its neighbours.
  struct Row {
    int score;
    const char* label;
    float redFill, greenHalf, greenEnd;
  } rows[] = {
      {0, "0 %", 0.f, 0.05f, 0.f},      // counts down from 10
      {50, "50 %", 0.5f, 0.25f, 0.5f},  // up from 0
      {100, "100 %", 1.f, 0.75f, 1.f},
      {45, "45 %", 0.45f, 0.72f, 0.45f},  // 100 down: halfway is 72.5, the nearest whole number away from zero
  };
  for (auto& r : rows) {
    ui().SetStagesBar(r.score);
    EXPECT_EQ(text("Canvas/HUD/Meter/ScoreValue"), r.label);
    EXPECT_FLOAT_EQ(red().fill(), r.redFill) << r.score;
    frames(12);  // 0.2 s of a 0.4 s linear count
    // The tolerance is just over one whole percent, since green moves in whole numbers and may be
    // one step off at the halfway frame.
    EXPECT_NEAR(green().fill(), r.greenHalf, 0.0101f) << r.score;
    // 12 + 13 = 25 frames, one more than the 24 that 0.4 s takes, so the count has ended and the
    // fill must be exact.
    frames(13);
    EXPECT_FLOAT_EQ(green().fill(), r.greenEnd) << r.score;
  }
}

TEST_F(ScreensTest, AStageBarCallDuringACountLeavesTheLatestValue) {
  frames(30);
  ui().SetStagesBar(90);
  frames(6);
  // After 6 of 24 frames the first count is a quarter of the way from 10 to 90, at about 30. The
  // new count goes down from there to 20.
  ui().SetStagesBar(20);  // counts from where the first count had got to
  // Long enough for both counts to have ended, so a first count left running would show up as a
  // wrong final fill.
  frames(30);
  EXPECT_FLOAT_EQ(green().fill(), 0.20f);
  EXPECT_FLOAT_EQ(red().fill(), 0.20f);
}

TEST_F(ScreensTest, LevelLabelsInBothLayouts) {
  SceneObject& extra = engine->scene().create("NextLabel", &at("Canvas/HUD"));
  RichText& next = extra.add<RichText>();
  SceneObject& barObj = engine->scene().create("LevelBar", &at("Canvas/HUD"));
  FillImage& bar = barObj.add<FillImage>();
  RichText& current = comp<RichText>("Canvas/HUD/LevelText");
  struct Row {
    int level;
    bool twoLabels, nullText;
    const char* current;
    const char* next;
  } rows[] = {
      {0, false, false, "Level : 1", ""},
      {2, false, false, "Level : 3", ""},
      {0, true, false, "1", "2"},
      {6, true, false, "7", "8"},
      {2, false, true, nullptr, ""},
      {2, true, true, nullptr, "4"},
  };
  for (auto& r : rows) {
    gm().set_currentLevel(r.level);
    // The reference alone selects the layout. Without it the one label reads "Level : 3" for
    // stored level 2; with it the two labels hold bare numbers, level + 1 and level + 2, and the
    // level bar is emptied.
    ui().gamePlay.textNextLevel = r.twoLabels ? Ref<RichText>(&next) : Ref<RichText>();
    ui().gamePlay.levelBar = Ref<FillImage>(&bar);
    next.setText("");
    // Starts full so that a bar set to zero can be told from one left alone.
    bar.setFill(1.f);
    // A label with no text at all is not the same as one with an empty text: Initilize must leave
    // it without text, yet still write the next level's label.
    if (r.nullText) current.clearText();
    else current.setText("x");
    ui().Initilize();
    if (r.current) EXPECT_EQ(current.text(), r.current) << r.level;
    else EXPECT_FALSE(current.hasText()) << r.level;
    EXPECT_EQ(next.text(), r.next) << r.level;
    EXPECT_FLOAT_EQ(bar.fill(), r.twoLabels ? 0.f : 1.f) << r.level;
  }
}

TEST_F(ScreensTest, StartUpShowsTheWelcomeBackPanelWhenThereIsOneAndTheStoredSettings) {
  gm().set_totalGems(12.7f);
  gm().set_music(false);
  gm().set_sound(true);
  gm().set_vibration(false);
  SceneObject& welcome = engine->scene().create("Welcome", &at("Canvas"));
  welcome.setActive(false);
  // Both panels are hidden beforehand, so the one found active afterwards was shown by Initilize.
  at("Canvas/Menu").setActive(false);
  ui().menu.panelOfflineReward = Ref<SceneObject>(&welcome);
  ui().Initilize();
  EXPECT_TRUE(welcome.activeSelf());
  EXPECT_FALSE(at("Canvas/Menu").activeSelf());
  EXPECT_FALSE(comp<Toggle>("Canvas/Menu/Settings/Music").isOn());
  EXPECT_TRUE(comp<Toggle>("Canvas/Menu/Settings/Sound").isOn());
  EXPECT_FALSE(comp<Toggle>("Canvas/Menu/Settings/Vibration").isOn());
  EXPECT_FALSE(gm().music());  // the toggles' handlers stored what was read
  // The stored 12.7 gems show as 12: the HUD drops the fraction.
  EXPECT_EQ(text("Canvas/HUD/GemsText"), "12");
}

TEST_F(ScreensTest, LevelCompleteShowsThePanelAfterTheDelayThenCountsTheChestMeter) {
  // Each win adds 35 to the stored percentage. 70 + 35 = 105 fills the meter, so its text ends at
  // 100%, the chest button replaces Next and the store goes back to 0. The reward is level x 10 +
  // 100, so level 3 gives 130.
  struct Row {
    int stored, level;
    const char* firstText;
    float firstFill;
    const char* startText;  // the counter's first value
    const char* endText;
    bool chest;
    int storedAfter;
    const char* reward;
  } rows[] = {
      {0, 0, "0%", 0.f, "0%", "35%", false, 35, "100"},
      {35, 3, "35%", 0.35f, "35%", "70%", false, 70, "130"},
      {70, 1, "70%", 0.70f, "70%", "100%", true, 0, "110"},
      {105, 2, "100%", 1.f, "105%", "100%", true, 0, "120"},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.stored);
    // A fresh scene for each row, so no screen or running count is carried over. The stored values
    // are set after it and before GameComplete, which works from them.
    ASSERT_TRUE(engine->loadScene());
    gm().set_chestPercentage(r.stored);
    gm().set_currentLevel(r.level);
    frames(1);
    gm().GameComplete();
    seconds(1.9);
    EXPECT_FALSE(at("Canvas/LevelComplete").activeSelf());
    EXPECT_EQ(gm().chestPercentage(), r.stored);
    seconds(0.2);  // 2 s after the finish
    EXPECT_TRUE(at("Canvas/LevelComplete").activeSelf());
    // The cap matters only in the last row, where 105 + 35 = 140 is held at 134.
    EXPECT_EQ(gm().chestPercentage(), std::min(r.stored + 35, 134));  // stored at once; the meter holds one win past full
    EXPECT_EQ(text("Canvas/LevelComplete/Chest/Percent"), r.firstText);
    EXPECT_FLOAT_EQ(comp<FillImage>("Canvas/LevelComplete/Chest/Fill").fill(), r.firstFill);
    EXPECT_EQ(text("Canvas/LevelComplete/Reward"), r.reward);
    EXPECT_FLOAT_EQ(comp<GemsCollectionControll>("Canvas/LevelComplete/RewardFlight").totalCash, std::stof(r.reward));
    seconds(1.85);  // the count waits 2 s
    EXPECT_EQ(text("Canvas/LevelComplete/Chest/Percent"), r.firstText);
    std::vector<std::string> shown;
    // The loop starts about 0.05 s before the count and runs 96 frames, 1.6 s, to cover all of its
    // 1.5 s. Only changes of text are kept, so the first value can be found by its place in the
    // list.
    for (int f = 0; f < 6 + 90; ++f) {
      frames(1);
      if (shown.empty() || shown.back() != text("Canvas/LevelComplete/Chest/Percent"))
        shown.push_back(text("Canvas/LevelComplete/Chest/Percent"));
      // The last five frames go unchecked, because the button appears around the end of the count.
      if (f < 6 + 85) {
        EXPECT_FALSE(at("Canvas/LevelComplete/Buttons/Next").activeSelf()) << f;
        EXPECT_FALSE(at("Canvas/LevelComplete/Buttons/OpenChest").activeSelf()) << f;
      }
    }
    // The count begins at the stored value, unclamped (105% shows only here).
    auto begin = std::find(shown.begin(), shown.end(), r.startText);
    ASSERT_NE(begin, shown.end());
    // At most one text may come before the count's first value: the clamped one shown while
    // waiting, as in 100% and then 105%.
    EXPECT_LE(begin - shown.begin(), 1);
    EXPECT_EQ(text("Canvas/LevelComplete/Chest/Percent"), r.endText);
    EXPECT_EQ(at("Canvas/LevelComplete/Buttons/Next").activeSelf(), !r.chest);
    EXPECT_EQ(at("Canvas/LevelComplete/Buttons/OpenChest").activeSelf(), r.chest);
    EXPECT_EQ(gm().chestPercentage(), r.storedAfter);
  }
}

TEST_F(ScreensTest, ChestMeterCountEasesOutQuadratically) {
  gm().set_chestPercentage(0);
  frames(1);
  gm().GameComplete();
  seconds(2.0 + 2.0);
  // Halfway in time gives 1 - 0.5 x 0.5 = 0.75, and 0.75 x 35 = 26.25 shows as 26%. A linear count
  // would be at about 17%.
  frames(45);  // 0.75 s into the 1.5 s count: out-quadratic gives 0.75 of the way
  EXPECT_EQ(text("Canvas/LevelComplete/Chest/Percent"), "26%");
  EXPECT_NEAR(comp<FillImage>("Canvas/LevelComplete/Chest/Fill").fill(), 0.26f, 0.011f);
}

TEST_F(ScreensTest, LevelFailedShowsTheStoredChestUnclampedAfterTheDelay) {
  struct Row {
    int stored;
    const char* label;
    float slider;
  } rows[] = {{0, "0%", 0.f}, {70, "70%", 70.f}, {105, "105%", 100.f}};
  for (auto& r : rows) {
    ASSERT_TRUE(engine->loadScene());
    gm().set_chestPercentage(r.stored);
    frames(1);
    gm().GameOver();
    seconds(1.9);
    EXPECT_FALSE(at("Canvas/LevelFailed").activeSelf());
    seconds(0.2);
    EXPECT_TRUE(at("Canvas/LevelFailed").activeSelf());
    EXPECT_EQ(text("Canvas/LevelFailed/Percent"), r.label);
    EXPECT_FLOAT_EQ(comp<Slider>("Canvas/LevelFailed/Chest").value(), r.slider);
    // A lost run adds nothing to the chest.
    EXPECT_EQ(gm().chestPercentage(), r.stored);
  }
}

TEST_F(ScreensTest, ProgressSliderIsTheTravelledShareOfTheStraightLineToTheTarget) {
  gm().TaptoPlay();
  seconds(1.5);
  Vec3 t = gm().targetPoint->placement().position();
  Vec3 p = PlayerController::Instance->placement().position();
  // With a quarter of the starting distance left, the share is 1 - 0.25 = 0.75.
  float expect = 1.f - distance(p, t) / distance(gm().startingPoint, t);
  EXPECT_NEAR(comp<Slider>("Canvas/HUD/Progress").value(), expect, 0.01f);
  // Makes sure the player has moved; otherwise a slider stuck at 0 would pass.
  EXPECT_GT(expect, 0.f);
}

TEST_F(ScreensTest, SafeAreaEqualToTheLastOneLeavesThePanelAlone) {
  auto& rect = comp<UiRect>("Canvas/Menu");
  // The area is given as left, bottom, width and height in pixels, so on a 720 wide screen its
  // right edge is (10 + 700) / 720.
  engine->ui().setSafeArea({10.f, 60.f, 700.f, 1440.f});
  frames(2);
  EXPECT_NEAR(rect.anchorMin().x, 10.f / 720.f, 1e-6f);
  EXPECT_NEAR(rect.anchorMax().x, 710.f / 720.f, 1e-6f);
  // Overwrites the anchors by hand as a marker: applying the same area again would bring back 10 /
  // 720.
  rect.setAnchors({0.f, 0.f}, {1.f, 1.f});
  frames(5);  // the same area: nothing is applied again
  EXPECT_EQ(rect.anchorMin(), Vec2(0.f));
  EXPECT_EQ(rect.anchorMax(), Vec2(1.f));
}

// Leaving the game on the level-complete screen keeps the win: whatever of the level reward has not landed
// yet is paid, and the next level is stored as Next would have stored it. This once lost the win.
TEST_F(ScreensTest, LeavingOnTheLevelCompleteScreenPaysTheRewardInFullAndStoresTheNextLevel) {
  struct Row {
    const char* when;
    double pressAfter;  // seconds after the screen shows that Next is pressed; < 0: not pressed
    double leaveAfter;  // seconds after the press (or the screen) that the game quits
  } rows[] = {
      {"before the meter has counted", -1, 0.5},
      {"with Next shown, not pressed", -1, 5.0},
      {"halfway through the reward flight", 4.0, 1.1},
      {"after the flight, before the reload", 4.0, 6.0},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.when);
    ASSERT_TRUE(engine->loadScene());
    gm().set_currentLevel(4);
    gm().set_totalGems(12.5f);
    gm().set_chestPercentage(0);
    frames(1);
    gm().GameComplete();
    seconds(2.1);
    ASSERT_TRUE(at("Canvas/LevelComplete").activeSelf());
    if (r.pressAfter >= 0) {
      // Next appears only after the 2 s wait and the 1.5 s count, so a press much earlier than 4 s
      // would find it inactive.
      seconds(r.pressAfter);
      ASSERT_TRUE(at("Canvas/LevelComplete/Buttons/Next").activeSelf());
      comp<NextLevelButton>("Canvas/LevelComplete/Buttons/Next").Press();
    }
    seconds(r.leaveAfter);
    engine->quit();
    EXPECT_FLOAT_EQ(gm().totalGems(), 12.5f + 140.f);  // level 5's reward, 4 x 10 + 100, once
    // Stored level 4 moves on by one, whether or not Next was pressed.
    EXPECT_EQ(gm().currentLevel(), 5);
    // The game has quit, so the next row needs a new engine before it can load a scene. This comes
    // after the checks, which still read the old one.
    engine = nullptr;
    SetUp();
  }
}

TEST_F(ScreensTest, LeavingOnTheLevelFailedScreenOrMidRunStoresNothingMore) {
  gm().set_currentLevel(2);
  frames(1);
  gm().GameOver();
  // Passes the 2 s delay, so the quit happens with the failed screen up. A win here would have
  // stored level 3 and paid 2 x 10 + 100 = 120 gems.
  seconds(3);
  engine->quit();
  EXPECT_EQ(gm().currentLevel(), 2);
  EXPECT_FLOAT_EQ(gm().totalGems(), 0.f);
}
TEST_F(ScreensTest, SettingsSayOnOrOffInWordsAndCloseFromTheirOwnControl) {
  frames(1);
  EXPECT_EQ(text("Canvas/Menu/Settings/Sound/State"), "On");
  gm().set_sound(false);
  // Storing the setting does not stand in for this call: the toggle takes its state from the store
  // here, and a frame then runs before the word is read.
  ui().Initilize();  // the toggles read the stored settings
  frames(1);
  EXPECT_EQ(text("Canvas/Menu/Settings/Sound/State"), "Off");
  EXPECT_EQ(text("Canvas/Menu/Settings/Music/State"), "On");
  ASSERT_TRUE(engine->ui().click(at("Canvas/Menu/SettingsButton")));
  EXPECT_TRUE(ui().SettingShow);
  // Closes through the panel's own control, not a second press of the button that opened it;
  // SettingShow must follow both.
  ASSERT_TRUE(engine->ui().click(at("Canvas/Menu/Settings/Close")));
  EXPECT_FALSE(ui().SettingShow);
}
