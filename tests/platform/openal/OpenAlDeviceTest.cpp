/*
 * Runs the OpenAL device on OpenAL Soft's null driver, so voices pass through the real library.
 * One scripted session is played by an engine holding that device and by one left with its
 * default, and both must report the same isPlaying states frame by frame. Other cases watch the
 * device's counts of sounding voices and clip buffers, and the fallback when no output opens.
 * Tests that hand the device to the audio system take a plain reference first, because the move
 * empties their own pointer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundSource.h"
#include "platform/audio/openal/OpenAlDevice.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Scene.h"
#include "platform/time/Scheduler.h"

using namespace eng;

namespace {

// Adding a half before the cast rounds to the nearest frame: 0.05 s at 22050 Hz is 1102.5 frames
// and becomes 1103.
ClipPtr makeClip(float seconds, int channels = 1, int rate = 22050) {
  size_t frames = size_t(seconds * float(rate) + 0.5f);
  std::vector<int16_t> s(frames * size_t(channels));
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t((i % 100) * 50);
  return Clip::fromSamples(std::move(s), channels, rate, "tone");
}

EngineConfig quietConfig() {
  EngineConfig c;
  c.captureLog = true;
  return c;
}

// OpenAL Soft's own silent output: real mixing, no sound card. Tests skip where even that will not open.
std::unique_ptr<OpenAlDevice> openNullOutput(Engine& engine, std::string& why) {
  // Has to be set before the device opens; the last argument replaces any value already in the
  // environment.
  setenv("ALSOFT_DRIVERS", "null", 1);
  return OpenAlDevice::open(engine.log(), &why);
}

// A script of plays, pauses, a pitch change, a frozen stretch and a destroyed object; what isPlaying
// says each frame, source by source.
std::string playScript(Engine& engine) {
  registerEngineTypes();
  Scene& scene = engine.scene();
  auto add = [&](const char* name, ClipPtr clip) -> SoundSource& {
    auto& s = scene.create(name).add<SoundSource>();
    s.setClip(std::move(clip));
    return s;
  };
  // At pitch 2 this 0.5 s clip lasts only 0.25 s of game time.
  SoundSource& shot = add("Shot", makeClip(0.5f));
  SoundSource& loop = add("Loop", makeClip(0.3f));
  SoundSource& wide = add("Wide", makeClip(0.4f, 2));
  SoundSource& gone = add("Gone", makeClip(2.f));
  shot.pitch = 2.f;
  loop.loop = true;
  wide.spatialBlend = 1.f;
  // Gone's object is destroyed at frame 70, so it is read through a Ref that is tested first; the
  // other three objects live to the end.
  Ref<SoundSource> goneRef(&gone);
  std::string out;
  for (int f = 0; f < 120; ++f) {
    // Shot, restarted at frame 30, has used 0.2 s of its 0.25 s when time freezes at 40, so its
    // end falls after the thaw at 60. Started at 90 with pitch 0.5 it lasts 1 s and is still
    // playing when the script ends.
    switch (f) {
      case 1: shot.play(); loop.play(); wide.play(); gone.play(); break;
      case 10: loop.pause(); break;
      case 30: loop.resume(); shot.play(); break;
      case 40: engine.time().timeScale = 0.f; break;
      case 60: engine.time().timeScale = 1.f; wide.play(); break;
      case 70: scene.destroy(gone.object()); break;
      case 80: loop.loop = false; break;
      case 90: shot.pitch = 0.5f; shot.play(); break;
    }
    engine.runFrame(0.02);
    for (SoundSource* s : {&shot, &loop, &wide}) out += s->isPlaying() ? '1' : '0';
    out += goneRef && goneRef->isPlaying() ? '1' : '0';
    out += ' ';
  }
  return out;
}

TEST(OpenAlDevice, KeepsTheGameTimeRulesOfTheNullDevice) {
  Engine real(quietConfig());
  std::string why;
  auto device = openNullOutput(real, why);
  if (!device) GTEST_SKIP() << why;
  OpenAlDevice& al = *device;
  real.audio().setDevice(std::move(device));
  Engine headless(quietConfig());
  std::string expected = playScript(headless);
  EXPECT_EQ(playScript(real), expected);
  // Two runs that never played anything would also match, so at least one source must have
  // sounded.
  EXPECT_NE(expected.find('1'), std::string::npos);
  EXPECT_EQ(al.soundingCount(), real.audio().voiceCount());
}

TEST(OpenAlDevice, RealOutputFollowsPlayPauseAndTheEndByGameTime) {
  Engine engine(quietConfig());
  std::string why;
  auto device = openNullOutput(engine, why);
  if (!device) GTEST_SKIP() << why;
  OpenAlDevice& al = *device;
  engine.audio().setDevice(std::move(device));
  registerEngineTypes();
  auto& s = engine.scene().create("Speaker").add<SoundSource>();
  s.setClip(makeClip(1.f));
  s.play();
  EXPECT_EQ(al.soundingCount(), 1u);
  // Ten frames use 0.2 s of the 1 s clip; the 40 frames after the resume supply the other 0.8 s.
  for (int i = 0; i < 10; ++i) engine.runFrame(0.02);
  s.pause();
  EXPECT_EQ(al.soundingCount(), 0u);
  s.resume();
  EXPECT_EQ(al.soundingCount(), 1u);
  // The run goes faster than real time: the game's clock, not the mixer, ends the sound.
  for (int i = 0; i < 40; ++i) engine.runFrame(0.02);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(al.soundingCount(), 0u);
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 0u);
}

TEST(OpenAlDevice, PlaysEveryClipShapeAndFreesBuffersOfClipsNobodyHolds) {
  Engine engine(quietConfig());
  std::string why;
  auto device = openNullOutput(engine, why);
  if (!device) GTEST_SKIP() << why;
  EXPECT_EQ(device->name().rfind("OpenAL: ", 0), 0u) << device->name();
  VoiceParams flat;
  VoiceParams placed;
  placed.positional = true;
  placed.offset = {1, 0, 3};
  placed.minDistance = 4.f;
  std::vector<uint32_t> voices;
  {
    ClipPtr shapes[] = {makeClip(0.05f), makeClip(0.05f, 2, 44100), makeClip(0.05f, 1, 8000)};
    for (auto& c : shapes) voices.push_back(device->start(c, flat, 0.f));
    // Reuses the first clip, so four voices share three buffers.
    voices.push_back(device->start(shapes[0], placed, 0.01f));
    for (uint32_t v : voices) EXPECT_NE(v, 0u);
    EXPECT_EQ(device->bufferCount(), 3u);
  }
  // OpenAL's mixer ends a short clip by itself in real time.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (device->sounding(voices[0]) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(device->sounding(voices[0]));
  for (uint32_t v : voices) device->stop(v);
  // The clip array is out of scope and the voices are stopped, so nothing here holds the clips any
  // more.
  device->endFrame();
  EXPECT_EQ(device->bufferCount(), 0u);
}

TEST(OpenAlDeviceFallback, NoSoundDeviceKeepsTheNullDeviceWithOneInfoLine) {
  // The threadsafe style runs the test binary again for the child; a plain fork could inherit an
  // OpenAL library that earlier tests had already set up.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process, so OpenAL reads the driver list anew: a driver that does not exist opens nothing.
  EXPECT_EXIT(
      {
        setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
        Engine engine(quietConfig());
        bool real = useOpenAlDevice(engine);
        bool isNull = dynamic_cast<NullAudioDevice*>(&engine.audio().device()) != nullptr;
        bool oneLine = engine.log().count(LogLevel::Info) == 1 && engine.log().contains("no sound device", LogLevel::Info) &&
                       engine.log().lines().size() == 1;
        std::exit(!real && isNull && oneLine ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
