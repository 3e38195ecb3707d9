/*
 * Builds clips from files, bytes or raw samples, and writes them back as 16-bit WAV. loadFile
 * reads the whole file and picks parseOgg or parseWav by its first four bytes; both report a
 * failure as a null clip plus a text, which loadFile logs with the path. WAV audio becomes 16-bit
 * samples at once, while Ogg stays compressed until samples() first needs it. Every route checks
 * the format before constructing, so a clip has one or two channels and a rate from 1 to
 * kMaxSampleRate.
 */
#include "platform/audio/Clip.h"

#include <atomic>
#include <cassert>
#include <fstream>
#include <iterator>

#include "platform/audio/VorbisStream.h"
#include "platform/core/DiagLog.h"

namespace eng {

namespace {

// Atomic, so clips built on different threads still get distinct ids; the first is 1.
std::atomic<uint64_t> nextClipId{1};

// Little-endian whatever the host's order: bytes 10 00 00 00 (hex) give 16. Each byte is widened
// before its shift, since a top byte of 0x80 or more would overflow a signed int.
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
bool is4(const uint8_t* p, const char* tag) { return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3]; }
// A chunk id for a message: unprintable bytes shown as '?'.
std::string tagText(const uint8_t* p) {
  std::string s(4, '?');
  for (int i = 0; i < 4; ++i)
    if (p[i] >= 32 && p[i] < 127) s[i] = char(p[i]);
  return s;
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, uint16_t(v));
  put16(out, uint16_t(v >> 16));
}
void putTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

struct Format {
  int channels = 0;
  int rate = 0;
  int bits = 0;
  int align = 0;
};

// Reads a 'fmt ' chunk body; empty string when it describes PCM we can play.
std::string readFormat(const uint8_t* p, uint32_t size, Format& f) {
  // The fields below reach up to byte 15, so 16 bytes must be there before any is read.
  if (size < 16) return "'fmt ' chunk too short (" + std::to_string(size) + " bytes)";
  uint16_t tag = u16(p);
  uint16_t channels = u16(p + 2);
  uint32_t rate = u32(p + 4);
  uint32_t byteRate = u32(p + 8);
  uint16_t align = u16(p + 12);
  uint16_t bits = u16(p + 14);
  if (tag == 0xFFFE) {  // extensible: the real format is the sub-format's first two bytes
    if (size < 40) return "extensible 'fmt ' chunk too short (" + std::to_string(size) + " bytes)";
    tag = u16(p + 24);
  }
  if (tag != 1) return "not PCM (format tag " + std::to_string(tag) + "); only 8 or 16-bit PCM is supported";
  if (channels == 0) return "zero channels";
  if (channels > 2) return std::to_string(channels) + " channels; only mono and stereo are supported";
  if (bits != 8 && bits != 16) return std::to_string(bits) + " bits per sample; only 8 or 16 are supported";
  if (rate == 0 || rate > uint32_t(Clip::kMaxSampleRate)) return "sample rate " + std::to_string(rate) + " out of range";
  // Channels and bits are already limited here, so align ends up at least 1 and parseWav can
  // divide by it. Stereo 16-bit gives 2 * 16 / 8 = 4.
  if (align != channels * bits / 8)
    return "block align " + std::to_string(align) + " does not match " + std::to_string(channels) + " channel(s) of " + std::to_string(bits) + " bits";
  if (byteRate != rate * align) return "byte rate " + std::to_string(byteRate) + " does not match " + std::to_string(rate) + " Hz";
  // Written only once all checks pass; a rejected chunk leaves f untouched.
  f = {channels, int(rate), bits, align};
  return {};
}

}  // namespace

// The count reads samples_ after the move, so samples_ must be declared before frames_ in the
// class. Callers guarantee a nonzero channel count; 6 stereo samples make 3 frames.
Clip::Clip(std::vector<int16_t> samples, int channels, int sampleRate, std::string name)
    : samples_(std::move(samples)),
      frames_(samples_.size() / size_t(channels)),
      channels_(channels),
      sampleRate_(sampleRate),
      name_(std::move(name)),
      id_(nextClipId++) {}

