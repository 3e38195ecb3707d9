#include "app/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/Controls.h"
#include "app/Replay.h"
#include "core/GameManager.h"
#include "course/Block.h"
#include "course/Gates.h"
#include "course/QuestionGates.h"
#include "course/SelectSubject.h"
#include "hazards/Bridge.h"
#include "hazards/Obstacles.h"
#include "hazards/Swimmer.h"
#include "platform/physics/Collider.h"
#include "platform/physics/SpringJoint.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Bindings.h"
#include "platform/scene/Scene.h"
#include "platform/ui/ControlBinding.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/Camera.h"
#include "player/PlayerController.h"
#include "player/PlayerMovement.h"
#include "ui/BestPrizes.h"
#include "ui/UiManager.h"

using namespace eng;

namespace app {

namespace {
constexpr float kLookAhead = 22.f;
constexpr int kSettleFrames = 30;

bool liveObject(const SceneObject* o) { return o && o->activeInScene() && !o->destroyed(); }

// The chest screen after a third win: one unopened chest a call, then its continue control (which waits
// for the last batch itself). The control to tap, or null.
SceneObject* chestControl(const std::vector<Ref<ControlBinding>>& controls) {
  for (const Ref<ControlBinding>& ref : controls) {
    ControlBinding* binding = ref.get();
    if (!binding || !liveObject(&binding->object())) continue;
    Button* button = binding->object().get<Button>();
    if (!button || !button->interactable) continue;
    for (auto& call : binding->calls)
      if (call.component == "BestPrizes" && call.operation == "GetReward") return &binding->object();
  }
  for (const Ref<ControlBinding>& ref : controls) {
    ControlBinding* binding = ref.get();
    if (!binding || !liveObject(&binding->object())) continue;
    for (auto& call : binding->calls) {
      auto* prizes = dynamic_cast<BestPrizes*>(call.resolved.get());
      if (prizes && call.operation == "Continue" && !prizes->continuing()) return &binding->object();
    }
  }
  return nullptr;
}

// Subject gates and block sets: to win, the "Right" subject and the cheapest block (the one the score
// pays for if any can be: a push the score cannot pay for stalls); to lose, the other subject and the
// dearest block.
bool courseChoice(SelectSubject* subject, Block* set, const BindingCall& call, bool subjectCall, bool blockCall, bool win) {
  if (subject && subjectCall) {
    if (subject->isPassoutFromGate || !call.arg.is_string()) return false;
    return (call.arg.get<std::string>() == "Right") == win;
  }
  if (!set || !blockCall || set->isBlockDetect || !call.arg.is_number_integer()) return false;
  const auto& numbers = set->totalNumbers;
  if (numbers.empty()) return false;
  size_t chosen = 0;
  for (size_t i = 1; i < numbers.size(); ++i)
    if (win ? numbers[i] < numbers[chosen] : numbers[i] > numbers[chosen]) chosen = i;
  return call.arg.get<long long>() == static_cast<long long>(chosen);
}
}  // namespace

Autopilot::Autopilot(Engine& engine, Mode mode, std::FILE* report) : engine_(engine), mode_(mode), report_(report) {}

std::vector<std::string> costliestChoices(const std::vector<CourseChoice>& met, size_t k) {
  std::vector<size_t> order(met.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return met[a].cost > met[b].cost; });
  std::vector<std::string> keys;
  for (size_t i = 0; i < order.size() && i < k; ++i) keys.push_back(met[order[i]].key);
  return keys;
}

// The choice a gate, quiz or block set is, by its object's path: the same choice in every run of the level.
int Autopilot::choiceOf(const Component* target) {
  std::string key = target->object().path();
  auto [it, fresh] = choiceIndex_.try_emplace(key, int(known_.size()));
  if (fresh) {
    known_.push_back({wrongAt_.count(key) > 0, false});
    knownKeys_.push_back(std::move(key));
  }
  return it->second;
}

// A choice counts as met once one of its volumes is in view ahead; what the wrong side costs is read then (a
// block set's numbers are raised as its level starts).
void Autopilot::meet(const CallLook& look, const SceneObject& volume, float pz) {
  if (look.choice < 0 || known_[size_t(look.choice)].met) return;
  const float z = volume.placement().position().z;
  if (z <= pz + 0.3f || z >= pz + kLookAhead) return;
  float cost = 0.f;
  if (look.gates) {
    cost = float(look.gates->goodScore) - float(look.gates->BadScore);
  } else if (look.quiz) {
    cost = 2.f * QuestionGates::kAnswerScore;
  } else if (look.block && !look.block->totalNumbers.empty()) {
    const auto [lo, hi] = std::minmax_element(look.block->totalNumbers.begin(), look.block->totalNumbers.end());
    cost = float(*hi) - float(*lo);
  }
  known_[size_t(look.choice)].met = true;
  met_.push_back({knownKeys_[size_t(look.choice)], cost});
}

