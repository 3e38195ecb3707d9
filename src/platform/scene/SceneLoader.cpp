#include "platform/scene/SceneLoader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineTypes.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

using json = nlohmann::json;

namespace {
constexpr int kMaxDepth = 128;
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

std::string describe(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return v.get<bool>() ? "true" : "false";
    case json::value_t::string: {
      std::string s = v.get<std::string>();
      if (s.size() > 40) s = s.substr(0, 40) + "...";
      return "the text \"" + s + "\"";
    }
    case json::value_t::array: return "a list of " + std::to_string(v.size());
    case json::value_t::object: return "an object";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "the number " + v.dump();
    default: return "a value";
  }
}

std::string escapePointer(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

bool hexColor(const std::string& s, Vec4& out) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  float c[4] = {0, 0, 0, 1};
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    int v = 0;
    for (size_t k = 1; k <= 2; ++k) {
      char ch = s[i + k];
      int d = (ch >= '0' && ch <= '9') ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10 : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    c[i / 2] = float(v) / 255.f;
  }
  out = Vec4(c[0], c[1], c[2], c[3]);
  return true;
}
// Parsed scene, level and template files by path, kept for the next load of the same file.
struct ParsedFile {
  std::string text;
  std::shared_ptr<const json> doc;
};
std::map<std::string, ParsedFile>& parsedFiles() {
  static std::map<std::string, ParsedFile> files;
  return files;
}

}  // namespace

std::string LoadError::text() const { return file + ": " + (where.empty() ? "/" : where) + ": " + message; }

const std::string ObjectTemplate::name() const {
  if (root_.is_object() && root_.contains("name") && root_["name"].is_string()) return root_["name"].get<std::string>();
  return "Object";
}

struct SceneLoader::Impl {
  SceneLoader& L;
  Scene& scene;
  struct Pending {
    Component* comp;
    const json* settings;
    std::string file;
    std::string where;
  };
  std::vector<Pending> pending;
  std::vector<std::string> includeStack;
  std::vector<std::shared_ptr<const json>> docs;

  Impl(SceneLoader& l, Scene& s) : L(l), scene(s) {}

  void err(const std::string& file, const std::string& where, const std::string& msg) { L.errors_.push_back({file, where, msg}); }