// Leaves samples_ empty; the frame count comes from the probe, so the length is known without
// decoding.
Clip::Clip(std::vector<uint8_t> encoded, size_t frames, int channels, int sampleRate, std::string name)
    : encoded_(std::move(encoded)), frames_(frames), channels_(channels), sampleRate_(sampleRate), name_(std::move(name)), id_(nextClipId++) {}

// An empty encoded_ means the samples were given at construction. Otherwise the first call decodes
// while concurrent callers wait, and later calls return the same vector.
const std::vector<int16_t>& Clip::samples() const {
  if (!encoded_.empty())
    std::call_once(decoded_, [this] {
      samples_ = decodeVorbis(encoded_, channels_);
      // The stream's own length rules: a short decode is padded with silence, a long one cut.
      samples_.resize(frames_ * size_t(channels_), 0);
    });
  return samples_;
}

std::shared_ptr<const Clip> Clip::parseOgg(std::span<const uint8_t> bytes, std::string name, std::string* error) {
  VorbisInfo info;
  std::string why = probeVorbis(bytes, info);
  if (why.empty()) {
    if (info.channels < 1 || info.channels > 2) why = std::to_string(info.channels) + " channels; only mono and stereo are supported";
    else if (info.sampleRate <= 0 || info.sampleRate > kMaxSampleRate) why = "sample rate " + std::to_string(info.sampleRate) + " out of range";
    else if (info.frames == 0) why = "no samples";
  }
  if (!why.empty()) {
    if (error) *error = why;
    return nullptr;
  }
  // Copies the bytes, as decoding happens later and the caller's buffer may be gone by then.
  return std::shared_ptr<const Clip>(
      new Clip(std::vector<uint8_t>(bytes.begin(), bytes.end()), info.frames, info.channels, info.sampleRate, std::move(name)));
}

std::shared_ptr<const Clip> Clip::fromSamples(std::vector<int16_t> samples, int channels, int sampleRate, std::string name) {
  // The channel test comes first, so the modulo never divides by zero. Five stereo samples fail (5
  // % 2 = 1); an empty vector passes as a clip of no frames.
  bool ok = (channels == 1 || channels == 2) && sampleRate > 0 && sampleRate <= kMaxSampleRate && samples.size() % size_t(channels) == 0;
  assert(ok && "a clip needs 1 or 2 channels, a sample rate and whole frames");
  if (!ok) return nullptr;
  return std::shared_ptr<const Clip>(new Clip(std::move(samples), channels, sampleRate, std::move(name)));
}

