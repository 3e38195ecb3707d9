#include <cmath>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "core/TraceCount.h"
#include "ui/UiManager.h"
#include "platform/services/PrefStore.h"
#include "platform/ui/UiText.h"

using namespace eng;

struct GameManagerTest : GameFixture {
  GameManager& gm() { return *GameManager::Instance; }
  void reloadWithLevel(int32_t level) {
    engine->prefs().setInt("currentLevel", level);
    engine->requestReload();
    frames(1);
  }
};

TEST_F(GameManagerTest, TheStoredLevelPicksALayoutByItsRemainderWithinTheLevelRange) {
  // Whatever the number of layouts, the stored level picks the one at its remainder; a stored level outside
  // 0..2^31-2 reads as the nearest end, with one warning however often it is read.
  const int64_t n = static_cast<int64_t>(gm().AllLevels.size());
  ASSERT_GE(n, 2);
  struct Row {
    int64_t stored, read;
  } rows[] = {{0, 0}, {1, 1}, {n + 1, n + 1}, {-n + 1, 0}, {-1, 0}, {-2, 0}, {INT32_MIN, 0}, {INT32_MAX, INT32_MAX - 1},
              {INT32_MAX - 1, INT32_MAX - 1}};
  for (auto& r : rows) {
    SCOPED_TRACE(r.stored);
    engine->log().clear();
    reloadWithLevel(static_cast<int32_t>(r.stored));
    EXPECT_EQ(gm().currentLevel(), r.read);
    size_t expect = static_cast<size_t>(r.read % n);
    int active = 0;
    for (size_t i = 0; i < gm().AllLevels.size(); ++i) active += gm().AllLevels[i]->activeSelf();
    EXPECT_EQ(active, 1);
    EXPECT_TRUE(gm().AllLevels[expect]->activeSelf());
    EXPECT_EQ(engine->log().count(LogLevel::Error), 0u);
  }
  // The labels and Next saturate instead of overflowing: the last level's Next keeps it.
  EXPECT_EQ(comp<RichText>("Canvas/HUD/LevelText").text(), "Level : 2147483647");
  gm().Next();
  EXPECT_EQ(engine->prefs().getInt("currentLevel"), INT32_MAX - 1);
}

TEST_F(GameManagerTest, StoredCountersOutsideTheirRangesReadAsTheNearestEndWithOneWarningEach) {
  struct Row {
    const char* key;
    double stored;
    double read;
  } rows[] = {
      {"currentLevel", 2147483647, 2147483646}, {"currentLevel", -5, 0},   {"chestPercentage", 135, 134},
      {"chestPercentage", -1, 0},               {"totalGems", 16777218, 16777216}, {"totalGems", -0.5, 0},
      {"totalGems", NAN, 0},                    {"currentLevel", 2147483646, 2147483646}, {"chestPercentage", 134, 134},
      {"totalGems", 16777216, 16777216},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(std::string(r.key) + " " + std::to_string(r.stored));
    // A fresh engine: the warning is once per run.
    engine.reset();
    SetUp();
    if (std::string(r.key) == "totalGems") engine->prefs().setFloat(r.key, float(r.stored));
    else engine->prefs().setInt(r.key, int32_t(r.stored));
    engine->log().clear();
    double read = 0;
    for (int i = 0; i < 3; ++i) {
      if (std::string(r.key) == "currentLevel") read = gm().currentLevel();
      else if (std::string(r.key) == "chestPercentage") read = gm().chestPercentage();
      else read = gm().totalGems();
    }
    engine->requestReload();  // a new game object reads it again
    frames(2);
    EXPECT_EQ(read, r.read);
    const bool outside = r.stored != r.read || std::isnan(r.stored);
    size_t warnings = 0;
    for (auto& l : engine->log().lines())
      warnings += l.level == LogLevel::Warning && l.text.find(std::string("profile: the stored ") + r.key) != std::string::npos;
    EXPECT_EQ(warnings, outside ? 1u : 0u);
  }
}

TEST_F(GameManagerTest, PraiseShowsOneOfTheMessagesAndAnEmptyListIsSkipped) {
  auto& praise = comp<UiText>("Canvas/HUD/Praise");
  gm().ShowPraiseText();
  EXPECT_TRUE(praise.object().activeSelf());
  EXPECT_NE(std::find(gm().PraiseMessage.begin(), gm().PraiseMessage.end(), praise.text()), gm().PraiseMessage.end());
  gm().PraiseMessage = {"Only"};
  for (int i = 0; i < 5; ++i) {
    gm().ShowPraiseText();
    EXPECT_EQ(praise.text(), "Only");
  }
  gm().PraiseMessage.clear();
  gm().ShowPraiseText();
  EXPECT_EQ(praise.text(), "Only");
  EXPECT_EQ(engine->log().count(LogLevel::Error), 0u);
}

TEST_F(GameManagerTest, TheAKeyFreezesScaledTime) {
  engine->input().key("a");
  frames(1);
  EXPECT_EQ(engine->time().timeScale, 0.f);
}

// Escape closes the settings panel when it is open; otherwise it asks the host to let the game end (a host
// that cannot end, the browser's page, goes on).
TEST_F(GameManagerTest, EscapeClosesTheSettingsAndOtherwiseAsksToLeave) {
  UiManager& ui = *gm().uiManager;
  ui.SettingHideShow();
  ASSERT_TRUE(ui.SettingShow);
  engine->input().key("escape");
  frames(1);
  EXPECT_FALSE(ui.SettingShow);
  EXPECT_FALSE(engine->input().quitRequested());
  engine->input().key("escape");
  frames(1);
  EXPECT_FALSE(ui.SettingShow);
  EXPECT_TRUE(engine->input().quitRequested());
  EXPECT_FALSE(engine->quitting());  // the host decides; the game's quit step has not run
}

TEST_F(GameManagerTest, WithNoPlayerTheEndOfALevelStopsAtTheScore) {
  // The events carry the player's score; without a player there is none to send, so each end call stops
  // there with one error line, after its screen routine has started and before the Lose sound.
  engine->scene().destroy(at("PlayerRoot"));
  frames(1);
  engine->log().clear();
  size_t events = traceValues(engine->trace(), "analytics", "status").size();
  for (const char* op : {"GameOver", "GameComplete"}) callOperation(gm(), op);
  EXPECT_EQ(traceValues(engine->trace(), "analytics", "status").size(), events);
  EXPECT_EQ(soundCount(engine->trace(), "Lose"), 0u);
  EXPECT_EQ(engine->log().count(LogLevel::Error), 2u);
  EXPECT_TRUE(engine->log().contains("PlayerController", LogLevel::Error));
  seconds(2.1);
  EXPECT_TRUE(at("Canvas/LevelFailed").activeSelf());
  EXPECT_TRUE(at("Canvas/LevelComplete").activeSelf());
}
