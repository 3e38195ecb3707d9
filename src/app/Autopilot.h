// Plays the game by itself through the same input path a finger uses: taps the controls, steers by
// synthetic pointer drags towards good (or, to lose, bad) course elements, and moves on between levels.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace eng {
class Engine;
class SceneObject;
class Component;
class ControlBinding;
}  // namespace eng

namespace app {

struct LevelResult {
  int level = 0;  // shown number (stored level + 1)
  bool complete = false;
  float score = 0.f;
  float gems = 0.f;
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
  // What wanted() and controlCalling() look at, found once per change of the scene's components instead
  // of by a cast of every component each frame. Calls are kept with the target they resolved to when cached;
  // a call whose target has changed since is looked at afresh.
  struct CallLook {
    const eng::Component* target = nullptr;
    int kind = 0;  // 0 nothing, 1 good/bad gate, 2 quiz answer, 3 gem
  };
  struct Candidate {
    eng::Component* component = nullptr;
    bool trigger = false;  // a TriggerBinding; otherwise an AccessoriesItem
    std::vector<CallLook> calls;
  };
  void refreshCache();
  static int lookOf(const eng::Component* target, const std::string& operation);
  eng::SceneObject* controlCalling(const char* component, const char* operation);
  void steer();
  bool wanted(float& targetX);
  void press(eng::Vec2 at);
  void release();

  eng::Engine& engine_;
  Mode mode_;
  std::FILE* report_;
  Phase phase_ = Phase::Menu;
  bool down_ = false;
  eng::Vec2 pointer_{0.f};
  int waitFrames_ = 0;
  int endFrames_ = 0;
  std::vector<LevelResult> results_;
  uint64_t cachedVersion_ = ~uint64_t(0);
  std::vector<Candidate> candidates_;
  std::vector<eng::ControlBinding*> controls_;
};

}  // namespace app
