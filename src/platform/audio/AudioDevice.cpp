/*
 * Keeps started voices in a list and changes or removes them by id; an id that is unknown or
 * already stopped is ignored.
 */
#include "platform/audio/AudioDevice.h"

#include <algorithm>

namespace eng {

uint32_t NullAudioDevice::start(const ClipPtr& clip, const VoiceParams& params, float offset) {
  uint32_t id = next_++;
  voices_.emplace_back(id, Voice{clip, params, offset});
  return id;
}

std::vector<std::pair<uint32_t, NullAudioDevice::Voice>>::iterator NullAudioDevice::find(uint32_t voice) {
  // The search gives the first id not below the one asked for: with 2 and 5 stored, 3 lands on 5,
  // which the equality test rejects.
  auto it = std::lower_bound(voices_.begin(), voices_.end(), voice, [](const auto& v, uint32_t id) { return v.first < id; });
  return it != voices_.end() && it->first == voice ? it : voices_.end();
}

void NullAudioDevice::update(uint32_t voice, const VoiceParams& params) {
  auto it = find(voice);
  if (it != voices_.end()) it->second.params = params;
}

void NullAudioDevice::stop(uint32_t voice) {
  auto it = find(voice);
  if (it != voices_.end()) voices_.erase(it);
}

}  // namespace eng
