// Plays the game by itself through the same input path a finger uses: taps the controls, steers by
// synthetic pointer drags towards good (or, to lose, bad) course elements, and moves on between levels.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace eng {
class Engine;
class SceneObject;
class Component;
class ControlBinding;
class TriggerBinding;
struct ComponentType;
}  // namespace eng

class Gates;
class QuestionGates;
class Gems;
class SelectSubject;
class Block;
class Obstacles;
class Bridge;
class Swimmer;

namespace app {

class Recorder;

struct LevelResult {
  int level = 0;  // shown number (stored level + 1)
  bool complete = false;
  float score = 0.f;
  float gems = 0.f;
  double playSeconds = 0.0;  // game time from the tap that started the run to its end
};

// A course choice that costs score when taken the wrong way: a score gate (the bad gate), a quiz gate (a
// wrong window) or a block set (the dearest block). Named by its object's path, the same in every run.
struct CourseChoice {
  std::string key;
  float cost = 0.f;  // the score the wrong side costs against the right one, as the choice came into view
};

// The keys of the `k` choices that cost the most, the earliest met first where they cost the same.
std::vector<std::string> costliestChoices(const std::vector<CourseChoice>& met, size_t k);

class Autopilot {
 public:
  // Hazard: steers as to win, but steps off a bridge's deck and runs into a cage, so a level with one of those
  // ends in the fall or the capture (the runs after which the course goes on without the character).
  enum class Mode { Win, Lose, Hazard };
  Autopilot(eng::Engine& engine, Mode mode, std::FILE* report = stdout);

  // Feeds this frame's input; call before each engine frame.
  void beforeFrame();
  const std::vector<LevelResult>& results() const { return results_; }
  // The choices that came into view in this run, in the order they did.
  const std::vector<CourseChoice>& choicesMet() const { return met_; }
  // Win and Hazard: take the wrong side at the choices with these keys (set before the first frame).
  void takeWrongAt(const std::vector<std::string>& keys) { wrongAt_.insert(keys.begin(), keys.end()); }
  // Guiding: the autopilot's finger goes to guide() instead of into the game, for a finger outside (a test
  // touching a phone's page) to follow; the game sees only that finger. Its taps are then all taps.
  struct GuideAction {
    enum class Kind : uint8_t { Down, Move, Up };
    Kind kind;
    eng::Vec2 at;  // layout pixels
  };
  void guideOnly() { guiding_ = true; }
  std::vector<GuideAction>& guide() { return guide_; }
  // The run's recording, if any: input the autopilot makes outside the host's input path goes into it.
  Recorder* recorder = nullptr;
  // A level has ended and the autopilot has moved on from it (Next or Replay) to the menu of the next run.
  bool backAtMenu() const { return phase_ == Phase::Menu && !results_.empty(); }

 private:
  enum class Phase { Menu, Running, Ending, Between };
  // What the steering looks at, found once per change of the scene's components instead of by casting every
  // component each frame. A call keeps the casts of the target it resolved to; one whose target has changed
  // since is looked at afresh.
  // The operations the steering looks for, told once per call instead of by comparing names every step.
  enum class Op : uint8_t {
    Other,
    GoodGate,      // PassoutFromGoodGate
    Answer,        // CheckAnswer
    Star,          // collectStar
    Subject,       // TurnPlateForm
    BlockSet,      // DetectBlock
    Death,         // DeathTrigger
    WallIn,        // PlayerCollidedWithWall
    WallOut,       // PlayerNotCollidedWithWall
    Deck,          // PlayermoveLimit
  };
  struct CallLook {
    const eng::Component* target = nullptr;
    Op op = Op::Other;
    Gates* gates = nullptr;
    QuestionGates* quiz = nullptr;
    Gems* gem = nullptr;
    SelectSubject* subject = nullptr;
    Block* block = nullptr;
    Obstacles* obstacle = nullptr;
    Bridge* bridge = nullptr;
    int choice = -1;  // index in known_ for a gate, quiz or block-set call
  };
  struct KnownChoice {
    bool wrong = false;  // taken the wrong way in this run
    bool met = false;
  };
  struct Candidate {
    eng::Ref<eng::Component> ref;  // absent once the component is gone
    eng::SceneObject* object = nullptr;
    eng::Component* component = nullptr;
    eng::TriggerBinding* trigger = nullptr;  // otherwise an AccessoriesItem
    std::vector<CallLook> calls;
  };
  void refreshCache();
  int choiceOf(const eng::Component* target);
  void meet(const CallLook& look, const eng::SceneObject& volume, float pz);
  uint16_t kindsOf(eng::Component* c);
  CallLook lookOf(eng::Component* target, const std::string& operation);
  std::vector<CallLook>& looksOf(Candidate& k);
  eng::SceneObject* controlCalling(const char* component, const char* operation);
  void steer();
  void scan(float& targetX);
  bool hazardTarget(float& targetX);
  bool walledIn(float z) const;
  bool swimmerTarget(const eng::Vec3& me, bool win, float attackRange, float minX, float maxX, float& targetX);
  void clearOfObstacles(float meX, float minX, float maxX, float& targetX) const;
  void press(eng::Vec2 at);
  void release();
  void tap(eng::SceneObject& control);

  eng::Engine& engine_;
  Mode mode_;
  std::FILE* report_;
  Phase phase_ = Phase::Menu;
  bool down_ = false;
  bool tapping_ = false;  // a tap went down this frame; it comes up in the next
  bool guiding_ = false;
  std::vector<GuideAction> guide_;
  eng::Vec2 pointer_{0.f};
  int waitFrames_ = 0;
  int endFrames_ = 0;
  double lastStepped_ = -1;  // game time stepped when the steering last corrected
  double runStart_ = 0.0;
  uint64_t cachedVersion_ = ~uint64_t(0);
  uint64_t lastSeen_ = 0;  // the creation order of the newest component looked at
  uint64_t cachedInserted_ = 0;  // the scene's componentsInsertedVersion at the last look
  std::vector<Candidate> candidates_;  // trigger bindings and accessories, in the scene's order
  std::vector<eng::Ref<eng::ControlBinding>> controls_;
  std::vector<eng::Ref<Swimmer>> swimmers_;
  std::unordered_map<const eng::ComponentType*, uint16_t> kinds_;
  // What a scan found for hazardTarget, kept between steps so a step allocates nothing.
  struct Span {
    float z, x0, x1;
    bool cage;  // the death volume of a cage
  };
  struct Deck {
    const Bridge* bridge;
    float z0, z1;
  };
  std::vector<Span> obstacles_, ahead_;
  std::vector<float> wallIn_, wallOut_;
  std::vector<Deck> decks_;
  std::vector<LevelResult> results_;
  std::unordered_set<std::string> wrongAt_;
  std::unordered_map<std::string, int> choiceIndex_;
  std::vector<KnownChoice> known_;
  std::vector<std::string> knownKeys_;
  std::vector<CourseChoice> met_;
};

}  // namespace app
