#include "GameFixture.h"
#include "core/GameManager.h"
#include "core/TraceCount.h"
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
  struct Row {
    int32_t stored;
    const char* active;
  } rows[] = {{0, "Levels/Level1"}, {1, "Levels/Level2"}, {2, "Levels/Level3"}, {7, "Levels/Level2"}, {-3, "Levels/Level1"},
              {-2, "Levels/Level2"}, {-1, "Levels/Level3"}, {INT32_MAX, "Levels/Level2"}};  // three layouts
  for (auto& r : rows) {
    reloadWithLevel(r.stored);
    EXPECT_TRUE(at(r.active).activeSelf()) << r.stored;
    EXPECT_EQ(at("Levels/Level1").activeSelf() + at("Levels/Level2").activeSelf() + at("Levels/Level3").activeSelf(), 1)
        << r.stored;
  }
  // The labels and Next saturate instead of overflowing.
  EXPECT_EQ(comp<RichText>("Canvas/HUD/LevelText").text(), "Level : 2147483647");
  gm().Next();
  EXPECT_EQ(engine->prefs().getInt("currentLevel"), INT32_MAX);
}

TEST_F(GameManagerTest, PraiseShowsOneOfTheMessagesAndAnEmptyListIsSkipped) {
  auto& praise = comp<UiText>("Canvas/Praise");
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
