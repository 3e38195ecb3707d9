/*
 * Plays sounds through a SoundSource on an engine stepped by hand, and checks both what the source
 * says of itself and which voices the silent NullAudioDevice holds. Time moves only by runFrame,
 * 0.02 s a frame, so the end of a sound falls on a known frame: most timing tests run to one frame
 * short of it, expect the sound to be playing, then step once more. Sources push their settings to
 * the device as voice parameters, which is where the tests read pitch, gain and position. The
 * clips are made in code, except where loading from a file is the point.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Scene.h"
#include "platform/time/Scheduler.h"

using namespace eng;

namespace {

// `seconds` of a quiet ramp at 1000 frames a second: frame counts and lengths stay round.
EngineConfig config(std::string assetDir = "") {
  EngineConfig c;
  c.assetDir = std::move(assetDir);
  c.captureLog = true;
  return c;
}

// Adding 0.5 before the cast rounds to the nearest frame, so a product just under a whole number
// does not lose one. A second of stereo is 1000 frames but 2000 samples. At this rate an engine
// frame of 0.02 s covers 20 clip frames at pitch 1.
ClipPtr makeClip(float seconds, int channels = 1, std::string name = "test") {
  size_t frames = size_t(seconds * 1000.f + 0.5f);
  std::vector<int16_t> s(frames * size_t(channels));
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(i % 200);
  return Clip::fromSamples(std::move(s), channels, 1000, std::move(name));
}

// Every test gets a fresh engine, so voices and log counts start from nothing. The engine types
// are registered before any test body runs, which the lookup by type name further down needs.
struct SoundSourceTest : ::testing::Test {
  void SetUp() override {
    registerEngineTypes();
    engine.runFrame(0.02);  // game time away from zero
  }
  // The clip is set after the component is added to a live object, so nothing starts until the
  // test calls play(). A parent is passed when the test is about what happens above the speaker.
  SoundSource& source(ClipPtr clip, SceneObject* parent = nullptr) {
    SceneObject& o = scene.create("Speaker", parent);
    auto& s = o.add<SoundSource>();
    s.setClip(std::move(clip));
    return s;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.runFrame(0.02);
  }
  // Casting to a reference makes a wrong device type throw here, rather than pass a null pointer
  // on to the checks.
  NullAudioDevice& device() { return dynamic_cast<NullAudioDevice&>(engine.audio().device()); }

  // Declared before scene, which binds to it: members are built in the order they are declared.
  Engine engine{config()};
  Scene& scene = engine.scene();
};

TEST_F(SoundSourceTest, PlaysForLengthOverPitchOfGameTimeThenStops) {
  struct Case {
    float pitch;
    int framesToEnd;  // 1 s clip, 0.02 s frames
  };
  // The frame counts are length / pitch / 0.02: at pitch 2 a 1 s clip lasts 0.5 s, or 25 frames.
  // Each round has to end silent, because the next one expects exactly one voice and reads the
  // first in the list.
  for (Case c : {Case{1.f, 50}, Case{2.f, 25}, Case{0.5f, 100}}) {
    SCOPED_TRACE(c.pitch);
    SoundSource& s = source(makeClip(1.f));
    s.pitch = c.pitch;
    s.play();
    EXPECT_TRUE(s.isPlaying());
    ASSERT_EQ(device().voices().size(), 1u);
    EXPECT_FLOAT_EQ(device().voices().begin()->second.params.pitch, c.pitch);
    frames(c.framesToEnd - 1);
    EXPECT_TRUE(s.isPlaying());
    frames(1);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(device().voices().empty());
    s.play();  // a finished source plays again from the start
    frames(c.framesToEnd - 1);
    EXPECT_TRUE(s.isPlaying());
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(device().voices().empty());
  }
  // A change of pitch mid-play, made in the frame as game code makes it, keeps the part already played
  // at the old pitch: 0.4 s, then 0.6 s at 2.
  SoundSource& s = source(makeClip(1.f));
  s.play();
  // The call falls due inside the 20th frame, which ends at 0.4 s. The 0.6 s of clip left then
  // takes 0.3 s at pitch 2, so 15 frames: 14 still playing and one to finish.
  engine.scheduler().after(0.39f, [&] { s.pitch = 2.f; });
  frames(20);
  frames(14);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_FLOAT_EQ(device().voices().begin()->second.params.pitch, 2.f);
  frames(1);
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(SoundSourceTest, LoopKeepsPlayingAndLeavingTheLoopFinishesThePass) {
  SoundSource& s = source(makeClip(1.f));
  s.loop = true;
  s.play();
  frames(115);  // 2.3 s: three tenths into the third pass
  EXPECT_TRUE(s.isPlaying());
  EXPECT_TRUE(device().voices().begin()->second.params.loop);
  // The pass under way is 0.3 s old, so 0.7 s remain: 35 frames, with the end on the last.
  s.loop = false;
  frames(34);
  EXPECT_TRUE(s.isPlaying());
  frames(1);
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(SoundSourceTest, PauseHoldsThePlaceAndResumeGoesOn) {
  SoundSource& s = source(makeClip(1.f));
  s.play();
  frames(20);
  s.pause();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(s.isPaused());
  // A paused source gives up its voice, so the device has nothing to hold; the source itself
  // remembers the place.
  EXPECT_TRUE(device().voices().empty());
  // Four seconds, far longer than the clip, so a pause that let time run on would end it.
  frames(200);
  EXPECT_TRUE(s.isPaused());
  s.resume();
  EXPECT_TRUE(s.isPlaying());
  ASSERT_EQ(device().voices().size(), 1u);
  // Resuming opens a new voice, started at the 20 frames x 0.02 s = 0.4 s already played. The 0.6
  // s left are the 30 frames below.
  EXPECT_NEAR(device().voices().begin()->second.startOffset, 0.4f, 1e-4f);
  frames(29);
  EXPECT_TRUE(s.isPlaying());
  frames(1);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_FALSE(s.isPaused());
  s.resume();  // nothing to resume
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(SoundSourceTest, TimeScaleZeroHoldsSoundsAsPlaying) {
  SoundSource& s = source(makeClip(1.f));
  s.play();
  frames(25);
  engine.time().timeScale = 0.f;
  // Ten seconds of frames that add no game time. Unlike a pause, the voice stays on the device and
  // the source still counts as playing, so the half second left takes 25 frames once the scale is
  // back.
  frames(500);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_EQ(device().voices().size(), 1u);
  engine.time().timeScale = 1.f;
  frames(24);
  EXPECT_TRUE(s.isPlaying());
  frames(1);
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(SoundSourceTest, PlaysOnCreationFromItsClipFile) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / "sound_source_assets";
  fs::create_directories(root / "sounds");
  auto wav = makeClip(0.5f)->encodeWav();
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the engine reads it.
  std::ofstream(root / "sounds" / "tone.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));

  Engine e(config(root.string()));
  // Read ahead of its first play (as a sound manager does at load), it is the clip plays get.
  e.audio().preload("tone.wav");
  const ClipPtr preloaded = e.audio().clip("tone.wav");
  ASSERT_TRUE(preloaded);
  for (bool onCreation : {true, false}) {
    SCOPED_TRACE(onCreation);
    Scene& sc = e.scene();
    // Without staging the component would be created before clipPath and playOnCreation are set.
    // integrate() then runs the creation hooks with both in place.
    sc.beginStaging();  // as the scene loader builds objects: settings first, hooks after
    SceneObject& o = sc.create("Ambience");
    auto& s = o.add<SoundSource>();
    s.clipPath = "tone.wav";
    s.playOnCreation = onCreation;
    sc.endStaging();
    sc.integrate(o);
    EXPECT_EQ(s.isPlaying(), onCreation);
    ASSERT_TRUE(s.clip());
    // The same clip object, not an equal one: the path must resolve to the cached clip.
    EXPECT_EQ(s.clip(), preloaded);
    EXPECT_FLOAT_EQ(s.clip()->length(), 0.5f);
  }
  // Added in code to a live object it has no clip yet when created: it stays quiet.
  auto& late = e.scene().create("Late").add<SoundSource>();
  late.setClip("tone.wav");
  EXPECT_FALSE(late.isPlaying());
  late.play();
  EXPECT_TRUE(late.isPlaying());
  EXPECT_EQ(e.log().count(LogLevel::Error), 0u);
  fs::remove_all(root);
}

TEST_F(SoundSourceTest, AnObjectThatGoesSilencesItsSound) {
  enum class Way { DestroySelf, DestroyParent, DeactivateParent, Disable };
  for (Way way : {Way::DestroySelf, Way::DestroyParent, Way::DeactivateParent, Way::Disable}) {
    SCOPED_TRACE(int(way));
    SceneObject& parent = scene.create("Manager");
    Ref<SceneObject> parentRef(&parent);
    SoundSource& s = source(makeClip(1.f), &parent);
    // Looping rules out a sound that simply ran to its end, so an empty device can be put down to
    // the way chosen.
    s.loop = true;
    s.play();
    Ref<SoundSource> ref(&s);
    frames(1);
    ASSERT_EQ(device().voices().size(), 1u);
    switch (way) {
      case Way::DestroySelf: scene.destroy(s.object()); break;
      case Way::DestroyParent: scene.destroy(parent); break;
      case Way::DeactivateParent: parent.setActive(false); break;
      case Way::Disable: s.setEnabled(false); break;
    }
    // The checks come after a full frame, so a destroy or a deactivation has had one to take
    // effect.
    frames(1);
    EXPECT_TRUE(device().voices().empty());
    EXPECT_EQ(engine.audio().voiceCount(), 0u);
    // Destroying the object or its parent takes the source with it and the reference turns empty.
    // After deactivating or disabling it is still there and must say that it is not playing.
    if (ref) {
      EXPECT_FALSE(ref->isPlaying());
    }
    // Goes through the reference because one of the ways has already destroyed the parent; the
    // plain reference would then be stale.
    scene.destroy(parentRef);
    frames(1);
  }
}

TEST_F(SoundSourceTest, PlayingOnAnInactiveObjectWarnsAndStaysQuiet) {
  SoundSource& s = source(makeClip(1.f));
  s.object().setActive(false);
  s.play();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(engine.log().contains("SoundSource on 'Speaker': cannot play on an inactive object", LogLevel::Warning));
}

TEST_F(SoundSourceTest, PositionedSoundsArePlacedInTheListenersFrame) {
  SceneObject& camera = scene.create("Camera");
  camera.placement().setPosition({0, 0, 10});
  camera.placement().setEulerDeg({0, 180, 0});  // looking back toward the origin
  engine.audio().setListener(&camera);
  SoundSource& s = source(makeClip(1.f));
  s.placement().setPosition({2, 1, 0});
  s.spatialBlend = 1.f;
  s.minDistance = 4.f;
  s.volume = 0.5f;
  s.play();
  // Held across the frame below, so the later checks also need the same voice to be updated in
  // place and not replaced.
  const auto& v = device().voices().begin()->second;
  EXPECT_TRUE(v.params.positional);
  EXPECT_FLOAT_EQ(v.params.minDistance, 4.f);
  EXPECT_FLOAT_EQ(v.params.gain, 0.5f);
  // 10 ahead; world +x is the listener's left.
  EXPECT_NEAR(glm::distance(v.params.offset, Vec3(-2, 1, 10)), 0.f, 1e-4f);

  s.spatialBlend = 0.5f;  // halfway to the ear
  s.mute = true;
  camera.placement().setPosition({0, 0, 20});
  // Changes to blend, mute and camera reach the voice in a frame. The speaker is now 20 ahead, at
  // (-2, 1, 20) for the listener, and half the blend halves that to (-1, 0.5, 10).
  frames(1);
  EXPECT_NEAR(glm::distance(v.params.offset, Vec3(-1, 0.5f, 10)), 0.f, 1e-4f);
  EXPECT_FLOAT_EQ(v.params.gain, 0.f);
  EXPECT_TRUE(s.isPlaying());  // muted sounds go on
}

TEST_F(SoundSourceTest, StereoOnAPositionedSourceWarnsOncePerClipAndPlaysFlat) {
  ClipPtr stereo = makeClip(1.f, 2, "duet.wav");
  // The first two share one stereo clip, so the single warning expected after four stereo plays
  // shows it is counted by clip, not by source or play. The mono one shows that positioning still
  // works beside them.
  std::vector<SoundSource*> sources = {&source(stereo), &source(stereo), &source(makeClip(1.f, 1))};
  for (auto* s : sources) s->spatialBlend = 1.f;
  for (int round = 0; round < 2; ++round)
    for (auto* s : sources) s->play();
  frames(2);
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 1u);
  EXPECT_TRUE(engine.log().contains("sound clip 'duet.wav' is stereo: positioned sounds need mono clips; it plays flat", LogLevel::Warning));
  // Six plays leave three voices: playing a source again replaces its voice instead of adding one.
  ASSERT_EQ(device().voices().size(), 3u);
  int positional = 0;
  for (auto& [id, v] : device().voices()) {
    EXPECT_EQ(v.params.positional, v.clip->channels() == 1);
    positional += v.params.positional;
  }
  EXPECT_EQ(positional, 1);
}

TEST_F(SoundSourceTest, AMissingClipFileIsReportedOnceAndPlaysNothing) {
  engine.audio().preload("nothing-here.wav");  // read ahead, it tells nothing: the first play does
  EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
  auto& s = scene.create("Speaker").add<SoundSource>();
  s.clipPath = "nothing-here.wav";
  for (int i = 0; i < 3; ++i) s.play();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(engine.log().count(LogLevel::Error), 1u);
  EXPECT_TRUE(engine.log().contains("sounds/nothing-here.wav': cannot be opened", LogLevel::Error));
}

// Scene files reach the component by name, so these strings are part of their format: renaming a
// setting or operation breaks the lookup. The operations run in an order where each needs the
// state the one before left, as Resume needs a paused source.
TEST_F(SoundSourceTest, SceneDataDrivesItBySettingsAndOperations) {
  const ComponentType* t = TypeRegistry::global().find("SoundSource");
  ASSERT_TRUE(t);
  for (const char* name : {"clip", "volume", "pitch", "loop", "mute", "playOnCreation", "spatialBlend", "minDistance"})
    EXPECT_TRUE(t->findSetting(name)) << name;
  SoundSource& s = source(makeClip(1.f));
  ASSERT_TRUE(callOperation(s, "Play"));
  EXPECT_TRUE(s.isPlaying());
  ASSERT_TRUE(callOperation(s, "Pause"));
  EXPECT_TRUE(s.isPaused());
  ASSERT_TRUE(callOperation(s, "Resume"));
  EXPECT_TRUE(s.isPlaying());
  ASSERT_TRUE(callOperation(s, "Stop"));
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(SoundSourceTest, ANewDeviceTakesOverWhatPlays) {
  SoundSource& s = source(makeClip(1.f));
  s.play();
  frames(30);
  auto fresh = std::make_unique<NullAudioDevice>();
  // Taken before the move, since the pointer is empty afterwards and the audio system owns the
  // device.
  NullAudioDevice& next = *fresh;
  engine.audio().setDevice(std::move(fresh));
  ASSERT_EQ(next.voices().size(), 1u);
  // The new device starts at the 30 frames x 0.02 s already played, and the last 0.4 s end 20
  // frames later as if nothing had changed.
  EXPECT_NEAR(next.voices().begin()->second.startOffset, 0.6f, 1e-4f);
  frames(20);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(next.voices().empty());
}

TEST_F(SoundSourceTest, NamedPlaysGoToTheTrace) {
  // Capture goes on before the play is noted, so that its line is there to be read back.
  engine.trace().captureInMemory(true);
  engine.audio().notePlay("Win");
  EXPECT_NE(engine.trace().text().find("\"event\":\"sound\",\"name\":\"Win\""), std::string::npos) << engine.trace().text();
}

TEST_F(SoundSourceTest, SceneReloadSilencesEverything) {
  SoundSource& s = source(makeClip(1.f));
  s.loop = true;
  s.play();
  // The source goes with the cleared scene, so the checks after this ask the device and the audio
  // system and no longer touch s.
  engine.loadScene();  // no loader installed: the scene is cleared and the load fails with a line
  EXPECT_TRUE(device().voices().empty());
  EXPECT_EQ(engine.audio().voiceCount(), 0u);
}

}  // namespace
