#include "GameFixture.h"
#include "core/AudioManager.h"
#include "core/GameManager.h"
#include "platform/audio/Clip.h"
#include "platform/audio/SoundSource.h"
#include "platform/core/DiagLog.h"

#include <filesystem>

using namespace eng;

struct AudioManagerTest : GameFixture {
  AudioManager& audio() { return comp<AudioManager>("Audio"); }
};

TEST_F(AudioManagerTest, FlatPlaysTakeTheFirstIdleSlotAndStealSlotZeroWhenAllAreBusy) {
  AudioManager& a = audio();
  ASSERT_EQ(a.source.size(), 30u);
  EXPECT_EQ(GlobalAudioPlayer::audioPlayer.get(), &a);
  a.Play("Pick");
  EXPECT_EQ(a.index, 0);
  a.Play("Pick");
  EXPECT_EQ(a.index, 1);  // the first is still playing
  for (int i = 2; i < 30; ++i) a.Play("Water");  // a loop keeps its slot busy
  EXPECT_EQ(a.index, 29);
  a.Play("Win");
  EXPECT_EQ(a.index, 0);  // all busy: slot 0 is cut off and reused
  seconds(1.5);           // the Pick in slot 1 has ended
  a.Play("Dotch");
  EXPECT_EQ(a.index, 1);
}

TEST_F(AudioManagerTest, NamesMatchExactlyAndMissingOnesWarn) {
  audio().Play("pick");
  EXPECT_TRUE(engine->log().contains("Sound  pick not found", LogLevel::Warning));
  GlobalAudioPlayer::Play("");  // dropped without a word
  EXPECT_EQ(engine->log().count(LogLevel::Warning), 1u);
  audio().PlayMusic("Nope");
  EXPECT_TRUE(engine->log().contains("Name  Nope not found", LogLevel::Warning));
}

TEST_F(AudioManagerTest, MusicSettingMutesTheMusicSourceOnly) {
  auto& gm = comp<GameManager>("GameManager");
  gm.set_music(false);
  audio().PlayMusic("Water");
  ASSERT_TRUE(audio().music);
  EXPECT_TRUE(audio().music->mute);
  gm.set_music(true);
  EXPECT_FALSE(audio().music->mute);
}

TEST_F(AudioManagerTest, PositionedSoundGoesAwayAfterItsClipUnlessItLoops) {
  SceneObject& anchor = at("PlayerRoot/Player");
  audio().PlaySoundAtPosition("Pick", &anchor);
  audio().PlaySoundAtPosition("Water", &anchor);
  ASSERT_TRUE(anchor.findChild("Pick"));
  seconds(1.0);
  EXPECT_FALSE(anchor.findChild("Pick"));
  EXPECT_TRUE(anchor.findChild("Water"));
}

TEST_F(AudioManagerTest, AfterAReloadAndBeforeTheNewManagerPlayDoesNothing) {
  Ref<AudioManager> old = GlobalAudioPlayer::audioPlayer;
  engine->requestReload();
  frames(1);
  EXPECT_FALSE(old);
  EXPECT_TRUE(GlobalAudioPlayer::audioPlayer);  // the new scene's manager registered
  GlobalAudioPlayer::audioPlayer.reset();
  GlobalAudioPlayer::Play("Pick");  // nobody registered: dropped silently
  EXPECT_EQ(engine->log().count(LogLevel::Warning), 0u);
}

TEST_F(AudioManagerTest, FlatAndPositionedSourcesTakeTheEntrysSettings) {
  AudioManager& a = audio();
  for (auto& s : a.sounds)
    if (s.name == "Pick") s.pitch = 1.5f, s.volume = 0.25f;
  a.Play("Pick");
  SoundSource& flat = *a.source[static_cast<size_t>(a.index)];
  EXPECT_EQ(flat.pitch, 1.5f);
  EXPECT_EQ(flat.volume, 0.25f);
  EXPECT_EQ(flat.spatialBlend, 0.f);
  EXPECT_TRUE(flat.isPlaying());
  SceneObject& anchor = at("PlayerRoot/Player/SwimmerAnchor");
  a.PlaySoundAtPosition("Pick", &anchor);
  SceneObject* o = anchor.findChild("Pick");
  ASSERT_TRUE(o);
  SoundSource& positioned = *o->get<SoundSource>();
  EXPECT_EQ(positioned.pitch, 1.f);  // positioned sounds keep the default pitch
  EXPECT_EQ(positioned.volume, 0.25f);
  EXPECT_EQ(positioned.spatialBlend, 1.f);
  EXPECT_EQ(positioned.minDistance, 4.f);
  EXPECT_LT(distance(o->placement().position(), anchor.placement().position()), 1e-4f);
  EXPECT_TRUE(positioned.isPlaying());
  // Music sits at the top of the scene and always loops.
  a.PlayMusic("Pick");
  ASSERT_TRUE(a.music);
  EXPECT_EQ(a.music->object().parent(), nullptr);
  EXPECT_TRUE(a.music->loop);
  EXPECT_TRUE(a.music->isPlaying());
}

// The scene starts its own music loop on the music source; the music setting mutes it, also across a reload.
TEST_F(AudioManagerTest, TheSceneStartsItsMusicLoopAndTheSettingMutesIt) {
  seconds(0.3);
  ASSERT_TRUE(audio().music);
  SoundSource& m = *audio().music;
  EXPECT_TRUE(m.loop);
  EXPECT_TRUE(m.isPlaying());
  EXPECT_FALSE(m.mute);
  ASSERT_TRUE(m.clip());
  EXPECT_GE(m.clip()->length(), 30.f);
  comp<GameManager>("GameManager").set_music(false);
  EXPECT_TRUE(audio().music->mute);
  engine->requestReload();
  frames(1);
  seconds(0.3);
  ASSERT_TRUE(audio().music);
  EXPECT_TRUE(audio().music->mute) << "the new scene's music starts muted";
}

TEST(SoundFiles, EveryEffectIsAt44100HzAndStartsAndEndsAtRest) {
  // (The music loop is at 22.05 kHz: nothing in it needs more.)
  for (const auto& entry : std::filesystem::directory_iterator(std::string(GAME_ASSET_DIR) + "/sounds")) {
    if (entry.path().extension() != ".wav") continue;
    DiagLog log;
    auto clip = Clip::loadWav(entry.path().string(), log);
    ASSERT_TRUE(clip) << entry.path();
    if (entry.path().stem() != "Music") {
      EXPECT_EQ(clip->sampleRate(), 44100) << entry.path();
    }
    const auto& s = clip->samples();
    ASSERT_FALSE(s.empty());
    const std::string name = entry.path().stem().string();
    if (name == "Water" || name == "Music") {
      // A loop: the seam is no bigger a step than the sound takes anyway.
      EXPECT_LT(std::abs(int(s.front()) - int(s.back())), 3000) << name;
    } else {
      EXPECT_LT(std::abs(int(s.front())), 200) << name << ": fades in";
      EXPECT_LT(std::abs(int(s.back())), 200) << name << ": fades out";
    }
  }
}
