// Ogg Vorbis through stb_vorbis (Debian's libstb-dev ships its source as a header): compiled into the engine
// itself, so the desktop, headless and browser builds decode with the same code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace eng {

struct VorbisInfo {
  int channels = 0;
  int sampleRate = 0;
  size_t frames = 0;  // samples per channel, from the stream's last page
};

// Reads the stream's headers and its length without decoding it; an empty result means a stream we can play.
std::string probeVorbis(std::span<const uint8_t> bytes, VorbisInfo& info);
// The whole stream as interleaved 16-bit samples of `channels` channels (empty when it cannot be decoded).
std::vector<int16_t> decodeVorbis(std::span<const uint8_t> bytes, int channels);

}  // namespace eng