  bool checkRelativeFile(const std::string& name, const std::string& file, const std::string& where) {
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos || name.find('\\') != std::string::npos) {
      err(file, where, "expected a file name inside the assets folder, got \"" + name + "\"");
      return false;
    }
    return true;
  }

  const json* readFile(const std::string& name, const std::string& fromFile, const std::string& where) {
    std::string path = L.resolveAsset(name);
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
      err(fromFile.empty() ? name : fromFile, where, "cannot read file '" + name + "': " + ec.message());
      return nullptr;
    }
    if (size > kMaxFileBytes) {
      err(name, "", "file is larger than 64 MiB");
      return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // A file read before with the same bytes is not parsed again: a level reload reads the same files, and
    // parsing is most of its time.
    ParsedFile& cached = parsedFiles()[path];
    if (cached.doc && cached.text == text) {
      docs.push_back(cached.doc);
      return docs.back().get();
    }
    // Parse errors and number overflows both end here with the parser's own account of where.
    auto doc = std::make_shared<json>();
    try {
      *doc = json::parse(text);
    } catch (const json::exception& e) {
      cached = {};
      err(name, "", std::string("not valid JSON: ") + e.what());
      return nullptr;
    }
    cached = {std::move(text), doc};
    docs.push_back(std::move(doc));
    return docs.back().get();
  }

  bool readPlacement(SceneObject& o, const json& j, const std::string& file, const std::string& where) {
    bool ok = true;
    Placement& p = o.placement();
    auto vec3 = [&](const char* key, Vec3& out) {
      if (!j.contains(key)) return false;
      const json& v = j[key];
      auto sane = [](const json& n) { return n.is_number() && std::isfinite(n.get<double>()) && std::fabs(n.get<double>()) <= 1e30; };
      if (!v.is_array() || v.size() != 3 || !sane(v[0]) || !sane(v[1]) || !sane(v[2])) {
        err(file, where + "/" + key, std::string("expected [x, y, z] of finite numbers, got ") + describe(v));
        ok = false;
        return false;
      }
      out = Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
      return true;
    };
    Vec3 v;
    if (vec3("position", v)) p.setLocalPosition(v);
    if (vec3("rotation", v)) p.setLocalEulerDeg(v);
    if (vec3("scale", v)) p.setLocalScale(v);
    return ok;
  }

  SceneObject* buildObject(const json& j, SceneObject* parent, const std::string& file, const std::string& where, int depth) {
    if (depth > kMaxDepth) {
      err(file, where, "objects nested deeper than " + std::to_string(kMaxDepth));
      return nullptr;
    }
    if (!j.is_object()) {
      err(file, where, "expected an object description, got " + describe(j));
      return nullptr;
    }
    if (j.contains("include")) return buildInclude(j, parent, file, where, depth);
    std::string name = "Object";
    if (j.contains("name")) {
      if (j["name"].is_string()) name = j["name"].get<std::string>();
      else err(file, where + "/name", "expected a text, got " + describe(j["name"]));
    }
    if (name.find('/') != std::string::npos) err(file, where + "/name", "an object name cannot hold '/'");
    SceneObject& o = scene.create(name, parent);
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      if (k == "name" || k == "position" || k == "rotation" || k == "scale" || k == "comment" || k == "components" || k == "children") continue;
      if (k == "tag") {
        if (it->is_string()) o.setTag(it->get<std::string>());
        else err(file, where + "/tag", "expected a text, got " + describe(*it));
      } else if (k == "active") {
        if (it->is_boolean()) o.setActive(it->get<bool>());
        else err(file, where + "/active", "expected true or false, got " + describe(*it));
      } else {
        err(file, where + "/" + escapePointer(k),
            "unknown field of an object (expected name, tag, active, position, rotation, scale, components, children, include)");
      }
    }
    readPlacement(o, j, file, where);
    if (j.contains("components")) {
      const json& cs = j["components"];
      if (!cs.is_array()) err(file, where + "/components", "expected a list of components, got " + describe(cs));
      else
        for (size_t i = 0; i < cs.size(); ++i) buildComponent(o, cs[i], file, where + "/components/" + std::to_string(i));
    }
    if (j.contains("children")) {
      const json& ch = j["children"];
      if (!ch.is_array()) err(file, where + "/children", "expected a list of objects, got " + describe(ch));
      else
        for (size_t i = 0; i < ch.size(); ++i) buildObject(ch[i], &o, file, where + "/children/" + std::to_string(i), depth + 1);
    }
    return &o;
  }

  SceneObject* buildInclude(const json& j, SceneObject* parent, const std::string& file, const std::string& where, int depth) {
    const json& inc = j["include"];
    if (!inc.is_string()) {
      err(file, where + "/include", "expected a file name, got " + describe(inc));
      return nullptr;
    }
    std::string name = inc.get<std::string>();
    if (!checkRelativeFile(name, file, where + "/include")) return nullptr;
    for (auto& f : includeStack)
      if (f == name) {
        err(file, where + "/include", "file '" + name + "' includes itself");
        return nullptr;
      }
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      if (k != "include" && k != "name" && k != "active" && k != "tag" && k != "position" && k != "rotation" && k != "scale" && k != "comment" &&
          k != "with")
        err(file, where + "/" + escapePointer(k), "unknown field beside include (expected name, tag, active, position, rotation, scale, with)");
    }
    const json* doc = readFile(name, file, where + "/include");
    if (!doc) return nullptr;
    includeStack.push_back(name);
    const size_t firstPending = pending.size();
    SceneObject* o = buildObject(*doc, parent, name, "", depth + 1);
    includeStack.pop_back();
    if (!o) return nullptr;
    if (j.contains("with")) applyOverrides(*o, j["with"], firstPending, file, where + "/with");
    if (j.contains("name") && j["name"].is_string()) o->setName(j["name"].get<std::string>());
    if (j.contains("tag") && j["tag"].is_string()) o->setTag(j["tag"].get<std::string>());
    if (j.contains("active")) {
      if (j["active"].is_boolean()) o->setActive(j["active"].get<bool>());
      else err(file, where + "/active", "expected true or false, got " + describe(j["active"]));
    }
    readPlacement(*o, j, file, where);
    return o;
  }

  // `"with": {"Type": {settings}, "Child/Path:Type": {settings}}` beside an include: the included element's
  // components take these settings over their own, so a level can place one element file many times with
  // different titles, amounts or answers.
  void applyOverrides(SceneObject& root, const json& with, size_t firstPending, const std::string& file, const std::string& where) {
    if (!with.is_object()) {
      err(file, where, "expected {\"Type\" or \"Child/Path:Type\": {settings}}, got " + describe(with));
      return;
    }
    for (auto it = with.begin(); it != with.end(); ++it) {
      const std::string& key = it.key();
      const std::string at = where + "/" + escapePointer(key);
      const size_t colon = key.rfind(':');
      const std::string childPath = colon == std::string::npos ? "" : key.substr(0, colon);
      const std::string typeName = colon == std::string::npos ? key : key.substr(colon + 1);
      if (!it->is_object()) {
        err(file, at, "expected the settings of a " + typeName + " component, got " + describe(*it));
        continue;
      }
      SceneObject* target = childPath.empty() ? &root : root.find(childPath);
      if (!target) {
        err(file, at, "the included element has no child '" + childPath + "'");
        continue;
      }
      Pending* hit = nullptr;
      for (size_t i = firstPending; i < pending.size() && !hit; ++i)
        if (&pending[i].comp->object() == target && pending[i].comp->type().name == typeName) hit = &pending[i];
      if (!hit) {
        err(file, at, "'" + (childPath.empty() ? std::string(".") : childPath) + "' of the included element has no " + typeName + " component");
        continue;
      }
      auto merged = std::make_unique<json>(*hit->settings);
      for (auto f = it->begin(); f != it->end(); ++f) {
        if (f.key() == "type") {
          err(file, at + "/type", "the type of an included component cannot be changed");
          continue;
        }
        (*merged)[f.key()] = *f;
      }
      docs.push_back(std::shared_ptr<const json>(std::move(merged)));
      hit->settings = docs.back().get();
      hit->file = file;
      hit->where = at;
    }
  }

  void buildComponent(SceneObject& o, const json& j, const std::string& file, const std::string& where) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
      err(file, where, "expected a component {\"type\": NAME, settings...}, got " + describe(j));
      return;
    }
    std::string typeName = j["type"].get<std::string>();
    const ComponentType* type = TypeRegistry::global().find(typeName);
    if (!type) {
      err(file, where + "/type", "unknown component type \"" + typeName + "\"");
      return;
    }
    Component& c = scene.addComponent(o, *type);
    pending.push_back({&c, &j, file, where});
  }

  // ---- settings (second pass: every object exists) ----

  SceneObject* resolvePath(const std::string& path, SceneObject* base) {
    if (path.empty()) return nullptr;
    if (path[0] == '.') {
      if (!base) return nullptr;
      if (path == ".") return base;
      return base->find(path.rfind("./", 0) == 0 ? path.substr(2) : path);
    }
    return scene.find(path);
  }

  bool readValue(const ValueType& t, const json& v, void* dst, SceneObject* base, const std::string& file, const std::string& where) {
    auto bad = [&](const char* expected) {
      err(file, where, std::string("expected ") + expected + ", got " + describe(v));
      return false;
    };
    switch (t.kind) {
      case ValueKind::Bool:
        if (!v.is_boolean()) return bad(t.label);
        *static_cast<bool*>(dst) = v.get<bool>();
        return true;
      case ValueKind::Int: {
        if (!v.is_number_integer()) return bad(t.label);
        if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())
                                   : (v.get<int64_t>() < std::numeric_limits<int32_t>::min() || v.get<int64_t>() > std::numeric_limits<int32_t>::max()))
          return bad("a whole number within 32 bits");
        *static_cast<int32_t*>(dst) = static_cast<int32_t>(v.get<int64_t>());
        return true;
      }
      case ValueKind::Float: {
        if (!v.is_number()) return bad(t.label);
        double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return bad("a finite number within float range");
        *static_cast<float*>(dst) = static_cast<float>(d);
        return true;
      }
      case ValueKind::Text:
        if (v.is_null()) static_cast<std::string*>(dst)->clear();
        else if (v.is_string()) *static_cast<std::string*>(dst) = v.get<std::string>();
        else return bad(t.label);
        return true;
      case ValueKind::Vec2:
      case ValueKind::Vec3:
      case ValueKind::Vec4:
      case ValueKind::Euler: {
        size_t n = t.kind == ValueKind::Vec2 ? 2 : t.kind == ValueKind::Vec4 ? 4 : 3;
        if (t.kind == ValueKind::Vec4 && v.is_string()) {
          Vec4 c;
          if (!hexColor(v.get<std::string>(), c)) return bad(t.label);
          *static_cast<Vec4*>(dst) = c;
          return true;
        }
        bool okLen = v.is_array() && (v.size() == n || (t.kind == ValueKind::Vec4 && v.size() == 3));
        if (!okLen) return bad(t.label);
        float f[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < v.size(); ++i) {
          if (!v[i].is_number()) return bad(t.label);
          double d = v[i].get<double>();
          if (!std::isfinite(d) || std::fabs(d) > 1e30) return bad("finite numbers");
          f[i] = float(d);
        }
        if (t.kind == ValueKind::Vec2) *static_cast<Vec2*>(dst) = Vec2(f[0], f[1]);
        else if (t.kind == ValueKind::Vec3) *static_cast<Vec3*>(dst) = Vec3(f[0], f[1], f[2]);
        else if (t.kind == ValueKind::Vec4) *static_cast<Vec4*>(dst) = Vec4(f[0], f[1], f[2], f[3]);
        else *static_cast<Quat*>(dst) = fromEulerDeg(Vec3(f[0], f[1], f[2]));
        return true;
      }
      case ValueKind::Object: {
        auto& ref = *static_cast<Ref<SceneObject>*>(dst);
        if (v.is_null()) {
          ref.reset();
          return true;
        }
        if (!v.is_string()) return bad(t.label);
        SceneObject* o = resolvePath(v.get<std::string>(), base);
        if (!o) {
          err(file, where, "no object at path \"" + v.get<std::string>() + "\"");
          return false;
        }
        ref = Ref<SceneObject>(o);
        return true;
      }
      case ValueKind::Component: {
        auto& ref = *static_cast<Ref<Component>*>(dst);
        if (v.is_null()) {
          ref.reset();
          return true;
        }
        if (!v.is_string()) return bad(t.label);
        const ComponentType* want = t.componentType ? t.componentType() : nullptr;
        SceneObject* o = resolvePath(v.get<std::string>(), base);
        if (!o) {
          err(file, where, "no object at path \"" + v.get<std::string>() + "\"");
          return false;
        }
        Component* c = want ? o->get(*want) : nullptr;
        if (!c) {
          err(file, where, "object \"" + v.get<std::string>() + "\" has no " + (want ? want->name : std::string("component of an unregistered type")));
          return false;
        }
        ref = Ref<Component>(c);
        return true;
      }
      case ValueKind::Template: {
        auto& ptr = *static_cast<std::shared_ptr<const ObjectTemplate>*>(dst);
        if (v.is_null()) {
          ptr.reset();
          return true;
        }
        if (!v.is_string()) return bad(t.label);
        std::string name = v.get<std::string>();
        if (!checkRelativeFile(name, file, where)) return false;
        size_t before = L.errors_.size();
        ptr = L.loadTemplate(name);
        if (!ptr && L.errors_.size() == before) err(file, where, "cannot load template '" + name + "'");
        return ptr != nullptr;
      }
      case ValueKind::Json:
        *static_cast<json*>(dst) = v;
        return true;
      case ValueKind::List: {
        if (!v.is_array()) return bad("a list");
        t.listResize(dst, v.size());
        bool ok = true;
        for (size_t i = 0; i < v.size(); ++i)
          ok &= readValue(*t.element, v[i], t.listAt(dst, i), base, file, where + "/" + std::to_string(i));
        return ok;
      }
      case ValueKind::Record: {
        if (!v.is_object()) return bad(t.label);
        const RecordDesc* rec = t.record();
        bool ok = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
          if (it.key() == "comment") continue;
          const FieldDesc* f = rec->find(it.key());
          if (!f) {
            err(file, where + "/" + escapePointer(it.key()), "unknown field of " + rec->name + fieldList(rec->fields));
            ok = false;
            continue;
          }
          ok &= readValue(*f->type, *it, f->address(dst), base, file, where + "/" + escapePointer(it.key()));
        }
        return ok;
      }
      case ValueKind::Enum: {
        const auto* names = t.enumNames();
        if (v.is_string()) {
          for (size_t i = 0; i < names->size(); ++i)
            if ((*names)[i] == v.get<std::string>()) {
              t.enumSet(dst, int(i));  // at the enum's width: a one-byte enum must not overwrite its neighbours
              return true;
            }
        } else if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() < int64_t(names->size())) {
          t.enumSet(dst, int(v.get<int64_t>()));
          return true;
        }
        std::string all;
        for (auto& n : *names) all += (all.empty() ? "" : ", ") + n;
        return bad(("one of " + all).c_str());
      }
    }
    return false;
  }

  static std::string fieldList(const std::vector<FieldDesc>& fields) {
    if (fields.empty()) return " (it has no fields)";
    std::string s = " (fields: ";
    for (size_t i = 0; i < fields.size(); ++i) s += (i ? ", " : "") + fields[i].name;
    return s + ")";
  }

  struct Ctx : LoadContext {
    Impl* impl;
    Component* comp;
    std::string file, where;
    void error(const std::string& message) override { impl->err(file, where, message); }
    SceneObject* resolve(const std::string& path) override { return impl->resolvePath(path, &comp->object()); }
  };

  void applySettings() {
    for (auto& p : pending) {
      const ComponentType& type = p.comp->type();
      for (auto it = p.settings->begin(); it != p.settings->end(); ++it) {
        const std::string& k = it.key();
        if (k == "type" || k == "comment") continue;
        std::string where = p.where + "/" + escapePointer(k);
        if (k == "enabled") {
          if (it->is_boolean()) p.comp->setEnabled(it->get<bool>());
          else err(p.file, where, "expected true or false, got " + describe(*it));
          continue;
        }
        const FieldDesc* f = type.findSetting(k);
        if (!f) {
          err(p.file, where, "unknown field of " + type.name + fieldList(type.settings));
          continue;
        }
        readValue(*f->type, *it, f->address(static_cast<void*>(p.comp)), &p.comp->object(), p.file, where);
      }
    }
    for (auto& p : pending)
      if (auto* check = dynamic_cast<LoadCheck*>(p.comp)) {
        Ctx ctx;
        ctx.impl = this;
        ctx.comp = p.comp;
        ctx.file = p.file;
        ctx.where = p.where;
        check->checkLoaded(ctx);
      }
    pending.clear();
  }
};