// What a component is, for the types the autopilot looks at: cast once per component type, since a
// component's type never changes.
enum : uint16_t {
  kIsControl = 1 << 0,
  kIsSwimmer = 1 << 1,
  kIsTrigger = 1 << 2,
  kIsItem = 1 << 3,
  kIsGates = 1 << 4,
  kIsQuiz = 1 << 5,
  kIsGem = 1 << 6,
  kIsSubject = 1 << 7,
  kIsBlock = 1 << 8,
  kIsObstacle = 1 << 9,
  kIsBridge = 1 << 10,
};

uint16_t Autopilot::kindsOf(Component* c) {
  auto [it, fresh] = kinds_.try_emplace(&c->type(), uint16_t(0));
  if (!fresh) return it->second;
  uint16_t k = 0;
  if (dynamic_cast<ControlBinding*>(c)) k |= kIsControl;
  if (dynamic_cast<Swimmer*>(c)) k |= kIsSwimmer;
  if (dynamic_cast<TriggerBinding*>(c)) k |= kIsTrigger;
  if (dynamic_cast<AccessoriesItem*>(c)) k |= kIsItem;
  if (dynamic_cast<Gates*>(c)) k |= kIsGates;
  if (dynamic_cast<QuestionGates*>(c)) k |= kIsQuiz;
  if (dynamic_cast<Gems*>(c)) k |= kIsGem;
  if (dynamic_cast<SelectSubject*>(c)) k |= kIsSubject;
  if (dynamic_cast<Block*>(c)) k |= kIsBlock;
  if (dynamic_cast<Obstacles*>(c)) k |= kIsObstacle;
  if (dynamic_cast<Bridge*>(c)) k |= kIsBridge;
  it->second = k;
  return k;
}

// Binding calls are content: their operations are set at load and never change, only their targets may.
Autopilot::CallLook Autopilot::lookOf(Component* target, const std::string& operation) {
  CallLook look;
  look.target = target;
  static const std::pair<const char*, Op> kOps[] = {
      {"PassoutFromGoodGate", Op::GoodGate}, {"CheckAnswer", Op::Answer}, {"collectStar", Op::Star},
      {"TurnPlateForm", Op::Subject},        {"DetectBlock", Op::BlockSet}, {"DeathTrigger", Op::Death},
      {"PlayerCollidedWithWall", Op::WallIn}, {"PlayerNotCollidedWithWall", Op::WallOut}, {"PlayermoveLimit", Op::Deck},
  };
  for (auto& [name, op] : kOps)
    if (operation == name) look.op = op;
  if (!target) return look;
  const uint16_t k = kindsOf(target);
  if (k & kIsGates) look.gates = static_cast<Gates*>(target);
  if (k & kIsQuiz) look.quiz = static_cast<QuestionGates*>(target);
  if (k & kIsGem) look.gem = static_cast<Gems*>(target);
  if (k & kIsSubject) look.subject = static_cast<SelectSubject*>(target);
  if (k & kIsBlock) look.block = static_cast<Block*>(target);
  if (k & kIsObstacle) look.obstacle = static_cast<Obstacles*>(target);
  if (k & kIsBridge) look.bridge = static_cast<Bridge*>(target);
  if ((look.gates && look.op == Op::GoodGate) || (look.quiz && look.op == Op::Answer) || (look.block && look.op == Op::BlockSet))
    look.choice = choiceOf(target);
  return look;
}

