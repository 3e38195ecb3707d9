// Easing curves and loop kinds of tweens. Each curve maps 0..1 onto 0..1 with exact ends.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// File names: "linear", "inSine", "outSine", "inOutSine", "inQuad", "outQuad", "inOutQuad".
enum class Ease : uint8_t { Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad };
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Restart: every cycle runs start to end. Yoyo: odd cycles run back from end to start.
enum class LoopType : uint8_t { Restart, Yoyo };

const std::vector<std::string>& enumNames(Ease*);
const std::vector<std::string>& enumNames(LoopType*);

// Inline: it runs once per tween per frame.
inline float applyEase(Ease e, float t) {
  if (!(t > 0.f)) return 0.f;  // NaN too
  if (t >= 1.f) return 1.f;
  constexpr float kHalfPi = 1.57079632679f;
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.f - std::cos(t * kHalfPi);
    case Ease::OutSine: return std::sin(t * kHalfPi);
    case Ease::InOutSine: return 0.5f * (1.f - std::cos(t * 2.f * kHalfPi));
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2.f - t);
    case Ease::InOutQuad: return t < 0.5f ? 2.f * t * t : 1.f - 2.f * (1.f - t) * (1.f - t);
  }
  return t;
}

}  // namespace eng
