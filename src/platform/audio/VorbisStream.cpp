/*
 * Compiles the stb_vorbis decoder into the engine and wraps it in two calls over an Ogg Vorbis
 * image held in memory. One reads the stream's shape and length, the other decodes all its
 * samples. Each opens its own decoder on the bytes and closes it on return, so the calls share no
 * state and can come in either order.
 */
#include "platform/audio/VorbisStream.h"

#include <climits>

// The decoder is someone else's code: its warnings are not ours to fix.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#pragma GCC diagnostic ignored "-Wtype-limits"
#endif
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace eng {

namespace {

struct Stream {
  stb_vorbis* v = nullptr;
  int error = 0;
  explicit Stream(std::span<const uint8_t> bytes) {
    // The decoder takes its length as an int; a larger input is never opened and leaves v null,
    // which both callers check.
    if (bytes.size() <= size_t(INT_MAX)) v = stb_vorbis_open_memory(bytes.data(), int(bytes.size()), &error, nullptr);
  }
  ~Stream() {
    if (v) stb_vorbis_close(v);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
};

}  // namespace

std::string probeVorbis(std::span<const uint8_t> bytes, VorbisInfo& info) {
  if (bytes.size() > size_t(INT_MAX)) return "too large";
  Stream s(bytes);
  if (!s.v) return "not an Ogg Vorbis stream we can read (decoder error " + std::to_string(s.error) + ")";
  stb_vorbis_info i = stb_vorbis_get_info(s.v);
  info.channels = i.channels;
  info.sampleRate = int(i.sample_rate);
  info.frames = stb_vorbis_stream_length_in_samples(s.v);
  if (info.frames == 0) return "no samples (or no readable last page)";
  return {};
}

std::vector<int16_t> decodeVorbis(std::span<const uint8_t> bytes, int channels) {
  std::vector<int16_t> out;
  Stream s(bytes);
  if (!s.v || channels < 1) return out;
  const size_t total = stb_vorbis_stream_length_in_samples(s.v);
  out.resize(total * size_t(channels));
  size_t done = 0;
  while (done < total) {
    // The buffer size is counted in single samples but the result in frames. With 1000 stereo
    // frames and 400 done, room is 1200 and writing goes on at index 800.
    const size_t room = (total - done) * size_t(channels);
    const int chunk = room > size_t(INT_MAX) ? INT_MAX : int(room);
    int got = stb_vorbis_get_samples_short_interleaved(s.v, channels, out.data() + done * size_t(channels), chunk);
    // Zero means the stream ended before its stated length; without the break the loop would never
    // finish.
    if (got <= 0) break;
    done += size_t(got);
  }
  // Cuts off the zeroed tail when fewer frames came out than the stream stated.
  out.resize(done * size_t(channels));
  return out;
}

}  // namespace eng