// Components that went leave the lists; those made since the last look, later in creation order than any
// seen, join at their end, so the lists stay in the scene's order without walking the whole scene again.
void Autopilot::refreshCache() {
  const uint64_t version = engine_.scene().componentsVersion();
  if (version == cachedVersion_) return;
  cachedVersion_ = version;
  // A level made when it came up after the last look has components among those seen: all looked at again.
  if (const uint64_t inserted = engine_.scene().componentsInsertedVersion(); inserted != cachedInserted_) {
    cachedInserted_ = inserted;
    candidates_.clear();
    controls_.clear();
    swimmers_.clear();
    lastSeen_ = 0;
  }
  std::erase_if(candidates_, [](const Candidate& k) { return k.ref.absent(); });
  std::erase_if(controls_, [](const Ref<ControlBinding>& c) { return c.absent(); });
  std::erase_if(swimmers_, [](const Ref<Swimmer>& s) { return s.absent(); });
  const std::vector<Component*>& all = engine_.scene().components();
  auto from = std::upper_bound(all.begin(), all.end(), lastSeen_, [](uint64_t seen, const Component* c) { return seen < c->creationOrder(); });
  for (auto it = from; it != all.end(); ++it) {
    Component* c = *it;
    lastSeen_ = c->creationOrder();
    const uint16_t k = kindsOf(c);
    if (!(k & (kIsControl | kIsSwimmer | kIsTrigger | kIsItem))) continue;
    if (k & kIsControl) controls_.emplace_back(static_cast<ControlBinding*>(c));
    if (k & kIsSwimmer) swimmers_.emplace_back(static_cast<Swimmer*>(c));
    if (k & kIsTrigger) {
      auto* tb = static_cast<TriggerBinding*>(c);
      Candidate k2{c, &c->object(), c, tb, {}};
      for (auto& call : tb->calls) k2.calls.push_back(lookOf(call.resolved.get(), call.operation));
      candidates_.push_back(std::move(k2));
    } else if (k & kIsItem) {
      candidates_.push_back({c, &c->object(), c, nullptr, {}});
    }
  }
}

// The trigger binding's calls, each with the casts of the target it resolves to now.
std::vector<Autopilot::CallLook>& Autopilot::looksOf(Candidate& k) {
  auto& calls = k.trigger->calls;
  if (calls.size() != k.calls.size()) k.calls.resize(calls.size());
  for (size_t n = 0; n < calls.size(); ++n) {
    Component* target = calls[n].resolved.get();
    if (target != k.calls[n].target) k.calls[n] = lookOf(target, calls[n].operation);
  }
  return k.calls;
}

// The first live button-like control whose bindings call `operation` of `component`.
SceneObject* Autopilot::controlCalling(const char* component, const char* operation) {
  refreshCache();
  for (const Ref<ControlBinding>& ref : controls_) {
    ControlBinding* binding = ref.get();
    if (!binding || !liveObject(&binding->object())) continue;
    for (auto& call : binding->calls)
      if (call.component == component && call.operation == operation) return &binding->object();
  }
  return nullptr;
}

void Autopilot::press(Vec2 at) {
  pointer_ = at;
  if (guiding_) guide_.push_back({GuideAction::Kind::Down, at});
  else engine_.input().pointerDown(at);
  down_ = true;
}

void Autopilot::release() {
  if (down_ && guiding_) guide_.push_back({GuideAction::Kind::Up, pointer_});
  else if (down_) engine_.input().pointerUp();
  down_ = false;
}

// A tap as a finger makes it: down over the control's centre now, up in the next frame, hit-tested by the
// platform's UI like any other tap. A control no tap can reach (covered, or without a rectangle) is
// reported and clicked directly, so the run goes on and the log shows the fault.
void Autopilot::tap(SceneObject& control) {
  release();
  const UiRect* rect = control.get<UiRect>();
  const Vec2 at = rect ? rect->screenRect().center() : Vec2(0.f);
  if (!rect || engine_.ui().hitTest(at) != &control) {
    // Input no host gave: a recording keeps it as an event of its own, or its playback would miss the click.
    if (recorder) recorder->directClick(control.path());
    clickDirectly(engine_, control);
    return;
  }
  press(at);
  tapping_ = true;
}

