#include "platform/scene/SceneLoader.h"

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/LoadCache.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneBuilder.h"

namespace eng {

using json = nlohmann::json;
using namespace load;

namespace {

uint64_t gReplays = 0;
uint64_t gSpawnReplays = 0;
uint64_t gDeferredReplays = 0;

// The templates a scene names are compiled while it loads, so that even their first copy in play is built
// from the compiled form. Each is built once into a scene of its own, staged, with no hooks, and freed; a
// template whose copy depends on the scene it goes into (a reference leaving it) is left to its first spawn.
void precompileSpawns(SceneLoader& L, std::vector<LoadError>& errors, Engine& engine, const CValue& v) {
  if (v.type->kind == ValueKind::Template && v.templ && !v.templ->compiledSpawn()) {
    const size_t before = errors.size();
    Scene scratch(engine);
    scratch.beginStaging();
    SceneBuilder impl(L, scratch);
    impl.spawning = true;
    impl.includeStack.push_back(v.templ->file());
    SceneObject* o = impl.buildObject(v.templ->root(), nullptr, v.templ->file(), "", 0);
    impl.applySettings();
    if (o && errors.size() == before && impl.prog.replayable && impl.tables.objects.front() == o) {
      auto sp = std::make_shared<SpawnProgram>();
      sp->prog = compile(impl.prog, impl.tables);
      v.templ->compiledSpawn() = std::move(sp);
    }
    errors.resize(before);  // told, if at all, by the spawn that builds it from its JSON
    scratch.endStaging();
  }
  for (const CValue& item : v.items) precompileSpawns(L, errors, engine, item);
}

}  // namespace

std::string LoadError::text() const { return file + ": " + (where.empty() ? "/" : where) + ": " + message; }

SceneLoader::SceneLoader(std::string assetDir) : assetDir_(std::move(assetDir)) {}

std::string SceneLoader::resolveAsset(const std::string& file) const {
  if (file.empty() || file[0] == '/' || assetDir_.empty()) return file;
  return assetDir_ + "/" + file;
}

bool SceneLoader::load(Scene& scene, const std::string& file, std::vector<SceneObject*>& roots) {
  size_t before = errors_.size();
  // A load into an empty staging scene depends on nothing but its files: while they are unchanged, the
  // compiled form of the last load builds the same scene again.
  const bool fresh = scene.roots().empty() && scene.staging();
  // A loader that defers lazy includes builds another scene from the same files than one that does not.
  const std::string key = resolveAsset(file) + (defersLazy_ ? "\n(lazy)" : "");
  auto& compiled = programs();
  if (auto it = compiled.find(key); it != compiled.end()) {
    if (fresh && it->second->unchanged()) {
      std::shared_ptr<Compiled> prog = it->second;
      replay(*prog, scene, errors_, roots);
      ++gReplays;
      return errors_.size() == before;
    }
    if (fresh) compiled.erase(it);  // its templates go now, so a changed one is read again
  }
  SceneBuilder impl(*this, scene);
  const json* doc = impl.readFile(file, "", "");
  if (doc) {
    if (!doc->is_object() || !doc->contains("objects") || !(*doc)["objects"].is_array()) {
      impl.err(file, "", "expected a scene {\"objects\": [...]}");
    } else {
      for (auto it = doc->begin(); it != doc->end(); ++it)
        if (it.key() != "objects" && it.key() != "comment" && it.key() != "name")
          impl.err(file, "/" + escapePointer(it.key()), "unknown field of a scene (expected name, objects)");
      impl.includeStack.push_back(file);
      const json& objs = (*doc)["objects"];
      for (size_t i = 0; i < objs.size(); ++i)
        if (SceneObject* o = impl.buildObject(objs[i], nullptr, file, "/objects/" + std::to_string(i), 0)) {
          roots.push_back(o);
          impl.prog.roots.push_back(impl.indexOf.at(o));
        }
      impl.applySettings();
    }
  }
  const bool ok = errors_.size() == before;
  if (ok && fresh && doc && impl.prog.replayable) {
    auto& prog = compiled[key];
    prog = std::make_shared<Compiled>(compile(impl.prog, impl.tables));
    for (const CValue& v : prog->full) precompileSpawns(*this, errors_, scene.engine(), v);
  }
  return ok;
}


SceneObject* SceneLoader::spawn(Scene& scene, const ObjectTemplate& templ, SceneObject* parent) {
  size_t before = errors_.size();
  SceneObject* o = nullptr;
  // Pickup effects are copied many times a level: after the first clean copy, later ones are built from its
  // compiled form (no JSON, no per-object strings) while the files it included are unchanged.
  std::shared_ptr<void>& kept = templ.compiledSpawn();
  if (auto* sp = static_cast<SpawnProgram*>(kept.get()); sp && sp->prog.unchanged()) {
    o = replaySpawn(*sp, scene, errors_, parent);
    ++gSpawnReplays;
  } else {
    kept.reset();
    SceneBuilder impl(*this, scene);
    impl.spawning = true;
    impl.includeStack.push_back(templ.file());
    o = impl.buildObject(templ.root(), parent, templ.file(), "", 0);
    impl.applySettings();
    if (o && errors_.size() == before && impl.prog.replayable && impl.tables.objects.front() == o) {
      auto sp = std::make_shared<SpawnProgram>();
      sp->prog = compile(impl.prog, impl.tables);
      kept = std::move(sp);
    }
  }
  for (size_t i = before; i < errors_.size(); ++i) scene.engine().log().error(errors_[i].text());
  return o;
}

std::shared_ptr<const ObjectTemplate> SceneLoader::loadTemplate(const std::string& file) {
  auto& cache = templateCache();
  std::string key = resolveAsset(file);
  if (auto it = cache.find(key); it != cache.end())
    if (auto p = it->second.templ.lock()) return p;
  std::string text;
  FileDep dep;
  if (!dep.read(key, text)) {
    errors_.push_back({file, "", "cannot read template file"});
    return nullptr;
  }
  std::string where, what;
  if (!checkJsonShape(text, where, what)) {
    errors_.push_back({file, where, what});
    return nullptr;
  }
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception&) {
    root = json::value_t::discarded;
  }
  if (root.is_discarded() || !root.is_object()) {
    errors_.push_back({file, "", "expected a template: one object description in JSON"});
    return nullptr;
  }
  auto t = std::make_shared<const ObjectTemplate>(file, std::move(root));
  cache[key] = {t, std::move(dep)};
  return t;
}

