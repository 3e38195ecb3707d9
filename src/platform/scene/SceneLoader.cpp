#include "platform/scene/SceneLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <unordered_map>

#include <sys/stat.h>
#include <time.h>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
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
constexpr uint32_t kNone = 0xffffffffu;

// What tells a file's bytes apart without reading them: any write moves its change time (which nothing can
// set back), and a copy or rename over it changes its inode. A stamp less than two seconds older than the
// moment it was taken is "racy": another write in the same clock tick could leave it as it is, so such a file
// is compared by its bytes until it has settled.
struct FileStamp {
  uint64_t dev = 0, ino = 0, size = 0;
  int64_t mtimeNs = 0, ctimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

bool stampFile(const std::string& path, FileStamp& out, bool& racy) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  out.dev = uint64_t(st.st_dev);
  out.ino = uint64_t(st.st_ino);
  out.size = uint64_t(st.st_size);
  out.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out.ctimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const int64_t nowNs = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
  racy = std::max(out.mtimeNs, out.ctimeNs) > nowNs - 2000000000;
  return true;
}

bool readBytes(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  out.resize(size_t(size));
  in.seekg(0);
  return size == 0 || bool(in.read(out.data(), size));
}

// A file as it was read: enough to tell later whether its bytes are still the same.
struct FileDep {
  std::string path;
  FileStamp stamp;
  bool racy = true;
  std::string text;  // kept while racy

  // Stamps the file, then reads it (a write between the two leaves a stale stamp, so it is read again).
  bool read(const std::string& p, std::string& bytes) {
    path = p;
    if (!stampFile(path, stamp, racy) || !readBytes(path, bytes)) return false;
    if (racy) text = bytes;
    else text.clear();
    return true;
  }
  bool unchanged() {
    FileStamp now;
    bool nowRacy = true;
    if (!stampFile(path, now, nowRacy) || !(now == stamp)) return false;
    if (!racy) return true;
    std::string bytes;
    if (!readBytes(path, bytes) || bytes != text) return false;
    if (!nowRacy) {
      racy = false;
      text = std::string();
    }
    return true;
  }
};

// Parsed scene, level and template files by path, kept for the next load of the same file.
struct ParsedFile {
  FileDep dep;
  std::shared_ptr<const json> doc;
};
std::map<std::string, ParsedFile>& parsedFiles() {
  static std::map<std::string, ParsedFile> files;
  return files;
}

struct LoadedTemplate {
  std::weak_ptr<const ObjectTemplate> templ;
  FileDep dep;
};
std::map<std::string, LoadedTemplate>& templateCache() {
  static std::map<std::string, LoadedTemplate> cache;
  return cache;
}

// A setting's value as read from its file once: written again into each new component with no JSON, no
// lookups by name and no path walks. References are indices into the objects and components of the build.
struct CValue {
  const ValueType* type = nullptr;
  size_t offset = 0;                  // a component's own setting: from the component to the member
  const FieldDesc* field = nullptr;   // a record's field
  bool write = false;                 // false where the value was bad and leaves the member as it was
  alignas(16) unsigned char raw[16] = {};
  int32_t enumValue = 0;
  uint32_t index = kNone;  // Object / Component; kNone is null
  std::string text;
  std::shared_ptr<const ObjectTemplate> templ;
  json any;
  std::vector<CValue> items;  // list elements, record fields

  template <class T>
  void put(const T& v) {
    static_assert(sizeof(T) <= sizeof(raw));
    std::memcpy(raw, &v, sizeof(T));
  }
};

struct BuildTables {
  std::vector<SceneObject*> objects;
  std::vector<Component*> components;
};

size_t rawSize(ValueKind k) {
  switch (k) {
    case ValueKind::Bool: return sizeof(bool);
    case ValueKind::Int: return sizeof(int32_t);
    case ValueKind::Float: return sizeof(float);
    case ValueKind::Vec2: return sizeof(Vec2);
    case ValueKind::Vec3: return sizeof(Vec3);
    case ValueKind::Vec4: return sizeof(Vec4);
    case ValueKind::Euler: return sizeof(Quat);
    default: return 0;
  }
}

// A reference to the build's object or component at index (kNone: null).
template <class T>
void putRef(void* dst, uint32_t index, const std::vector<T*>& table) {
  auto& ref = *static_cast<Ref<T>*>(dst);
  if (index == kNone) ref.reset();
  else ref = Ref<T>(table[index]);
}