void Autopilot::steer() {
  PlayerController* pc = PlayerController::Instance.get();
  Camera* cam = Camera::main(engine_);
  if (!pc || !cam) return;
  Vec2 screen = engine_.ui().screenSize();
  if (!down_) {
    press({screen.x * 0.5f, screen.y * 0.3f});
    return;
  }
  PlayerMovement* pm = pc->playerMovement.get();
  // The cursor moves only in fixed steps: correct once per step seen, or frames between steps pile up
  // corrections on a stale cursor and the steering swings (at 300 frames a second, six per step).
  const double stepped = engine_.time().gameTime - engine_.time().accumulator;
  if (stepped == lastStepped_) return;
  lastStepped_ = stepped;
  float targetX = 0.f;
  refreshCache();
  scan(targetX);
  hazardTarget(targetX);
  float cursorX = pm ? pm->cursorPosition.x : pc->placement().position().x;
  Vec3 at = pc->placement().position();
  float ppu = cam->worldToScreen(at + Vec3(1.f, 0.f, 0.f)).x - cam->worldToScreen(at).x;
  if (!std::isfinite(ppu) || std::fabs(ppu) < 1e-3f) ppu = 50.f;
  // Guiding, the finger that follows is some frames behind: aim from where it is (which the cursor has
  // followed), or corrections pile up on a finger that has not arrived and the steering swings.
  const float from = guiding_ && engine_.input().pointerHeld() ? engine_.input().pointerPosition().x : pointer_.x;
  pointer_.x = clamp(from + (targetX - cursorX) * ppu, 0.f, screen.x - 1.f);
  if (guiding_) guide_.push_back({GuideAction::Kind::Move, pointer_});
  else engine_.input().pointerMove(pointer_);
}

void Autopilot::beforeFrame() {
  GameManager* gm = GameManager::Instance.get();
  if (!gm || gm->object().destroyed()) return;
  UiManager* ui = gm->uiManager.get();
  if (tapping_) {  // the finger comes up a frame after it went down
    tapping_ = false;
    release();
    return;
  }
  if (waitFrames_ > 0) {
    --waitFrames_;
    return;
  }
  switch (phase_) {
    case Phase::Menu: {
      if (gm->isGameStart) {
        phase_ = Phase::Running;
        runStart_ = engine_.time().gameTime;
        break;
      }
      // The welcome-back reward first, then the tap that starts the run.
      // The run counts as started once the tap has landed (the next pass through here).
      if (SceneObject* collect = controlCalling("OfflineReward", "CollectOfflineReward")) {
        tap(*collect);
        waitFrames_ = kSettleFrames;
      } else if (SceneObject* play = controlCalling("GameManager", "TaptoPlay")) {
        tap(*play);
      }
      break;
    }
    case Phase::Running: {
      bool complete = ui && liveObject(ui->levelComplete.panel.get());
      bool failed = ui && liveObject(ui->levelFailed.panel.get());
      if (complete || failed) {
        release();
        LevelResult r;
        r.level = eng::addSat(gm->currentLevel(), 1);  // its number as shown: one past the stored index
        r.complete = complete;
        r.score = PlayerController::Instance ? PlayerController::Instance->PlayerScore : 0.f;
        r.gems = gm->totalGems();
        r.playSeconds = engine_.time().gameTime - runStart_;
        results_.push_back(r);
        if (report_) {
          std::fprintf(report_, "level %d: %s, score %s, gems %d\n", r.level, r.complete ? "complete" : "failed",
                       floatText(r.score).c_str(), truncSat(r.gems));
          std::fflush(report_);
        }
        phase_ = Phase::Ending;
        endFrames_ = 0;
        break;
      }
      if (!gm->isGameOver) steer();
      break;
    }
    case Phase::Ending: {
      // Moves on once the screen offers its control (the complete screen counts its meter first).
      ++endFrames_;
      SceneObject* next = controlCalling("NextLevelButton", "Press");
      if (!next) next = controlCalling("GameManager", "Next");
      SceneObject* replay = controlCalling("GameManager", "Replay");
      SceneObject* chosen = results_.back().complete ? next : replay;
      if (!chosen) chosen = next ? next : replay;
      if (chosen) {
        tap(*chosen);
        phase_ = Phase::Between;
      }
      break;
    }
    case Phase::Between:
      refreshCache();
      if (SceneObject* chest = chestControl(controls_)) {
        tap(*chest);
        waitFrames_ = kSettleFrames / 3;
        break;
      }
      // The new scene's manager is a new instance; wait for it, then the menu again.
      if (!gm->isGameStart) {
        phase_ = Phase::Menu;
        waitFrames_ = kSettleFrames;
      }
      break;
  }
}

// ---- hazards and set pieces: these outrank the scoring elements ----

namespace {
constexpr float kHazardLookAhead = 14.f;
constexpr float kBodyRadius = 0.45f;  // the character's radius and a little room

struct Extent {
  float z, x0, x1;
};

// The world x-range of a trigger volume's box (its object's own axes, unrotated courses).
Extent spanOf(const SceneObject& o) {
  Vec3 p = o.placement().position();
  float half = 0.5f;
  if (auto* box = o.get<BoxCollider>()) half = 0.5f * box->size.x * o.placement().lossyScale().x;
  return {p.z, p.x - half, p.x + half};
}
}  // namespace

