// What a sound output must provide. The audio system keeps every rule of playback (when a sound ends,
// pause, loop, game time); a device only starts, updates and stops voices. The null device outputs
// nothing; the OpenAL device (engine_openal) plays for real.
#pragma once
#include <cstdint>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Clip.h"
#include "platform/core/Math.h"

namespace eng {

struct VoiceParams {
  float gain = 1.f;          // 0 when muted
  float pitch = 1.f;
  bool loop = false;
  bool positional = false;   // false: heard at full gain wherever the listener is
  Vec3 offset{0.f};          // positional: where the sound is, in the listener's frame (x right, y up, z forward)
  float minDistance = 1.f;   // positional: full gain within this distance
  bool operator==(const VoiceParams&) const = default;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual std::string name() const = 0;
  // Starts the clip `offset` seconds in. Returns the voice's id, 0 when the device could not.
  virtual uint32_t start(const ClipPtr& clip, const VoiceParams& params, float offset) = 0;
  virtual void update(uint32_t voice, const VoiceParams& params) = 0;
  // Ends the voice; its id is not used again.
  virtual void stop(uint32_t voice) = 0;
  // Once a frame, after the updates.
  virtual void endFrame() {}
};

// Headless output: keeps the table of what would be heard, plays nothing. Deterministic, needs no sound card.
class NullAudioDevice : public AudioDevice {
 public:
  struct Voice {
    ClipPtr clip;
    VoiceParams params;
    float startOffset = 0.f;
  };

  NullAudioDevice() { voices_.reserve(32); }  // a busy moment's sounds, made room for ahead
  std::string name() const override { return "null"; }
  uint32_t start(const ClipPtr& clip, const VoiceParams& params, float offset) override;
  void update(uint32_t voice, const VoiceParams& params) override;
  void stop(uint32_t voice) override;

  // The voices sounding now, by id (ids only grow, so the list stays in id order). A flat list, so a sound
  // started mid-play reuses the room of those that ended.
  const std::vector<std::pair<uint32_t, Voice>>& voices() const { return voices_; }

 private:
  std::vector<std::pair<uint32_t, Voice>>::iterator find(uint32_t voice);
  std::vector<std::pair<uint32_t, Voice>> voices_;
  uint32_t next_ = 1;
};

}  // namespace eng
