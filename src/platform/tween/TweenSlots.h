// What the tween system's parts share: the flags of a slot and the small helpers over them.
#pragma once
#include <algorithm>
#include <cstdint>

#include "platform/core/Handle.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/AlphaTarget.h"

namespace eng::tween_slots {

inline constexpr uint32_t kNone = ~0u;
inline constexpr double kEps = 1e-6;  // frame times are milliseconds; this absorbs float sums of steps

enum : uint16_t {
  kLive = 1 << 0,
  kPaused = 1 << 1,
  kCaptured = 1 << 2,  // start read (sequences: started)
  kDone = 1 << 3,      // completion ran
  kAutoKill = 1 << 4,
  kRelative = 1 << 5,
  kYoyo = 1 << 6,
  kHasFrom = 1 << 7,
  kRecapture = 1 << 8,
  kChild = 1 << 9,
  kHasUpdate = 1 << 10,
  kHasComplete = 1 << 11,
  kHeld = 1 << 12,     // Meta::hold names a pass that must not advance it
  kLooping = 1 << 13,  // loops != 1
  kHasOwner = 1 << 14,
  kBound = 1 << 15,  // a float tween writing through addr_
};
// Anything that needs the slow path; a plain playing tween has none of these but kLive and kCaptured.
inline constexpr uint16_t kFastMask = kLive | kPaused | kCaptured | kDone | kChild | kHasUpdate | kHeld | kLooping;
inline constexpr uint16_t kFastWant = kLive | kCaptured;

inline void clearFlag(uint16_t& flags, uint16_t f) { flags = static_cast<uint16_t>(flags & ~f); }

inline SceneObject* objectOf(HandleId id) { return static_cast<SceneObject*>(handles::resolve(id)); }
inline AlphaTarget* alphaOf(HandleId id) { return dynamic_cast<AlphaTarget*>(handles::resolve(id)); }

// How long a tween runs from its start: delay, then its cycles.
inline float span(float delay, float duration, int32_t loops) {
  return std::max(0.f, delay) + std::max(0.f, duration) * float(std::max(loops, 1));
}

}  // namespace eng::tween_slots
