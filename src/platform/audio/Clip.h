// A sound clip: 16-bit PCM samples in memory, mono or stereo, at any sample rate. Loaded from WAV or Ogg Vorbis
// files (strictly: a bad file gives an error and no clip) or made from samples in code. A Vorbis clip keeps its
// compressed bytes and decodes them the first time its samples are asked for (a device uploading it): its
// length is known at once, so a run without a sound device never pays for the decoding.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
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
  // An Ogg Vorbis stream (mono or stereo). Absent with *error saying what is wrong.
  static std::shared_ptr<const Clip> parseOgg(std::span<const uint8_t> bytes, std::string name, std::string* error);
  // Reads and parses a file, WAV or Ogg Vorbis by its first bytes; on failure one error line names the file
  // and the fault.
  static std::shared_ptr<const Clip> loadFile(const std::string& path, DiagLog& log);
  static std::shared_ptr<const Clip> loadWav(const std::string& path, DiagLog& log) { return loadFile(path, log); }

  // The clip as a 16-bit PCM WAV file image.
  std::vector<uint8_t> encodeWav() const;

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  size_t frames() const { return frames_; }
  // Seconds of sound at pitch 1.
  float length() const { return float(double(frames()) / double(sampleRate_)); }
  // Decodes a compressed clip on the first call (always exactly frames() x channels() samples).
  const std::vector<int16_t>& samples() const;
  bool compressed() const { return !encoded_.empty(); }
  // Unique per clip made in this run: devices key their buffers by it.
  uint64_t id() const { return id_; }

 private:
  Clip(std::vector<int16_t> samples, int channels, int sampleRate, std::string name);
  Clip(std::vector<uint8_t> encoded, size_t frames, int channels, int sampleRate, std::string name);
  mutable std::vector<int16_t> samples_;
  std::vector<uint8_t> encoded_;
  mutable std::once_flag decoded_;
  size_t frames_;
  int channels_;
  int sampleRate_;
  std::string name_;
  uint64_t id_;
};

using ClipPtr = std::shared_ptr<const Clip>;

}  // namespace eng
