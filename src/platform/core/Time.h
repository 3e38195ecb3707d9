// Frame and step durations, game time and the time scale.
#pragma once
#include <cstdint>

namespace eng {

struct Time {
  static constexpr float kFixedStep = 0.02f;
  float timeScale = 1.f;
  float frameDelta = 0.f;         // scaled, this frame
  float unscaledDelta = 0.f;      // real, this frame
  double gameTime = 0.0;          // scaled seconds since the run began (survives reloads)
  double realTime = 0.0;          // real seconds since the run began
  double sceneTime = 0.0;         // scaled seconds since the last scene load
  int64_t frame = 0;              // frames since the run began
  int maxStepsPerFrame = 8;       // so a slow frame cannot snowball
  double accumulator = 0.0;       // scaled time not yet stepped
  float maxFrameDelta = 0.25f;    // a longer real frame is cut to this
};

}  // namespace eng
