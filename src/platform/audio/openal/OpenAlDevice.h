// Real sound output through OpenAL Soft. The audio system keeps the rules of playback by game time;
// this device turns its voices into OpenAL sources, with one buffer per clip.
#pragma once
#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"

namespace eng {

class DiagLog;
class Engine;

class OpenAlDevice : public AudioDevice {
 public:
  // Opens the default output. Absent, with *why, when there is none (a machine with no sound card).
  // ALSOFT_DRIVERS=null in the environment gives OpenAL Soft's own silent output.
  static std::unique_ptr<OpenAlDevice> open(DiagLog& log, std::string* why = nullptr);
  ~OpenAlDevice() override;

  std::string name() const override;
  uint32_t start(const ClipPtr& clip, const VoiceParams& params, float offset) override;
  void update(uint32_t voice, const VoiceParams& params) override;
  void stop(uint32_t voice) override;
  void endFrame() override;

  // What OpenAL itself reports: a voice's source is playing in real output; how many are.
  bool sounding(uint32_t voice) const;
  size_t soundingCount() const;
  // OpenAL buffers held for clips.
  size_t bufferCount() const;

 private:
  struct Impl;
  explicit OpenAlDevice(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Puts the OpenAL device into the engine's audio system. With no sound device it keeps the null device,
// says so in one info line and returns false.
bool useOpenAlDevice(Engine& engine);

}  // namespace eng
