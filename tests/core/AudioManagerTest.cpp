#include "GameFixture.h"
#include "core/AudioManager.h"
#include "core/GameManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Clip.h"
#include "platform/audio/SoundSource.h"
#include "platform/core/DiagLog.h"

#include <algorithm>
#include <cmath>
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
  EXPECT_GE(m.clip()->length(), 60.f);
  EXPECT_GE(m.clip()->sampleRate(), 44100);
  comp<GameManager>("GameManager").set_music(false);
  EXPECT_TRUE(audio().music->mute);
  engine->requestReload();
  frames(1);
  seconds(0.3);
  ASSERT_TRUE(audio().music);
  EXPECT_TRUE(audio().music->mute) << "the new scene's music starts muted";
}

namespace {

// RMS over a window of `window` samples from `at`, 0..1 of full scale.
double windowRms(const std::vector<int16_t>& s, size_t at, size_t window) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = at; i < at + window && i < s.size(); ++i, ++n) sum += (s[i] / 32768.0) * (s[i] / 32768.0);
  return n ? std::sqrt(sum / double(n)) : 0.0;
}
double db(double v) { return 20.0 * std::log10(std::max(v, 1e-9)); }

std::vector<std::filesystem::path> soundFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(GAME_ASSET_DIR) + "/sounds"))
    if (entry.path().extension() == ".wav" || entry.path().extension() == ".ogg") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

TEST(SoundFiles, EveryEffectIsAt44100HzAndStartsAndEndsAtRest) {
  for (const auto& path : soundFiles()) {
    DiagLog log;
    auto clip = Clip::loadFile(path.string(), log);
    ASSERT_TRUE(clip) << path;
    EXPECT_EQ(clip->sampleRate(), 44100) << path;
    const auto& s = clip->samples();
    ASSERT_FALSE(s.empty());
    const std::string name = path.stem().string();
    if (name == "Water" || name == "Music") {
      // A loop: the seam is no bigger a step than the sound takes anyway.
      EXPECT_LT(std::abs(int(s.front()) - int(s.back())), 3000) << name;
    } else {
      // Silent at both ends but for the codec's own faint noise (Vorbis leaves a little where the synthesised
      // sound had none): under -34 dB of full scale, far too small a step to click.
      const int rest = clip->compressed() ? 650 : 200;
      EXPECT_LT(std::abs(int(s.front())), rest) << name << ": fades in";
      EXPECT_LT(std::abs(int(s.back())), rest) << name << ": fades out";
    }
  }
}

TEST(SoundFiles, EveryEffectHitsAtOnce) {
  // An effect marks a moment: its loudness (2 ms windows) reaches half its top within 10 ms of the start.
  for (const auto& path : soundFiles()) {
    const std::string name = path.stem().string();
    if (name == "Water" || name == "Music") continue;  // loops, not moments
    DiagLog log;
    auto clip = Clip::loadFile(path.string(), log);
    ASSERT_TRUE(clip) << path;
    const auto& s = clip->samples();
    const size_t window = 88, hop = 22;  // 2 ms, 0.5 ms at 44.1 kHz
    double top = 0;
    for (size_t at = 0; at + window <= s.size(); at += hop) top = std::max(top, windowRms(s, at, window));
    double attack = -1;
    for (size_t at = 0; at + window <= s.size(); at += hop)
      if (windowRms(s, at, window) >= top * 0.5) {
        attack = double(at) / clip->sampleRate();
        break;
      }
    EXPECT_GE(attack, 0.0) << name;
    EXPECT_LT(attack, 0.010) << name << " takes " << attack * 1000 << " ms to reach half its loudness";
  }
}

TEST_F(AudioManagerTest, TheMusicSitsAbout6dBUnderTheEffects) {
  // As the scene plays them: each clip's RMS with its entry's volume. The music's against the effects' median.
  std::vector<double> effects;
  double music = 0;
  for (const Sound& entry : audio().sounds) {
    if (entry.name == "Water") continue;  // a quiet bed under everything
    ASSERT_FALSE(entry.clip.empty()) << entry.name;
    ClipPtr clip = engine->audio().clip(entry.clip.front());
    ASSERT_TRUE(clip) << entry.name;
    const auto& s = clip->samples();
    const double level = db(windowRms(s, 0, s.size()) * entry.volume);
    if (entry.name == "Music") music = level;
    else effects.push_back(level);
  }
  ASSERT_GE(effects.size(), 10u);
  std::sort(effects.begin(), effects.end());
  const double median = effects[effects.size() / 2];
  EXPECT_GT(median - music, 4.5) << "music " << music << " dB, effects' median " << median << " dB";
  EXPECT_LT(median - music, 8.0) << "music " << music << " dB, effects' median " << median << " dB";
}
