// The engine: owns the scene, time, input, scheduler, tweens, log, random source, trace and the device
// modules (physics, sound, store...), and runs one frame in a fixed order of phases.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/DiagLog.h"
#include "platform/core/Rng.h"
#include "platform/core/Trace.h"
#include "platform/input/Input.h"
#include "platform/core/Time.h"

namespace eng {

class Scene;
class Scheduler;
class TweenSystem;
class PhysicsWorld;
class AudioSystem;
class PrefStore;
class LocalClock;
class Analytics;
class Haptics;
class UiSystem;
class SceneLoader;
class SceneObject;

struct EngineConfig {
  uint64_t seed = 1;
  std::string profileDir;      // where the player's store lives; empty: the user's data folder
  bool memoryStore = false;    // an in-memory store (unit tests)
  std::string assetDir;        // root of scenes/, levels/, templates/, sounds/
  int screenWidth = 720;
  int screenHeight = 1560;
  std::optional<Vec4> safeArea;  // x, y, w, h in pixels; default: the whole screen
  std::optional<std::string> clock;  // ISO time "2026-12-23T10:00:00+01:00": an injected clock
  bool captureLog = false;
};

// A device-side part of the engine that takes part in the frame.
class EngineModule {
 public:
  virtual ~EngineModule() = default;
  virtual int order() const { return 0; }          // lower runs first within a phase
  virtual void inputPolled() {}                    // the frame's input is in, before the fixed steps
  virtual void fixedStep(float /*dt*/) {}          // after the components' physics-step hooks
  virtual void afterFrame(float /*dt*/) {}         // after tweens, before destruction
  virtual void sceneCleared() {}                   // every object is gone (reload, shutdown)
  virtual void sceneLoaded() {}                    // a scene's objects exist, before their hooks run
  virtual void quitting() {}                       // after the components' quit hooks
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const EngineConfig& config() const { return config_; }
  DiagLog& log() { return log_; }
  Rng& rng() { return rng_; }
  Time& time() { return time_; }
  Input& input() { return input_; }
  Trace& trace() { return trace_; }
  Scene& scene() { return *scene_; }
  Scheduler& scheduler() { return *scheduler_; }
  TweenSystem& tweens() { return *tweens_; }

  // Device modules, made on first use.
  PhysicsWorld& physics();
  AudioSystem& audio();
  PrefStore& prefs();
  LocalClock& clock();
  Analytics& analytics();
  Haptics& haptics();
  UiSystem& ui();

  template <class T>
  T& module() {
    // Modules are asked for many times a frame: each type's is kept in a slot of its own once found, so only
    // the first ask goes through the map (which hashes the type's name).
    const size_t slot = moduleSlot<T>();
    if (slot < moduleSlots_.size() && moduleSlots_[slot]) return static_cast<T&>(*moduleSlots_[slot]);
    T* found = nullptr;
    if (auto it = modules_.find(typeid(T)); it != modules_.end()) {
      found = static_cast<T*>(it->second.get());
    } else {
      auto p = std::make_unique<T>(*this);
      found = p.get();
      addModule(typeid(T), std::move(p));
    }
    if (slot >= moduleSlots_.size()) moduleSlots_.resize(slot + 1, nullptr);
    moduleSlots_[slot] = found;
    return *found;
  }
  template <class T>
  T* findModule() const {
    auto it = modules_.find(typeid(T));
    return it == modules_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // One frame of `realDelta` seconds: input was fed by the caller before this.
  void runFrame(double realDelta);

  // Scene loading. The file is loaded anew at the end of the frame; only the store and static handles survive.
  void setSceneFile(std::string path) { sceneFile_ = std::move(path); }
  const std::string& sceneFile() const { return sceneFile_; }
  void requestReload() { reloadRequested_ = true; }
  bool reloadPending() const { return reloadRequested_; }
  // Loads the scene file now (start-up and reloads). Returns false with errors logged.
  bool loadScene();
  // Builds the file's objects staged (no hooks yet) and returns their roots, or false with errors logged.
  using SceneLoadFn = std::function<bool(Engine&, const std::string& file, std::vector<SceneObject*>& roots)>;
  static void setSceneLoader(SceneLoadFn fn);

  // The application quits: quit hooks run once; the host loop then ends.
  void quit();
  bool quitting() const { return quitting_; }

 private:
  void addModule(std::type_index t, std::unique_ptr<EngineModule> m);
  static size_t nextModuleSlot();
  template <class T>
  static size_t moduleSlot() {
    static const size_t slot = nextModuleSlot();
    return slot;
  }

  EngineConfig config_;
  DiagLog log_;
  Rng rng_;
  Time time_;
  Input input_;
  Trace trace_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<TweenSystem> tweens_;
  std::unordered_map<std::type_index, std::unique_ptr<EngineModule>> modules_;
  std::vector<EngineModule*> moduleOrder_;
  std::vector<EngineModule*> moduleSlots_;  // by moduleSlot<T>(); null until the type's module is first asked for
  std::string sceneFile_;
  bool reloadRequested_ = false;
  bool quitting_ = false;
};

}  // namespace eng
