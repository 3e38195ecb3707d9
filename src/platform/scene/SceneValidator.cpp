// Checks files as the game would load them: a scene as it is, a level or template file (one object
// description) where it is used, after the scene whose objects its references name; and every template
// the result names, each built once, staged, and never brought into play.
#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/LoadCache.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneLoader.h"

namespace eng {

using json = nlohmann::json;

std::vector<LoadError> SceneLoader::validate(const std::string& file, const std::string& assetDir,
                                             const std::string& contextScene) {
  registerEngineTypes();
  EngineConfig cfg;
  cfg.memoryStore = true;
  cfg.assetDir = assetDir;
  Engine scratch(cfg);
  SceneLoader loader(assetDir);
  // Lazy includes are left to their first activation as the game leaves them, then every one is built: a
  // path from outside into a level's children (a place, a with, a reference), which the game cannot follow
  // at load, is an error here too.
  loader.defersLazy_ = true;
  loader.logsDeferred_ = false;
  const Scene::DeferredBuilder ownBuilder = [&loader](Scene& s, SceneObject& o, const std::shared_ptr<const void>& what) {
    loader.buildDeferred(s, o, *static_cast<const load::LazyChildren*>(what.get()));
  };
  std::function<void(SceneObject&)> buildLazy = [&](SceneObject& o) {
    scratch.scene().buildDeferred(o, ownBuilder);
    for (size_t i = 0; i < o.childCount(); ++i) buildLazy(*o.children()[i]);
  };
  auto buildAllLazy = [&](size_t firstRoot) {
    const auto& all = scratch.scene().roots();
    for (size_t i = firstRoot; i < all.size(); ++i) buildLazy(*all[i]);
  };
  std::vector<SceneObject*> roots;
  scratch.scene().beginStaging();
  // Templates are checked by building each once, staged and never brought into play.
  std::vector<std::shared_ptr<const ObjectTemplate>> seen;
  // A level or template file holds one object description, not a scene: it is checked as a template is.
  bool single = false;
  {
    // Read as the loader reads (a regular file, of a bounded size); anything else is reported below.
    std::string text;
    if (load::readBytes(loader.resolveAsset(file), text)) {
      json j = json::parse(text, nullptr, false);
      single = j.is_object() && !j.contains("objects");
    }
  }
  std::string own = file;  // a single object's errors are told apart from its context scene's
  if (single && !contextScene.empty() && contextScene != file) {
    loader.load(scratch.scene(), contextScene, roots);
  } else {
    own.clear();
    // Alone, one object description is built as a template is (below), not read as a scene.
    if (!single) loader.load(scratch.scene(), file, roots);
  }
  buildAllLazy(0);
  auto t = single ? loader.loadTemplate(file) : nullptr;
  if (t) seen.push_back(t);
  std::vector<Component*> comps = scratch.scene().components();
  std::function<void(const ValueType&, void*)> visit = [&](const ValueType& t, void* p) {
    if (t.kind == ValueKind::Template) {
      auto& ptr = *static_cast<std::shared_ptr<const ObjectTemplate>*>(p);
      if (ptr && std::find(seen.begin(), seen.end(), ptr) == seen.end()) seen.push_back(ptr);
    } else if (t.kind == ValueKind::List) {
      for (size_t i = 0; i < t.listSize(p); ++i) visit(*t.element, t.listAt(p, i));
    } else if (t.kind == ValueKind::Record) {
      for (auto& f : t.record()->fields) visit(*f.type, f.address(p));
    }
  };
  for (auto* c : comps)
    for (auto& st : c->type().settings) visit(*st.type, st.address(static_cast<void*>(c)));
  // Templates may name templates: `seen` grows while it is walked.
  for (size_t k = 0; k < seen.size(); ++k) {
    size_t firstNew = scratch.scene().components().size();
    const size_t firstRoot = scratch.scene().roots().size();
    SceneBuilder impl(loader, scratch.scene());
    impl.includeStack.push_back(seen[k]->file());
    impl.buildObject(seen[k]->root(), nullptr, seen[k]->file(), "", 0);
    impl.applySettings();
    buildAllLazy(firstRoot);  // its children are made after everything before it: the list keeps that order
    auto& all = scratch.scene().components();
    for (size_t c = firstNew; c < all.size(); ++c)
      for (auto& st : all[c]->type().settings) visit(*st.type, st.address(static_cast<void*>(all[c])));
  }
  scratch.scene().endStaging();
  if (own.empty()) return loader.errors();
  std::vector<LoadError> mine;
  for (const auto& e : loader.errors())
    if (e.file == own && std::find_if(mine.begin(), mine.end(), [&](const LoadError& m) { return m.text() == e.text(); }) == mine.end())
      mine.push_back(e);
  return mine;
}

}  // namespace eng
