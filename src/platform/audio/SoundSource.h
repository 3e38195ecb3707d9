// A component that plays one clip: flat or positioned at its object, heard by the listener of the
// audio system. Playback follows game time: a sound ends after its clip length ÷ pitch of scaled time
// unless it loops, so a time scale of 0 holds it (the device's real output is not held; see AudioSystem).
#pragma once
#include <cstdint>
#include <string>

#include "platform/audio/Clip.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

class AudioSystem;

class SoundSource : public Component {
 public:
  static constexpr float kMinPitch = 0.01f;
  static constexpr float kMaxPitch = 10.f;

  // Settings. The clip is a path under the assets' sounds/ folder, read when the source plays. Changes
  // to the others while it plays count from the game time of the frame they are made in.
  std::string clipPath;
  float volume = 1.f;          // 0..1
  float pitch = 1.f;           // speed and length factor, kept within kMinPitch..kMaxPitch
  bool loop = false;
  bool mute = false;           // keeps playing, silently
  bool playOnCreation = true;  // plays when the component is created (if it has a clip)
  float spatialBlend = 0.f;    // 0 flat (full volume anywhere), 1 positioned at the object
  float minDistance = 1.f;     // positioned: full volume within this distance of the listener

  static void describe(TypeBuilder<SoundSource>& t);

  // The clip it plays; absent when none is set or the file could not be loaded.
  ClipPtr clip();
  // Setting the clip stops what plays.
  void setClip(ClipPtr clip);
  void setClip(std::string path);

  // Plays the clip from its start (restarting it if it plays).
  void play();
  // Holds the sound where it is; resume() goes on from there, play() starts over.
  void pause();
  void resume();
  void stop();
  bool isPlaying() const;
  bool isPaused() const;

  void onCreate() override;
  void onDeactivate() override;  // an inactive object is silent
  void onDestroy() override;

 private:
  friend class AudioSystem;
  AudioSystem& audio() const;
  ClipPtr clip_;
  std::string resolved_;  // the clipPath that clip_ came from
  int32_t voice_ = -1;    // the audio system's slot, checked against its owner
};

}  // namespace eng