void applyValue(const CValue& v, void* dst, const BuildTables& t) {
  const ValueType& type = *v.type;
  switch (type.kind) {
    case ValueKind::Bool:
    case ValueKind::Int:
    case ValueKind::Float:
    case ValueKind::Vec2:
    case ValueKind::Vec3:
    case ValueKind::Vec4:
    case ValueKind::Euler: std::memcpy(dst, v.raw, rawSize(type.kind)); return;
    case ValueKind::Text: *static_cast<std::string*>(dst) = v.text; return;
    case ValueKind::Object: putRef(dst, v.index, t.objects); return;
    case ValueKind::Component: putRef(dst, v.index, t.components); return;
    case ValueKind::Template: *static_cast<std::shared_ptr<const ObjectTemplate>*>(dst) = v.templ; return;
    case ValueKind::Json: *static_cast<json*>(dst) = v.any; return;
    case ValueKind::List:
      type.listResize(dst, v.items.size());
      for (size_t i = 0; i < v.items.size(); ++i)
        if (v.items[i].write) applyValue(v.items[i], type.listAt(dst, i), t);
      return;
    case ValueKind::Record:
      for (const CValue& f : v.items)
        if (f.write) applyValue(f, f.field->address(dst), t);
      return;
    case ValueKind::Enum: type.enumSet(dst, v.enumValue); return;
  }
}

// What a first load records as it builds: the objects in creation order, their components and resolved
// settings, and the files it read. Compiled after the load (below), it is replayed while none of those files
// changed, building the same objects, components and handles in the same order as the first load.
struct Program {
  struct Object {
    uint32_t parent = kNone;
    uint32_t firstComponent = 0, componentCount = 0, childCount = 0;
    bool tagged = false;  // its tag was set (else it keeps the one every object starts with)
    bool rotated = false;
    Vec3 eulerDeg{0.f};  // the last rotation set, as the file gave it
  };
  struct Comp {
    const ComponentType* type = nullptr;
    uint32_t firstValue = 0, valueCount = 0;
    bool check = false;  // a LoadCheck: checked again after each build
    std::string file, where;  // a LoadCheck's, for what it may report
  };
  std::vector<Object> objects;
  std::vector<Comp> components;
  std::vector<CValue> values;
  std::vector<uint32_t> roots;
  std::vector<FileDep> deps;
  bool replayable = true;

  void addDep(const FileDep& d) {
    for (auto& e : deps)
      if (e.path == d.path) return;
    deps.push_back(d);
  }
};

// What a replay reads, laid out for it: one pass over small records in creation order, the texts of names in
// one block, and only the values that are more than a few bytes (texts, lists, records, templates, JSON) kept
// in their full form. A reload streams through megabytes of memory otherwise, and waits on it.
struct Compiled {
  struct Object {
    uint32_t parent = kNone;
    uint32_t firstComponent = 0, componentCount = 0, childCount = 0;
    uint32_t nameAt = 0, nameSize = 0;
    uint32_t tag = kNone;  // into tags; kNone: the default one
    bool active = true;
    bool rotated = false;
    Vec3 position{0.f}, eulerDeg{0.f}, scale{1.f};
  };
  struct Comp {
    const ComponentType* type = nullptr;
    uint32_t firstOp = 0, opCount = 0;
    uint32_t check = kNone;  // a LoadCheck: into checks, checked again after each build
    bool enabled = true;
  };
  // One setting written into a new component.
  struct Op {
    uint32_t offset = 0;  // from the component to the member
    ValueKind kind = ValueKind::Bool;
    uint8_t size = 0;     // the bytes of raw written, for the plain kinds (none for the others)
    uint32_t index = 0;   // a reference's object or component (kNone: null), an enumeration's value, or into full
    union {
      alignas(16) unsigned char raw[16];
      void (*enumSet)(void*, int);
    };
  };
  struct Check {
    std::string file, where;  // for what it may report
    size_t offset = 0;        // from the component to its LoadCheck: the same for every component of its type
  };
  std::vector<Object> objects;
  std::vector<Comp> components;
  std::vector<Op> ops;
  std::vector<CValue> full;
  std::string names;
  std::vector<std::string> tags;
  std::vector<Check> checks;
  std::vector<uint32_t> roots;
  std::vector<FileDep> deps;
  mutable BuildTables tables;  // the lists of a build, kept from build to build with what they grew

