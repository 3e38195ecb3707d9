#include "platform/engine/Engine.h"

#include <algorithm>
#include <atomic>

#include <nlohmann/json.hpp>

#include "platform/scene/Scene.h"
#include "platform/time/Scheduler.h"
#include "platform/tween/TweenSystem.h"

namespace eng {

namespace {
Engine::SceneLoadFn& sceneLoader() {
  static Engine::SceneLoadFn fn;
  return fn;
}
// By index: a hook reached from a module (an event, a callback) may make another module on first use,
// which grows the list under the walk.
template <class F>
void eachModule(std::vector<EngineModule*>& modules, F f) {
  for (size_t i = 0; i < modules.size(); ++i) f(*modules[i]);
}
}  // namespace

void Engine::setSceneLoader(SceneLoadFn fn) { sceneLoader() = std::move(fn); }

Engine::Engine(EngineConfig config) : config_(std::move(config)), rng_(config_.seed) {
  log_.setCapture(config_.captureLog);
  trace_.bindTime(&time_);
  scene_ = std::make_unique<Scene>(*this);
  scheduler_ = std::make_unique<Scheduler>(*this);
  tweens_ = std::make_unique<TweenSystem>(*this);
}

Engine::~Engine() {
  // Components may still talk to the modules while they go, so the scene goes first.
  scene_.reset();
  tweens_.reset();
  scheduler_.reset();
  moduleOrder_.clear();
  moduleSlots_.clear();
  modules_.clear();
}

size_t Engine::nextModuleSlot() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1);
}

void Engine::addModule(std::type_index t, std::unique_ptr<EngineModule> m) {
  EngineModule* raw = m.get();
  modules_.emplace(t, std::move(m));
  moduleOrder_.push_back(raw);
  std::stable_sort(moduleOrder_.begin(), moduleOrder_.end(), [](EngineModule* a, EngineModule* b) { return a->order() < b->order(); });
}

void Engine::runFrame(double realDelta) {
  ++time_.frame;
  float real = static_cast<float>(std::clamp(realDelta, 0.0, double(time_.maxFrameDelta)));
  time_.unscaledDelta = real;
  time_.frameDelta = real * std::max(0.f, time_.timeScale);
  time_.realTime += real;
  time_.gameTime += time_.frameDelta;
  time_.sceneTime += time_.frameDelta;

  // 1. Input was fed by the backend or script before this call; taps reach the UI's controls here.
  eachModule(moduleOrder_, [](EngineModule& m) { m.inputPolled(); });
  // 2. Fixed steps of scaled time; capped so a slow frame cannot snowball.
  time_.accumulator += time_.frameDelta;
  int steps = 0;
  while (time_.accumulator + 1e-7 >= Time::kFixedStep && steps < time_.maxStepsPerFrame) {
    input_.beginStep();  // presses and releases since the last step, even from frames that had none
    scene_->runPhysicsStep(Time::kFixedStep);
    eachModule(moduleOrder_, [](EngineModule& m) { m.fixedStep(Time::kFixedStep); });
    input_.endStep();
    time_.accumulator -= Time::kFixedStep;
    ++steps;
  }
  if (steps == time_.maxStepsPerFrame) time_.accumulator = std::min(time_.accumulator, double(Time::kFixedStep));
  if (time_.accumulator < 0) time_.accumulator = 0;

  // 3. Components made since the last frame start before their first frame hook.
  scene_->runStarts();
  // 4. Frame hooks.
  scene_->runFrame(time_.frameDelta);
  // 5. Delayed calls and routines.
  scheduler_->run(time_.gameTime);
  // 6. Tweens (they run on inactive objects too).
  tweens_->update(time_.frameDelta);
  eachModule(moduleOrder_, [&](EngineModule& m) { m.afterFrame(time_.frameDelta); });
  // 7. Deferred destruction, then a deferred reload: nothing is removed while hooks walk the lists.
  scene_->flushDestroyed();
  if (reloadRequested_ && !quitting_) {
    reloadRequested_ = false;
    loadScene();
  }
  input_.beginFrame();
}

bool Engine::loadScene() {
  scene_->clear();
  scheduler_->clear();
  tweens_->clear();
  eachModule(moduleOrder_, [](EngineModule& m) { m.sceneCleared(); });
  time_.sceneTime = 0;
  if (!sceneLoader()) {
    log_.error("no scene loader is installed");
    return false;
  }
  std::vector<SceneObject*> roots;
  scene_->beginStaging();
  bool ok = false;
  try {
    ok = sceneLoader()(*this, sceneFile_, roots);
  } catch (const std::exception& e) {
    log_.error(std::string("scene load failed: ") + e.what());
  }
  scene_->endStaging();
  trace_.emit("scene", Trace::Fields{{"action", "load"}, {"file", sceneFile_}, {"ok", ok}});
  eachModule(moduleOrder_, [](EngineModule& m) { m.sceneLoaded(); });
  // Every creation hook runs before any before-first-frame hook.
  scene_->integrate(roots);
  // Objects that start-up activates start too before the first frame, at the moment of the load (a
  // start-up that stamps the clock reads the load's time). Bounded, in case starts keep activating more.
  for (int pass = 0; pass < 8 && scene_->runStarts(); ++pass) {
  }
  return ok;
}

void Engine::quit() {
  if (quitting_) return;
  quitting_ = true;
  scene_->runQuit();
  eachModule(moduleOrder_, [](EngineModule& m) { m.quitting(); });
  trace_.emit("quit");
}

}  // namespace eng
