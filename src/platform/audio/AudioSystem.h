// The sound module: clips by path, the listener, and the playback of every sound source by game time.
// Output goes to an AudioDevice: the null device unless a real one is installed (OpenAL, engine_openal).
// isPlaying follows game time on every device: a time scale of 0 holds sounds as playing, while a real
// device keeps sounding in real time (simple, and what a pooled source's reuse depends on).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/Clip.h"
#include "platform/core/Handle.h"
#include "platform/engine/Engine.h"

namespace eng {

class SoundSource;
class SceneObject;

class AudioSystem : public EngineModule {
 public:
  explicit AudioSystem(Engine& engine);
  ~AudioSystem() override;
  // After the other modules, so the listener and sources have moved for this frame.
  int order() const override { return 100; }

  // nullptr puts the null device back. Sounds playing carry on, on the new device.
  void setDevice(std::unique_ptr<AudioDevice> device);
  AudioDevice& device() { return *device_; }

  // A clip by path under <assetDir>/sounds/ (an absolute path as it is), loaded once and cached by path.
  // Absent, with one error line on the first try, when the file is missing or bad.
  ClipPtr clip(const std::string& path);
  // Loads and caches a clip ahead of its first play, so that play reads no file and takes no memory. A file
  // that is missing or bad is left alone, silently: its first play tells it, as it would have.
  void preload(const std::string& path);
  static constexpr float kEagerDecodeSeconds = 10.f;
  std::string resolvePath(const std::string& path) const;
  void clearClips() { clips_.clear(); }

  // The object whose placement hears positioned sounds (the main camera). Absent: the world origin.
  void setListener(Ref<SceneObject> listener) { listener_ = listener; }
  Ref<SceneObject> listener() const { return listener_; }

  // A sound played by name (the game's sound list): one "sound" trace event.
  void notePlay(std::string_view name);

  // Sources playing or paused now.
  size_t voiceCount() const;

  void afterFrame(float dt) override;
  void sceneCleared() override;

 private:
  friend class SoundSource;
  struct Voice {
    bool used = false;
    Ref<SoundSource> owner;
    ClipPtr clip;
    bool paused = false;
    bool loop = false;
    float pitch = 1.f;
    double clipPos = 0.0;  // seconds into the clip at `anchor`
    double anchor = 0.0;   // game time
    uint32_t deviceVoice = 0;  // 0 while paused or when the device refused
    VoiceParams sent;
  };

  void play(SoundSource& s);
  void pause(SoundSource& s);
  void resume(SoundSource& s);
  void stop(SoundSource& s);
  bool isPlaying(const SoundSource& s);
  bool isPaused(const SoundSource& s);

  Voice* find(const SoundSource& s);
  // Brings a voice up to date with its source; false when it has ended (and is released).
  bool refresh(Voice& v, SoundSource& s);
  double now() const;
  double position(const Voice& v) const;
  float deviceOffset(const Voice& v) const;
  VoiceParams paramsFor(SoundSource& s, const Clip& clip);
  void release(Voice& v);

  Engine& engine_;
  std::unique_ptr<AudioDevice> device_;
  std::unordered_map<std::string, ClipPtr> clips_;
  std::unordered_set<uint64_t> warnedStereo_;
  Ref<SceneObject> listener_;
  std::vector<Voice> voices_;
  std::vector<int32_t> freeSlots_;
};

}  // namespace eng
