#include "platform/audio/AudioDevice.h"

namespace eng {

uint32_t NullAudioDevice::start(const ClipPtr& clip, const VoiceParams& params, float offset) {
  uint32_t id = next_++;
  voices_[id] = Voice{clip, params, offset};
  return id;
}

void NullAudioDevice::update(uint32_t voice, const VoiceParams& params) {
  auto it = voices_.find(voice);
  if (it != voices_.end()) it->second.params = params;
}

void NullAudioDevice::stop(uint32_t voice) { voices_.erase(voice); }

}  // namespace eng