// One pass over the live candidates, in the scene's order, for both what the steering wants (the nearest
// wanted scoring element ahead sets targetX) and the hazards and set pieces hazardTarget weighs.
void Autopilot::scan(float& targetX) {
  PlayerController* pc = PlayerController::Instance.get();
  obstacles_.clear();
  wallIn_.clear();
  wallOut_.clear();
  decks_.clear();
  if (!pc) return;
  const float pz = pc->placement().position().z;
  const bool win = mode_ != Mode::Lose;
  float bestZ = 1e30f;
  auto consider = [&](const SceneObject& o) {
    Vec3 p = o.placement().position();
    if (p.z > pz + 0.3f && p.z < pz + kLookAhead && p.z < bestZ) {
      bestZ = p.z;
      targetX = p.x;
    }
  };
  auto deckOf = [&](const Bridge* b) -> Deck& {
    for (auto& d : decks_)
      if (d.bridge == b) return d;
    decks_.push_back({b, 1e30f, -1e30f});
    return decks_.back();
  };
  for (Candidate& k : candidates_) {
    if (!liveObject(k.object)) continue;
    if (auto* tb = k.trigger) {
      const std::vector<CallLook>& looks = looksOf(k);
      // The scoring elements.
      for (size_t n = 0; n < tb->calls.size(); ++n) {
        auto& call = tb->calls[n];
        const CallLook& look = looks[n];
        meet(look, tb->object(), pz);
        // A choice to be taken the wrong way in this run is steered for as the losing autopilot would.
        const bool want = look.choice >= 0 && known_[size_t(look.choice)].wrong ? !win : win;
        if (auto* gates = look.gates; gates && look.op == Op::GoodGate && !gates->isTriger) {
          bool good = call.arg.is_boolean() && call.arg.get<bool>();
          if (good == want) consider(tb->object());
        } else if (auto* quiz = look.quiz; quiz && look.op == Op::Answer && !quiz->isPassfromGate) {
          bool right = call.arg.is_number_integer() && call.arg.get<int>() == quiz->randomCorrectPostion;
          if (right == want) consider(tb->object());
        } else if (auto* gem = look.gem; gem && look.op == Op::Star && win) {
          consider(tb->object());
        }
        if (courseChoice(look.subject, look.block, call, look.op == Op::Subject, look.op == Op::BlockSet, want))
          consider(tb->object());
      }
      // The hazards.
      for (size_t n = 0; n < tb->calls.size(); ++n) {
        const CallLook& look = looks[n];
        if (auto* ob = look.obstacle) {
          if (look.op == Op::Death && !ob->IsPlayerCollided) {
            const Extent e = spanOf(tb->object());
            // A cage hangs on its spring (and keeps the joint once released and detached from its holder).
            obstacles_.push_back({e.z, e.x0, e.x1, ob->object().get<SpringJoint>() != nullptr});
          }
          if (look.op == Op::WallIn) wallIn_.push_back(tb->object().placement().position().z);
          if (look.op == Op::WallOut) wallOut_.push_back(tb->object().placement().position().z);
        } else if (auto* br = look.bridge; br && look.op == Op::Deck) {
          Deck& d = deckOf(br);
          float z = tb->object().placement().position().z;
          d.z0 = std::min(d.z0, z);
          d.z1 = std::max(d.z1, z);
        }
      }
    } else if (auto* item = static_cast<AccessoriesItem*>(k.component); !item->isPickItem) {
      if ((item->Score > 0.f) == win && item->Score != 0.f) consider(item->object());
    }
  }
}

