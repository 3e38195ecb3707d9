// Haptic pulses: every request is recorded (tests, traces) and passed to the device where one exists.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace eng {

enum class HapticKind { LightImpact, MediumImpact, HeavyImpact };
const std::vector<std::string>& enumNames(HapticKind*);
const char* hapticKindName(HapticKind kind);  // "light", "medium", "heavy"

// What a backend fills: SDL rumble on desktop, the browser's vibration on the web.
class HapticDevice {
 public:
  virtual ~HapticDevice() = default;
  virtual void pulse(HapticKind kind) = 0;
};

struct HapticRequest {
  HapticKind kind;
  int64_t frame;  // the engine frame it was asked in
};

class Haptics : public EngineModule {
 public:
  explicit Haptics(Engine& engine);
  ~Haptics() override;

  void pulse(HapticKind kind);

  // Null: no device (headless, or none attached); requests are still recorded.
  void setDevice(std::unique_ptr<HapticDevice> device);
  HapticDevice* device() const { return device_.get(); }

  static constexpr size_t kKept = 256;  // requests remembered, newest last
  const std::vector<HapticRequest>& requests() const { return requests_; }
  void clearRequests() { requests_.clear(); }

 private:
  Engine& engine_;
  std::unique_ptr<HapticDevice> device_;
  std::vector<HapticRequest> requests_;
};

}  // namespace eng