  bool unchanged() {
    for (auto& d : deps)
      if (!d.unchanged()) return false;
    return true;
  }
};
uint64_t gReplays = 0;
uint64_t gSpawnReplays = 0;

// A template's first clean copy, compiled, kept with the template for its later copies.
struct SpawnProgram {
  Compiled prog;
};

// A compiled build's kept lists, lent to one build: a build made while it runs (a copy spawned from a check)
// finds them empty and works on lists of its own.
class LentTables {
 public:
  explicit LentTables(const Compiled& prog) : home_(prog.tables) {
    t_.objects.swap(home_.objects);
    t_.components.swap(home_.components);
  }
  ~LentTables() {
    t_.objects.clear();
    t_.components.clear();
    home_.objects.swap(t_.objects);
    home_.components.swap(t_.components);
  }
  LentTables(const LentTables&) = delete;
  LentTables& operator=(const LentTables&) = delete;
  BuildTables& operator*() { return t_; }

 private:
  BuildTables& home_;
  BuildTables t_;
};
std::unordered_map<std::string, std::shared_ptr<Compiled>>& programs() {
  static std::unordered_map<std::string, std::shared_ptr<Compiled>> p;
  return p;
}

SceneObject* resolveFrom(Scene& scene, const std::string& path, SceneObject* base) {
  if (path.empty()) return nullptr;
  if (path[0] == '.') {
    if (!base) return nullptr;
    if (path == ".") return base;
    return base->find(path.rfind("./", 0) == 0 ? path.substr(2) : path);
  }
  return scene.find(path);
}

class CheckContext : public LoadContext {
 public:
  CheckContext(std::vector<LoadError>& errors, Scene& scene, Component& comp, const std::string& file, const std::string& where)
      : errors_(errors), scene_(scene), comp_(comp), file_(file), where_(where) {}
  void error(const std::string& message) override { errors_.push_back({file_, where_, message}); }
  SceneObject* resolve(const std::string& path) override { return resolveFrom(scene_, path, &comp_.object()); }

 private:
  std::vector<LoadError>& errors_;
  Scene& scene_;
  Component& comp_;
  const std::string& file_;
  const std::string& where_;
};

}  // namespace