SceneLoader::SceneLoader(std::string assetDir) : assetDir_(std::move(assetDir)) {}

std::string SceneLoader::resolveAsset(const std::string& file) const {
  if (file.empty() || file[0] == '/' || assetDir_.empty()) return file;
  return assetDir_ + "/" + file;
}

bool SceneLoader::load(Scene& scene, const std::string& file, std::vector<SceneObject*>& roots) {
  size_t before = errors_.size();
  Impl impl(*this, scene);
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
        if (SceneObject* o = impl.buildObject(objs[i], nullptr, file, "/objects/" + std::to_string(i), 0)) roots.push_back(o);
      impl.applySettings();
    }
  }
  return errors_.size() == before;
}

SceneObject* SceneLoader::spawn(Scene& scene, const ObjectTemplate& templ, SceneObject* parent) {
  Impl impl(*this, scene);
  size_t before = errors_.size();
  impl.includeStack.push_back(templ.file());
  SceneObject* o = impl.buildObject(templ.root(), parent, templ.file(), "", 0);
  impl.applySettings();
  for (size_t i = before; i < errors_.size(); ++i) scene.engine().log().error(errors_[i].text());
  return o;
}

std::shared_ptr<const ObjectTemplate> SceneLoader::loadTemplate(const std::string& file) {
  static std::map<std::string, std::weak_ptr<const ObjectTemplate>> cache;
  std::string key = resolveAsset(file);
  if (auto it = cache.find(key); it != cache.end())
    if (auto p = it->second.lock()) return p;
  std::ifstream in(key, std::ios::binary);
  if (!in) {
    errors_.push_back({file, "", "cannot read template file"});
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  json root;
  try {
    root = json::parse(ss.str());
  } catch (const json::exception&) {
    root = json::value_t::discarded;
  }
  if (root.is_discarded() || !root.is_object()) {
    errors_.push_back({file, "", "expected a template: one object description in JSON"});
    return nullptr;
  }
  auto t = std::make_shared<const ObjectTemplate>(file, std::move(root));
  cache[key] = t;
  return t;
}

std::vector<LoadError> SceneLoader::validate(const std::string& file, const std::string& assetDir,
                                             const std::string& contextScene) {
  registerEngineTypes();
  EngineConfig cfg;
  cfg.memoryStore = true;
  cfg.assetDir = assetDir;
  Engine scratch(cfg);
  SceneLoader loader(assetDir);
  std::vector<SceneObject*> roots;
  scratch.scene().beginStaging();
  // Templates are checked by building each once, staged and never brought into play.
  std::vector<std::shared_ptr<const ObjectTemplate>> seen;
  // A level or template file holds one object description, not a scene: it is checked as a template is.
  bool single = false;
  {
    std::ifstream in(loader.resolveAsset(file), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    try {
      json j = json::parse(ss.str(), nullptr, false);
      single = j.is_object() && !j.contains("objects");
    } catch (const std::exception&) {
      single = false;  // the scene path below reports what is wrong with it
    }
  }
  std::string own = file;  // a single object's errors are told apart from its context scene's
  if (single && !contextScene.empty() && contextScene != file) {
    loader.load(scratch.scene(), contextScene, roots);
  } else {
    own.clear();
    loader.load(scratch.scene(), file, roots);
  }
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
    Impl impl(loader, scratch.scene());
    impl.includeStack.push_back(seen[k]->file());
    impl.buildObject(seen[k]->root(), nullptr, seen[k]->file(), "", 0);
    impl.applySettings();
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
}

}  // namespace eng
