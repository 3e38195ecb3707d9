// A sound clip: 16-bit PCM samples in memory, mono or stereo, at any sample rate. Loaded from WAV files
// (strictly: a bad file gives an error and no clip) or made from samples in code.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace eng {

class DiagLog;

class Clip {
 public:
  static constexpr int kMaxSampleRate = 384000;
  static constexpr size_t kMaxFileBytes = 64u << 20;  // a longer effect belongs in a stream, not a clip

  // Interleaved samples (left, right, left... for stereo). Absent when the shape makes no sense.
  static std::shared_ptr<const Clip> fromSamples(std::vector<int16_t> samples, int channels, int sampleRate, std::string name = "");
  // A RIFF/WAVE image of 8 or 16-bit PCM, mono or stereo. Absent with *error saying what is wrong.
  static std::shared_ptr<const Clip> parseWav(std::span<const uint8_t> bytes, std::string name, std::string* error);
  // Reads and parses a file; on failure one error line names the file and the fault.
  static std::shared_ptr<const Clip> loadWav(const std::string& path, DiagLog& log);

  // The clip as a 16-bit PCM WAV file image.
  std::vector<uint8_t> encodeWav() const;

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  size_t frames() const { return samples_.size() / size_t(channels_); }
  // Seconds of sound at pitch 1.
  float length() const { return float(double(frames()) / double(sampleRate_)); }
  const std::vector<int16_t>& samples() const { return samples_; }
  // Unique per clip made in this run: devices key their buffers by it.
  uint64_t id() const { return id_; }

 private:
  Clip(std::vector<int16_t> samples, int channels, int sampleRate, std::string name);
  std::vector<int16_t> samples_;
  int channels_;
  int sampleRate_;
  std::string name_;
  uint64_t id_;
};

using ClipPtr = std::shared_ptr<const Clip>;

}  // namespace eng