std::shared_ptr<const Clip> Clip::parseWav(std::span<const uint8_t> bytes, std::string name, std::string* error) {
  auto fail = [&](std::string what) -> std::shared_ptr<const Clip> {
    if (error) *error = std::move(what);
    return nullptr;
  };
  const uint8_t* b = bytes.data();
  const uint64_t size = bytes.size();
  if (size < 12) return fail("too short for a RIFF header (" + std::to_string(size) + " bytes)");
  if (!is4(b, "RIFF")) return fail("not a RIFF file");
  if (!is4(b + 8, "WAVE")) return fail("not a WAVE file (form '" + tagText(b + 8) + "')");
  // Held in 64 bits, so adding 8 cannot wrap even for the largest 32-bit size.
  const uint64_t riff = u32(b + 4);
  if (riff < 4) return fail("malformed RIFF size " + std::to_string(riff));
  if (riff + 8 > size) return fail("truncated: the header says " + std::to_string(riff + 8) + " bytes, the file has " + std::to_string(size));
  const uint64_t end = riff + 8;  // bytes past the RIFF form are not ours

  Format fmt;
  bool haveFmt = false;
  const uint8_t* data = nullptr;
  uint64_t dataSize = 0;
  uint64_t pos = 12;
  while (pos < end) {
    if (end - pos < 8) return fail("truncated chunk header at byte " + std::to_string(pos));
    const uint8_t* head = b + pos;
    const uint64_t chunk = u32(head + 4);
    const uint64_t body = pos + 8;
    // Compared by subtraction against what is left; body cannot exceed end, because 8 header bytes
    // were just confirmed. Past this check the whole chunk body is readable.
    if (chunk > end - body)
      return fail("truncated: chunk '" + tagText(head) + "' says " + std::to_string(chunk) + " bytes, " + std::to_string(end - body) + " remain");
    if (is4(head, "fmt ")) {
      if (haveFmt) return fail("two 'fmt ' chunks");
      std::string why = readFormat(b + body, uint32_t(chunk), fmt);
      if (!why.empty()) return fail(why);
      haveFmt = true;
    } else if (is4(head, "data")) {
      // The order matters: the frame check below needs fmt.align, which is 0 until the format has
      // been read.
      if (!haveFmt) return fail("'data' chunk before the 'fmt ' chunk");
      if (data) return fail("two 'data' chunks");
      if (chunk == 0) return fail("no samples");
      if (chunk % uint64_t(fmt.align) != 0)
        return fail("data size " + std::to_string(chunk) + " is not a whole number of " + std::to_string(fmt.align) + "-byte frames");
      data = b + body;
      dataSize = chunk;
    }
    // Chunks of other kinds are skipped here too. A 5-byte chunk advances 6; if it is the last one
    // and its pad byte is absent, pos lands past end and the loop still stops.
    pos = body + chunk + (chunk & 1);  // chunks are padded to even sizes
  }
  if (!haveFmt) return fail("no 'fmt ' chunk");
  if (!data) return fail("no 'data' chunk");

  std::vector<int16_t> samples;
  if (fmt.bits == 8) {
    samples.resize(dataSize);
    // Centres on 128 and scales up: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    for (uint64_t i = 0; i < dataSize; ++i) samples[i] = int16_t((int(data[i]) - 128) * 256);  // 8-bit is unsigned
  } else {
    samples.resize(dataSize / 2);
    for (uint64_t i = 0; i < dataSize / 2; ++i) samples[i] = int16_t(u16(data + 2 * i));
  }
  return std::shared_ptr<const Clip>(new Clip(std::move(samples), fmt.channels, fmt.rate, std::move(name)));
}

std::shared_ptr<const Clip> Clip::loadFile(const std::string& path, DiagLog& log) {
  auto fail = [&](const std::string& what) -> std::shared_ptr<const Clip> {
    log.error("sound file '" + path + "': " + what);
    return nullptr;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot be opened");
  in.seekg(0, std::ios::end);
  std::streamoff length = in.tellg();
  if (length < 0) return fail("cannot be read");
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (uint64_t(length) > kMaxFileBytes) return fail("too large (" + std::to_string(length) + " bytes)");
  in.seekg(0, std::ios::beg);
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), length)) return fail("cannot be read");
  std::string error;
  // The content decides, not the file extension; anything without this tag goes to the WAV parser,
  // whose message then explains the refusal.
  const bool ogg = bytes.size() >= 4 && is4(bytes.data(), "OggS");
  auto clip = ogg ? parseOgg(bytes, path, &error) : parseWav(bytes, path, &error);
  if (!clip) return fail(error);
  return clip;
}

std::vector<uint8_t> Clip::encodeWav() const {
  // Decodes a compressed clip if that has not happened yet, so the output is plain PCM either way.
  const std::vector<int16_t>& pcm = samples();
  const uint32_t dataBytes = uint32_t(pcm.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  putTag(out, "RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 for the form, 24 for the format chunk and 8
  // for the data header make 36. Two stereo frames hold 8 data bytes, so 44 is written and the
  // output is 52 bytes long.
  put32(out, 36 + dataBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);
  put16(out, uint16_t(channels_));
  put32(out, uint32_t(sampleRate_));
  // Byte rate and block align must agree with readFormat's checks for the result to load again:
  // 44100 Hz stereo gives 176400 and 4.
  put32(out, uint32_t(sampleRate_ * channels_ * 2));
  put16(out, uint16_t(channels_ * 2));
  put16(out, 16);
  putTag(out, "data");
  put32(out, dataBytes);
  // Two bytes a sample keep the data size even, so no pad byte follows.
  for (int16_t s : pcm) put16(out, uint16_t(s));
  return out;
}

}  // namespace eng