std::string LoadError::text() const { return file + ": " + (where.empty() ? "/" : where) + ": " + message; }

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
  // What this build did, compiled for the next load of the same file.
  Program prog;
  BuildTables tables;
  std::unordered_map<const Handled*, uint32_t> indexOf;
  bool spawning = false;  // a template's copy: its root goes under the spawn's parent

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
    // A file read before with the same bytes is not parsed again: a level reload reads the same files, and
    // parsing is most of its time.
    ParsedFile& cached = parsedFiles()[path];
    if (cached.doc && cached.dep.unchanged()) {
      prog.addDep(cached.dep);
      docs.push_back(cached.doc);
      return docs.back().get();
    }
    std::string text;
    FileDep dep;
    if (!dep.read(path, text)) {
      cached = {};
      err(fromFile.empty() ? name : fromFile, where, "cannot read file '" + name + "'");
      return nullptr;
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
    cached = {std::move(dep), doc};
    prog.addDep(cached.dep);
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
    if (vec3("rotation", v)) {
      p.setLocalEulerDeg(v);
      Program::Object& po = prog.objects[indexOf.at(&o)];
      po.rotated = true;
      po.eulerDeg = v;
    }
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
    Program::Object po;
    po.firstComponent = uint32_t(tables.components.size());
    if (auto it = parent ? indexOf.find(parent) : indexOf.end(); it != indexOf.end()) {
      po.parent = it->second;
      ++prog.objects[po.parent].childCount;
    } else if (parent && !(spawning && tables.objects.empty())) {
      prog.replayable = false;  // built under an object from outside the build
    }
    indexOf[&o] = uint32_t(tables.objects.size());
    tables.objects.push_back(&o);
    prog.objects.push_back(std::move(po));
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      if (k == "name" || k == "position" || k == "rotation" || k == "scale" || k == "comment" || k == "components" || k == "children") continue;
      if (k == "tag") {
        if (it->is_string()) {
          o.setTag(it->get<std::string>());
          prog.objects[indexOf.at(&o)].tagged = true;
        }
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
    if (j.contains("tag") && j["tag"].is_string()) {
      o->setTag(j["tag"].get<std::string>());
      if (auto it = indexOf.find(o); it != indexOf.end()) prog.objects[it->second].tagged = true;
    }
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
    // Replaying creates each object's components right after it, as here.
    Program::Object& po = prog.objects[indexOf.at(&o)];
    if (&o != tables.objects.back() || po.firstComponent + po.componentCount != tables.components.size()) prog.replayable = false;
    ++po.componentCount;
    Program::Comp pc;
    pc.type = type;
    pc.check = dynamic_cast<LoadCheck*>(&c) != nullptr;
    indexOf[&c] = uint32_t(tables.components.size());
    tables.components.push_back(&c);
    prog.components.push_back(pc);
  }

  // ---- settings (second pass: every object exists) ----

  SceneObject* resolvePath(const std::string& path, SceneObject* base) { return resolveFrom(scene, path, base); }

  // The index of an object or component in this build; one from outside it (a spawn under a live parent)
  // is added to the tables, and the build is not replayed.
  template <class T>
  uint32_t tableIndex(T* p, std::vector<T*>& table) {
    auto it = indexOf.find(p);
    if (it != indexOf.end()) return it->second;
    prog.replayable = false;
    const uint32_t i = uint32_t(table.size());
    table.push_back(p);
    indexOf[p] = i;
    return i;
  }

  // Reads a value as the setting's type expects it; what it reads goes into out, to be written by applyValue
  // now and again at every replay. A bad value is told and left out (out.write false).
  bool compileValue(const ValueType& t, const json& v, CValue& out, SceneObject* base, const std::string& file, const std::string& where) {
    out.type = &t;
    auto bad = [&](const char* expected) {
      err(file, where, std::string("expected ") + expected + ", got " + describe(v));
      return false;
    };
    switch (t.kind) {
      case ValueKind::Bool:
        if (!v.is_boolean()) return bad(t.label);
        out.put(v.get<bool>());
        out.write = true;
        return true;
      case ValueKind::Int: {
        if (!v.is_number_integer()) return bad(t.label);
        if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())
                                   : (v.get<int64_t>() < std::numeric_limits<int32_t>::min() || v.get<int64_t>() > std::numeric_limits<int32_t>::max()))
          return bad("a whole number within 32 bits");
        out.put(static_cast<int32_t>(v.get<int64_t>()));
        out.write = true;
        return true;
      }
      case ValueKind::Float: {
        if (!v.is_number()) return bad(t.label);
        double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return bad("a finite number within float range");
        out.put(static_cast<float>(d));
        out.write = true;
        return true;
      }
      case ValueKind::Text:
        if (v.is_null()) out.text.clear();
        else if (v.is_string()) out.text = v.get<std::string>();
        else return bad(t.label);
        out.write = true;
        return true;
      case ValueKind::Vec2:
      case ValueKind::Vec3:
      case ValueKind::Vec4:
      case ValueKind::Euler: {
        size_t n = t.kind == ValueKind::Vec2 ? 2 : t.kind == ValueKind::Vec4 ? 4 : 3;
        if (t.kind == ValueKind::Vec4 && v.is_string()) {
          Vec4 c;
          if (!hexColor(v.get<std::string>(), c)) return bad(t.label);
          out.put(c);
          out.write = true;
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
        if (t.kind == ValueKind::Vec2) out.put(Vec2(f[0], f[1]));
        else if (t.kind == ValueKind::Vec3) out.put(Vec3(f[0], f[1], f[2]));
        else if (t.kind == ValueKind::Vec4) out.put(Vec4(f[0], f[1], f[2], f[3]));
        else out.put(fromEulerDeg(Vec3(f[0], f[1], f[2])));
        out.write = true;
        return true;
      }
      case ValueKind::Object: {
        if (v.is_null()) {
          out.index = kNone;
          out.write = true;
          return true;
        }
        if (!v.is_string()) return bad(t.label);
        SceneObject* o = resolvePath(v.get<std::string>(), base);
        // A copy's path from the scene root may find another copy, or this one, depending on what is in play.
        if (spawning && v.get<std::string>()[0] != '.') prog.replayable = false;
        if (!o) {
          err(file, where, "no object at path \"" + v.get<std::string>() + "\"");
          return false;
        }
        out.index = tableIndex(o, tables.objects);
        out.write = true;
        return true;
      }
      case ValueKind::Component: {
        if (v.is_null()) {
          out.index = kNone;
          out.write = true;
          return true;
        }
        if (!v.is_string()) return bad(t.label);
        const ComponentType* want = t.componentType ? t.componentType() : nullptr;
        SceneObject* o = resolvePath(v.get<std::string>(), base);
        // A copy's path from the scene root may find another copy, or this one, depending on what is in play.
        if (spawning && v.get<std::string>()[0] != '.') prog.replayable = false;
        if (!o) {
          err(file, where, "no object at path \"" + v.get<std::string>() + "\"");
          return false;
        }
        Component* c = want ? o->get(*want) : nullptr;
        if (!c) {
          err(file, where, "object \"" + v.get<std::string>() + "\" has no " + (want ? want->name : std::string("component of an unregistered type")));
          return false;
        }
        out.index = tableIndex(c, tables.components);
        out.write = true;
        return true;
      }
      case ValueKind::Template: {
        if (v.is_null()) {
          out.templ.reset();
          out.write = true;
          return true;
        }
        if (!v.is_string()) return bad(t.label);
        std::string name = v.get<std::string>();
        if (!checkRelativeFile(name, file, where)) return false;
        size_t before = L.errors_.size();
        out.templ = L.loadTemplate(name);
        out.write = true;
        // A copy asks the template cache again each time; a compiled one would hold on to what it got.
        if (spawning) prog.replayable = false;
        if (out.templ) {
          auto it = templateCache().find(L.resolveAsset(name));
          if (it != templateCache().end()) prog.addDep(it->second.dep);
          else prog.replayable = false;
        }
        if (!out.templ && L.errors_.size() == before) err(file, where, "cannot load template '" + name + "'");
        return out.templ != nullptr;
      }
      case ValueKind::Json:
        out.any = v;
        out.write = true;
        return true;
      case ValueKind::List: {
        if (!v.is_array()) return bad("a list");
        out.items.resize(v.size());
        out.write = true;
        bool ok = true;
        for (size_t i = 0; i < v.size(); ++i)
          ok &= compileValue(*t.element, v[i], out.items[i], base, file, where + "/" + std::to_string(i));
        return ok;
      }
      case ValueKind::Record: {
        if (!v.is_object()) return bad(t.label);
        const RecordDesc* rec = t.record();
        out.write = true;
        bool ok = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
          if (it.key() == "comment") continue;
          const FieldDesc* f = rec->find(it.key());
          if (!f) {
            err(file, where + "/" + escapePointer(it.key()), "unknown field of " + rec->name + fieldList(rec->fields));
            ok = false;
            continue;
          }
          out.items.emplace_back();
          out.items.back().field = f;
          ok &= compileValue(*f->type, *it, out.items.back(), base, file, where + "/" + escapePointer(it.key()));
        }
        return ok;
      }
      case ValueKind::Enum: {
        const auto* names = t.enumNames();
        if (v.is_string()) {
          for (size_t i = 0; i < names->size(); ++i)
            if ((*names)[i] == v.get<std::string>()) {
              out.enumValue = int(i);  // written at the enum's width: a one-byte enum must not overwrite its neighbours
              out.write = true;
              return true;
            }
        } else if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() < int64_t(names->size())) {
          out.enumValue = int(v.get<int64_t>());
          out.write = true;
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
        void* member = f->address(static_cast<void*>(p.comp));
        CValue v;
        v.offset = size_t(static_cast<char*>(member) - reinterpret_cast<char*>(p.comp));
        compileValue(*f->type, *it, v, &p.comp->object(), p.file, where);
        if (!v.write) continue;
        applyValue(v, member, tables);
        Program::Comp& pc = prog.components[indexOf.at(p.comp)];
        if (pc.valueCount == 0) pc.firstValue = uint32_t(prog.values.size());
        else if (pc.firstValue + pc.valueCount != prog.values.size()) prog.replayable = false;
        ++pc.valueCount;
        prog.values.push_back(std::move(v));
      }
    }
    for (auto& p : pending)
      if (auto* check = dynamic_cast<LoadCheck*>(p.comp)) {
        Program::Comp& pc = prog.components[indexOf.at(p.comp)];
        pc.file = p.file;
        pc.where = p.where;
        CheckContext ctx(L.errors_, scene, *p.comp, p.file, p.where);
        check->checkLoaded(ctx);
      }
    pending.clear();
  }

  // After a whole load: the objects' final names, tags, flags and placements (an include may have changed
  // them after their file built them) and the components' enabled flags, laid out for replaying.
  Compiled compile() {
    Compiled c;
    c.objects.resize(prog.objects.size());
    for (size_t i = 0; i < prog.objects.size(); ++i) {
      const SceneObject& o = *tables.objects[i];
      const Program::Object& po = prog.objects[i];
      Compiled::Object& co = c.objects[i];
      co.parent = po.parent;
      co.firstComponent = po.firstComponent;
      co.componentCount = po.componentCount;
      co.childCount = po.childCount;
      co.nameAt = uint32_t(c.names.size());
      co.nameSize = uint32_t(o.name().size());
      c.names += o.name();
      if (po.tagged) {
        co.tag = uint32_t(c.tags.size());
        c.tags.push_back(o.tag());
      }
      co.active = o.activeSelf();
      co.rotated = po.rotated;
      co.eulerDeg = po.eulerDeg;
      co.position = o.placement().localPosition();
      co.scale = o.placement().localScale();
    }
    c.components.resize(prog.components.size());
    c.ops.reserve(prog.values.size());
    for (size_t i = 0; i < prog.components.size(); ++i) {
      const Program::Comp& pc = prog.components[i];
      Compiled::Comp& cc = c.components[i];
      cc.type = pc.type;
      cc.enabled = tables.components[i]->enabled();
      if (pc.check) {
        Component* comp = tables.components[i];
        cc.check = uint32_t(c.checks.size());
        c.checks.push_back({pc.file, pc.where,
                            size_t(reinterpret_cast<char*>(dynamic_cast<LoadCheck*>(comp)) - reinterpret_cast<char*>(comp))});
      }
      cc.firstOp = uint32_t(c.ops.size());
      cc.opCount = pc.valueCount;
      for (uint32_t k = pc.firstValue, end = pc.firstValue + pc.valueCount; k < end; ++k) {
        CValue& v = prog.values[k];
        Compiled::Op op;
        op.offset = uint32_t(v.offset);
        op.kind = v.type->kind;
        op.size = uint8_t(rawSize(op.kind));
        std::memcpy(op.raw, v.raw, sizeof(op.raw));
        switch (op.kind) {
          case ValueKind::Object:
          case ValueKind::Component: op.index = v.index; break;
          case ValueKind::Enum:
            op.index = uint32_t(v.enumValue);
            op.enumSet = v.type->enumSet;
            break;
          default:
            if (op.size) break;  // plain bytes
            op.index = uint32_t(c.full.size());
            c.full.push_back(std::move(v));
        }
        c.ops.push_back(op);
      }
    }
    c.roots = std::move(prog.roots);
    c.deps = std::move(prog.deps);
    return c;
  }

  // The templates a scene names are compiled while it loads, so that even their first copy in play is built
  // from the compiled form. Each is built once into a scene of its own, staged, with no hooks, and freed; a
  // template whose copy depends on the scene it goes into (a reference leaving it) is left to its first spawn.
  static void precompileSpawns(SceneLoader& L, Engine& engine, const CValue& v) {
    if (v.type->kind == ValueKind::Template && v.templ && !v.templ->compiledSpawn()) {
      const size_t before = L.errors_.size();
      Scene scratch(engine);
      scratch.beginStaging();
      Impl impl(L, scratch);
      impl.spawning = true;
      impl.includeStack.push_back(v.templ->file());
      SceneObject* o = impl.buildObject(v.templ->root(), nullptr, v.templ->file(), "", 0);
      impl.applySettings();
      if (o && L.errors_.size() == before && impl.prog.replayable && impl.tables.objects.front() == o) {
        auto sp = std::make_shared<SpawnProgram>();
        sp->prog = impl.compile();
        v.templ->compiledSpawn() = std::move(sp);
      }
      L.errors_.resize(before);  // told, if at all, by the spawn that builds it from its JSON
      scratch.endStaging();
    }
    for (const CValue& item : v.items) precompileSpawns(L, engine, item);
  }

  // Builds a compiled build into a staging scene, its roots under parent: the same calls as the first build
  // made, in the same order, with every value already read. The build's objects and components are left in t.
  static void build(const Compiled& prog, Scene& scene, SceneLoader& loader, BuildTables& t, SceneObject* parent) {
    t.objects.resize(prog.objects.size());
    t.components.resize(prog.components.size());
    for (size_t i = 0; i < prog.objects.size(); ++i) {
      const Compiled::Object& po = prog.objects[i];
      SceneObject& o = scene.create(std::string(prog.names.data() + po.nameAt, po.nameSize),
                                    po.parent == kNone ? parent : t.objects[po.parent]);
      t.objects[i] = &o;
      o.reserveChildren(po.childCount);
      o.reserveComponents(po.componentCount);
      if (po.tag != kNone) o.setTag(prog.tags[po.tag]);
      o.setActive(po.active);
      Placement& p = o.placement();
      p.setLocalPosition(po.position);
      if (po.rotated) p.setLocalEulerDeg(po.eulerDeg);
      p.setLocalScale(po.scale);
      for (uint32_t c = po.firstComponent, end = po.firstComponent + po.componentCount; c < end; ++c)
        t.components[c] = &scene.addComponent(o, *prog.components[c].type);
    }
    for (size_t c = 0; c < prog.components.size(); ++c) {
      const Compiled::Comp& pc = prog.components[c];
      auto* base = reinterpret_cast<char*>(t.components[c]);
      if (!pc.enabled) t.components[c]->setEnabled(false);
      for (uint32_t k = pc.firstOp, end = pc.firstOp + pc.opCount; k < end; ++k) {
        const Compiled::Op& op = prog.ops[k];
        char* dst = base + op.offset;
        switch (op.size) {  // each a fixed copy, not a call
          case 0: break;
          case 1: std::memcpy(dst, op.raw, 1); continue;
          case 4: std::memcpy(dst, op.raw, 4); continue;
          case 8: std::memcpy(dst, op.raw, 8); continue;
          case 12: std::memcpy(dst, op.raw, 12); continue;
          case 16: std::memcpy(dst, op.raw, 16); continue;
          default: std::memcpy(dst, op.raw, op.size); continue;
        }
        switch (op.kind) {
          case ValueKind::Object: putRef(dst, op.index, t.objects); break;
          case ValueKind::Component: putRef(dst, op.index, t.components); break;
          case ValueKind::Enum: op.enumSet(dst, int(op.index)); break;
          default: applyValue(prog.full[op.index], dst, t);
        }
      }
    }
    for (size_t c = 0; c < prog.components.size(); ++c)
      if (const uint32_t k = prog.components[c].check; k != kNone) {
        const Compiled::Check& pc = prog.checks[k];
        auto* check = reinterpret_cast<LoadCheck*>(reinterpret_cast<char*>(t.components[c]) + pc.offset);
        CheckContext ctx(loader.errors_, scene, *t.components[c], pc.file, pc.where);
        check->checkLoaded(ctx);
      }
  }

  // A compiled load built again into an empty, staging scene.
  static void replay(const Compiled& prog, Scene& scene, SceneLoader& loader, std::vector<SceneObject*>& roots) {
    LentTables t(prog);
    build(prog, scene, loader, *t, nullptr);
    for (uint32_t r : prog.roots) roots.push_back((*t).objects[r]);
  }

  // A template's copy built again from its compiled first copy, under the spawn's parent, with the build's
  // lists kept from copy to copy.
  static SceneObject* replaySpawn(SpawnProgram& sp, Scene& scene, SceneLoader& loader, SceneObject* parent) {
    LentTables t(sp.prog);
    build(sp.prog, scene, loader, *t, parent);
    return (*t).objects.empty() ? nullptr : (*t).objects[0];
  }
};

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
  const std::string key = resolveAsset(file);
  auto& compiled = programs();
  if (auto it = compiled.find(key); it != compiled.end()) {
    if (fresh && it->second->unchanged()) {
      std::shared_ptr<Compiled> prog = it->second;
      Impl::replay(*prog, scene, *this, roots);
      ++gReplays;
      return errors_.size() == before;
    }
    if (fresh) compiled.erase(it);  // its templates go now, so a changed one is read again
  }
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
    prog = std::make_shared<Compiled>(impl.compile());
    for (const CValue& v : prog->full) Impl::precompileSpawns(*this, scene.engine(), v);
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
    o = Impl::replaySpawn(*sp, scene, *this, parent);
    ++gSpawnReplays;
  } else {
    kept.reset();
    Impl impl(*this, scene);
    impl.spawning = true;
    impl.includeStack.push_back(templ.file());
    o = impl.buildObject(templ.root(), parent, templ.file(), "", 0);
    impl.applySettings();
    if (o && errors_.size() == before && impl.prog.replayable && impl.tables.objects.front() == o) {
      auto sp = std::make_shared<SpawnProgram>();
      sp->prog = impl.compile();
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
}

}  // namespace eng
