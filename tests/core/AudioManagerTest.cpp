#include "GameFixture.h"
#include "core/AudioManager.h"
#include "core/GameManager.h"
#include "platform/audio/SoundSource.h"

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
