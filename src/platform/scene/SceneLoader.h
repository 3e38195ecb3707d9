// Scene files (JSON): nested objects with components whose settings are given by field name, references by
// object path, included level files and templates. Strict: every problem names the file, the JSON path and
// what was expected; no input crashes the loader.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/LoadCheck.h"

namespace eng::load {
struct LazyChildren;
}  // namespace eng::load

namespace eng {

class Engine;
class Scene;
class SceneObject;
class ObjectTemplate;

class SceneLoader {
 public:
  explicit SceneLoader(std::string assetDir);

  // Builds a scene file's objects into the engine's scene (staged: no hooks) and returns its roots.
  bool load(Scene& scene, const std::string& file, std::vector<SceneObject*>& roots);
  // Builds a template's copy under parent (staged). Errors are logged.
  SceneObject* spawn(Scene& scene, const ObjectTemplate& templ, SceneObject* parent);
  std::shared_ptr<const ObjectTemplate> loadTemplate(const std::string& file);

  const std::vector<LoadError>& errors() const { return errors_; }
  void clearErrors() { errors_.clear(); }
  std::string resolveAsset(const std::string& file) const;

  // Checks files as the game would load them. Returns every error found. A level or template file (one
  // object description, not a scene) is checked where it is used: built after `contextScene`, whose
  // objects its references name; only the file's own errors are returned.
  static std::vector<LoadError> validate(const std::string& file, const std::string& assetDir,
                                         const std::string& contextScene = "scenes/game.json");
  // How many loads were built from the compiled form of an earlier load of unchanged files.
  static uint64_t replays();
  // How many template copies were built from the compiled form of the template's first copy.
  static uint64_t spawnReplays();
  // How many lazy includes' children were built from the compiled form of an earlier build of them.
  static uint64_t deferredReplays();
  // Installs this loader as the engine's scene loader, template spawner and builder of deferred children.
  static void install(const std::string& assetDir);
  // Whether a lazy include leaves its children to the first activation of its object (the installed loader
  // does); otherwise it is built at once, as any include.
  bool defersLazy() const { return defersLazy_; }
  // Builds the deferred children of a lazy include under its object (staged). Errors are kept in errors()
  // and, unless the validator builds them, logged.
  void buildDeferred(Scene& scene, SceneObject& object, const load::LazyChildren& lazy);

 private:
  friend class SceneBuilder;  // reports into errors_
  bool defersLazy_ = false;
  bool logsDeferred_ = true;
  std::string assetDir_;
  std::vector<LoadError> errors_;
};

}  // namespace eng
