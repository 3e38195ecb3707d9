// Every sound is played by name: a list of named sounds, a pool of reusable flat sources, positioned
// sounds and a music source that the music setting mutes.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {
class Clip;
class SoundSource;
}  // namespace eng

struct Sound {
  std::string name;
  std::vector<std::string> clip;  // sound files, one chosen at random per play
  float volume = 1.f;
  float pitch = 1.f;
  bool loop = false;
  eng::Ref<eng::SoundSource> source;  // not used by any operation

  Sound() = default;
  explicit Sound(std::string n) : name(std::move(n)), volume(1.f), pitch(1.f) {}
  static void describe(eng::RecordBuilder<Sound>& r);
};

class AudioManager : public eng::Component {
 public:
  static constexpr const char* kPoolPrefix = "AudioSource";

  std::vector<Sound> sounds;
  int32_t rand = 0;
  int32_t index = 0;
  int32_t totalAudioSource = 30;
  std::vector<eng::Ref<eng::SoundSource>> source;
  eng::Ref<eng::SoundSource> music;

  static void describe(eng::TypeBuilder<AudioManager>& t);
  void onCreate() override;

  void Play(const std::string& name);
  void PlaySoundAtPosition(const std::string& name, eng::SceneObject* worldposition);
  void PlayMusic(const std::string& musicName);
  void MusicOnOff();
  int32_t IndexAudioSource();

 private:
  const Sound* find(const std::string& name) const;
  std::shared_ptr<const eng::Clip> chooseClip(const Sound& s);
  std::shared_ptr<const eng::Clip> loadClip(const std::string& file) const;
};

// The static access point: forwards to the manager that registered last, while it exists.
class GlobalAudioPlayer {
 public:
  static eng::Ref<AudioManager> audioPlayer;
  static void Play(const std::string& name);
  static void PlaySoundAtPosition(const std::string& name, eng::SceneObject* worldposition);
  static void PlayMusic(const std::string& musicName);
  static void MusicOnOff();
};

// Destroys its own object after LifeTime seconds.
class TimeToLive : public eng::Component {
 public:
  float LifeTime = 1.f;
  static void describe(eng::TypeBuilder<TimeToLive>& t);
  void onStart() override;
  void DestroyGO();
};