void SceneLoader::buildDeferred(Scene& scene, SceneObject& object, const LazyChildren& lazy) {
  const size_t before = errors_.size();
  // A level comes up at every load: after its first clean build, from the compiled form while its files are
  // unchanged (what it reaches outside itself found again by path).
  if (lazy.compiled && lazy.compiled->unchanged()) {
    replayDeferred(*lazy.compiled, scene, errors_, object);
    ++gDeferredReplays;
  } else {
    lazy.compiled.reset();
    SceneBuilder impl(*this, scene);
    impl.deferred = true;
    impl.deferredRoot = &object;
    impl.includeStack.push_back(lazy.file);
    // The file was read whole when its object was made; children that are not a list were told then.
    auto kids = lazy.doc->find("children");
    if (kids != lazy.doc->end() && kids->is_array())
      for (size_t i = 0; i < kids->size(); ++i)
        impl.buildObject((*kids)[i], &object, lazy.file, "/children/" + std::to_string(i), lazy.depth + 1);
    impl.applySettings();
    if (errors_.size() == before && impl.prog.replayable) {
      lazy.compiled = std::make_shared<Compiled>(compile(impl.prog, impl.tables));
      for (const CValue& v : lazy.compiled->full) precompileSpawns(*this, errors_, scene.engine(), v);
    }
  }
  if (logsDeferred_)
    for (size_t i = before; i < errors_.size(); ++i) scene.engine().log().error(errors_[i].text());
}

uint64_t SceneLoader::deferredReplays() { return gDeferredReplays; }

uint64_t SceneLoader::replays() { return gReplays; }
uint64_t SceneLoader::spawnReplays() { return gSpawnReplays; }

void SceneLoader::install(const std::string& assetDir) {
  registerEngineTypes();
  auto loader = std::make_shared<SceneLoader>(assetDir);
  Engine::setSceneLoader([loader](Engine& engine, const std::string& file, std::vector<SceneObject*>& roots) {
    loader->clearErrors();
    bool ok = loader->load(engine.scene(), file, roots);
    for (auto& e : loader->errors()) engine.log().error(e.text());
    return ok;
  });
  Scene::setSpawner([loader](Scene& scene, const ObjectTemplate& templ, SceneObject* parent) {
    loader->clearErrors();
    return loader->spawn(scene, templ, parent);
  });
  loader->defersLazy_ = true;
  Scene::setDeferredBuilder([loader](Scene& scene, SceneObject& object, const std::shared_ptr<const void>& what) {
    loader->clearErrors();
    loader->buildDeferred(scene, object, *static_cast<const LazyChildren*>(what.get()));
  });
}

}  // namespace eng
