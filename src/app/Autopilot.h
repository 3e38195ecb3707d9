// Plays the game by itself through the same input path a finger uses: taps the controls, steers by
// synthetic pointer drags towards good (or, to lose, bad) course elements, and moves on between levels.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace eng {
class Engine;
class SceneObject;
}  // namespace eng

namespace app {

struct LevelResult {
  int level = 0;  // shown number (stored level + 1)
  bool complete = false;
  float score = 0.f;
  float gems = 0.f;
  double playSeconds = 0.0;  // game time from the tap that started the run to its end
};

class Autopilot {
 public:
  enum class Mode { Win, Lose };
  Autopilot(eng::Engine& engine, Mode mode, std::FILE* report = stdout);

  // Feeds this frame's input; call before each engine frame.
  void beforeFrame();
  const std::vector<LevelResult>& results() const { return results_; }

 private:
  enum class Phase { Menu, Running, Ending, Between };
  void steer();
  bool wanted(float& targetX);
  bool hazardTarget(float& targetX);
  void press(eng::Vec2 at);
  void release();
  void tap(eng::SceneObject& control);

  eng::Engine& engine_;
  Mode mode_;
  std::FILE* report_;
  Phase phase_ = Phase::Menu;
  bool down_ = false;
  bool tapping_ = false;  // a tap went down this frame; it comes up in the next
  eng::Vec2 pointer_{0.f};
  int waitFrames_ = 0;
  int endFrames_ = 0;
  double lastStepped_ = -1;  // game time stepped when the steering last corrected
  double runStart_ = 0.0;
  std::vector<LevelResult> results_;
};

}  // namespace app
