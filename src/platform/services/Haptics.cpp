/*
 * Keeps a bounded history of haptic requests, each stamped with its engine frame, and forwards
 * them to the attached device if there is one, so the history fills the same without hardware.
 */
#include "platform/services/Haptics.h"

#include <nlohmann/json.hpp>

#include "platform/core/Trace.h"

namespace eng {

Haptics& Engine::haptics() { return module<Haptics>(); }

const std::vector<std::string>& enumNames(HapticKind*) {
  static const std::vector<std::string> names = {"LightImpact", "MediumImpact", "HeavyImpact"};
  return names;
}

const char* hapticKindName(HapticKind kind) {
  switch (kind) {
    case HapticKind::LightImpact: return "light";
    case HapticKind::MediumImpact: return "medium";
    case HapticKind::HeavyImpact: return "heavy";
  }
  return "light";
}

Haptics::Haptics(Engine& engine) : engine_(engine) { requests_.reserve(kKept); }

Haptics::~Haptics() = default;

void Haptics::pulse(HapticKind kind) {
  // At 256 entries the oldest goes before the push, so the vector stays within the capacity
  // reserved in the constructor.
  if (requests_.size() >= kKept) requests_.erase(requests_.begin());  // a long run keeps the latest only
  requests_.push_back({kind, engine_.time().frame});
  if (device_) device_->pulse(kind);
  if (engine_.trace().on()) engine_.trace().emit("haptic", Trace::Fields{{"kind", hapticKindName(kind)}});
}

void Haptics::setDevice(std::unique_ptr<HapticDevice> device) { device_ = std::move(device); }

}  // namespace eng