bool Autopilot::hazardTarget(float& targetX) {
  PlayerController* pc = PlayerController::Instance.get();
  GameManager* gm = GameManager::Instance.get();
  if (!pc || !gm) return false;
  const Vec3 me = pc->placement().position();
  const bool win = mode_ != Mode::Lose;
  PlayerMovement* pm = pc->playerMovement.get();
  const float minX = pm ? pm->minX : -3.f, maxX = pm ? pm->maxX : 3.f;

  // The bridge: keep to the middle of the deck, or step off its edge.
  for (auto& d : decks_) {
    if (me.z > d.z0 - 2.f && me.z < d.z1) {
      targetX = mode_ == Mode::Win ? d.bridge->placement().position().x : maxX;
      return true;
    }
  }

  std::vector<Span>& ahead = ahead_;
  ahead.clear();
  for (auto& s : obstacles_)
    // Still ahead until the character's body is clear of the volume's depth behind it.
    if (s.z > me.z - 1.f && s.z < me.z + kHazardLookAhead && !walledIn(s.z)) ahead.push_back(s);
  if (mode_ == Mode::Hazard) {
    const Span* cage = nullptr;
    for (auto& s : ahead)
      if (s.cage && (!cage || s.z < cage->z)) cage = &s;
    if (cage) {
      targetX = clamp(0.5f * (cage->x0 + cage->x1), minX, maxX);
      return true;
    }
  }
  if (!win && !ahead.empty()) {
    const Span* first = &ahead[0];
    for (auto& s : ahead)
      if (s.z < first->z) first = &s;
    targetX = clamp(0.5f * (first->x0 + first->x1), minX, maxX);
    return true;
  }

  bool chose = swimmerTarget(me, win, pc->AttackRange, minX, maxX, targetX);
  if (win && !ahead.empty()) {
    clearOfObstacles(me.x, minX, maxX, targetX);
    chose = true;
  }
  return chose;
}

// An obstacle inside a walled stretch is disarmed while the character is in it.
bool Autopilot::walledIn(float z) const {
  for (float in : wallIn_) {
    float out = 1e30f;
    for (float o : wallOut_)
      if (o > in) out = std::min(out, o);
    if (in < z && z < out) return true;
  }
  return false;
}

// The water: chase the nearest swimmer ahead (to its flee point once it flees), or keep clear of it.
bool Autopilot::swimmerTarget(const Vec3& me, bool win, float attackRange, float minX, float maxX, float& targetX) {
  const Swimmer* prey = nullptr;
  float preyZ = 1e30f;
  for (const Ref<Swimmer>& ref : swimmers_) {
    Swimmer* sw = ref.get();
    if (!sw || !liveObject(&sw->object())) continue;
    SceneObject* fig = sw->SwimmerCharacter.get();
    if (!fig) continue;
    // Keeping clear also minds a swimmer just passed: crossing behind it can still come within reach.
    float z = fig->placement().position().z;
    const float behind = win ? 1.f : attackRange + 1.5f;
    if (z > me.z - behind && z < me.z + kLookAhead && z < preyZ) {
      prey = sw;
      preyZ = z;
    }
  }
  if (!prey) return false;
  Vec3 at = prey->SwimmerCharacter->placement().position();
  if (prey->IsPlayerNear)
    if (SceneObject* flee = prey->FastSwimTarget.get()) at = flee->placement().position();
  targetX = win ? at.x : (at.x > 0.f ? minX : maxX);
  return true;
}

// Obstacles ahead: the free x nearest the wanted one that can be reached without passing in front of an
// obstacle (a finger does not cut across a barrier just ahead to reach a gate behind it).
void Autopilot::clearOfObstacles(float meX, float minX, float maxX, float& targetX) const {
  const std::vector<Span>& ahead = ahead_;
  auto blocked = [&](float x) {
    for (auto& s : ahead)
      if (x > s.x0 - kBodyRadius && x < s.x1 + kBodyRadius) return true;
    return false;
  };
  auto crosses = [&](float from, float to) {
    const float lo = std::min(from, to), hi = std::max(from, to);
    for (auto& s : ahead)
      if (hi > s.x0 - kBodyRadius && lo < s.x1 + kBodyRadius) return true;
    return false;
  };
  auto nearestFree = [&](bool keepSide) {
    float best = targetX, bestCost = 1e30f;
    for (float x = minX; x <= maxX + 1e-3f; x += 0.1f) {
      if (blocked(x) || (keepSide && crosses(meX, x))) continue;
      float cost = std::fabs(x - targetX);
      if (cost < bestCost) {
        bestCost = cost;
        best = x;
      }
    }
    return bestCost < 1e29f ? std::optional<float>(best) : std::nullopt;
  };
  if (blocked(targetX) || crosses(meX, targetX)) {
    // Already in front of one: the nearest free x at all.
    std::optional<float> x = blocked(meX) ? nearestFree(false) : nearestFree(true);
    if (!x) x = nearestFree(false);
    if (x) targetX = *x;
  }
}

}  // namespace app
