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

TEST_F(GameManagerTest, TheStoredLevelPicksALayoutByANonNegativeRemainder) {
  // Whatever the number of layouts, the stored level picks the one at its non-negative remainder.
  const int64_t n = static_cast<int64_t>(gm().AllLevels.size());
  ASSERT_GE(n, 2);
  for (int64_t stored : {int64_t{0}, int64_t{1}, n + 1, -n + 1, int64_t{-1}, int64_t{-2}, int64_t{INT32_MAX}}) {
    reloadWithLevel(static_cast<int32_t>(stored));
    size_t expect = static_cast<size_t>(((stored % n) + n) % n);
    int active = 0;
    for (size_t i = 0; i < gm().AllLevels.size(); ++i) active += gm().AllLevels[i]->activeSelf();
    EXPECT_EQ(active, 1) << stored;
    EXPECT_TRUE(gm().AllLevels[expect]->activeSelf()) << stored;
  }
  // The labels and Next saturate instead of overflowing.
  EXPECT_EQ(comp<RichText>("Canvas/HUD/LevelText").text(), "Level : 2147483647");
  gm().Next();
  EXPECT_EQ(engine->prefs().getInt("currentLevel"), INT32_MAX);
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
