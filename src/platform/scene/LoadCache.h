// The loader's cache: what each file read looked like (its stamp, and its bytes while the stamp could still
// miss a write), the parsed files and templates kept for the next load, and the compiled form of a load or
// a template's copy, replayed while none of its files changed. Used by the scene builder and the loader only.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/LoadCheck.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

class Component;
class ObjectTemplate;
class Scene;
class SceneObject;

namespace load {

using json = nlohmann::json;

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

// Stamps a file; false when it cannot be read.
bool stampFile(const std::string& path, FileStamp& out, bool& racy);
// Reads a regular file of at most kMaxReadBytes; false for anything else.
inline constexpr uint64_t kMaxReadBytes = 64u << 20;
bool readBytes(const std::string& path, std::string& out);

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
std::map<std::string, ParsedFile>& parsedFiles();

// Templates by path, kept while something holds them.
struct LoadedTemplate {
  std::weak_ptr<const ObjectTemplate> templ;
  FileDep dep;
};
std::map<std::string, LoadedTemplate>& templateCache();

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

// The bytes a value of a plain kind takes (0 for the others).
size_t rawSize(ValueKind k);

// A reference to the build's object or component at index (kNone: null).
template <class T>
void putRef(void* dst, uint32_t index, const std::vector<T*>& table) {
  auto& ref = *static_cast<Ref<T>*>(dst);
  if (index == kNone) ref.reset();
  else ref = Ref<T>(table[index]);
}

// Writes a compiled value into its member.
void applyValue(const CValue& v, void* dst, const BuildTables& t);

// What a first load records as it builds: the objects in creation order, their components and resolved
// settings, and the files it read. Compiled after the load (below), it is replayed while none of those files
// changed, building the same objects, components and handles in the same order as the first load.
struct Compiled;

// The children of a lazy include, built when their object first becomes active (Scene::defer): the included
// file's parsed text, its name, and how deep its object stands; after a clean first build, its compiled form,
// which builds them again at the next load's activation while the files are unchanged.
struct LazyChildren {
  std::shared_ptr<const json> doc;
  std::string file;
  int depth = 0;
  mutable std::shared_ptr<Compiled> compiled;
};

// A reference out of a deferred build (to the character, the camera, the interface): found again at each
// replay as the first build found it, by its path from the referring object.
struct External {
  uint32_t base = kNone;  // the referring component's object, in the build
  std::string path;
  const ComponentType* type = nullptr;  // a component reference's type; null for an object
  std::string file, where;              // for the error when it is not there
};

struct Program {
  struct Object {
    uint32_t parent = kNone;
    uint32_t firstComponent = 0, componentCount = 0, childCount = 0;
    bool tagged = false;  // its tag was set (else it keeps the one every object starts with)
    bool rotated = false;
    Vec3 eulerDeg{0.f};  // the last rotation set, as the file gave it
    std::shared_ptr<const LazyChildren> lazy;  // children left to its first activation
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
  // Past the build's own objects and components in the tables: what its references reach outside it.
  std::vector<External> externalObjects, externalComponents;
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
    std::shared_ptr<const LazyChildren> lazy;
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
  std::vector<External> externalObjects, externalComponents;
  mutable BuildTables tables;  // the lists of a build, kept from build to build with what they grew

  bool unchanged() {
    for (auto& d : deps)
      if (!d.unchanged()) return false;
    return true;
  }
};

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

// The compiled loads by scene file path.
std::unordered_map<std::string, std::shared_ptr<Compiled>>& programs();

// An object path from base: absolute from the scene root, or relative when it starts with ".".
SceneObject* resolveFrom(Scene& scene, const std::string& path, SceneObject* base);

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

// After a whole load: the objects' final names, tags, flags and placements (an include may have changed
// them after their file built them) and the components' enabled flags, laid out for replaying.
Compiled compile(Program& prog, const BuildTables& tables);

// A compiled load built again into an empty, staging scene; what its checks report goes to errors.
void replay(const Compiled& prog, Scene& scene, std::vector<LoadError>& errors, std::vector<SceneObject*>& roots);
// A template's copy built again from its compiled first copy, under the spawn's parent, with the build's
// lists kept from copy to copy.
SceneObject* replaySpawn(SpawnProgram& sp, Scene& scene, std::vector<LoadError>& errors, SceneObject* parent);
// A deferred build's compiled form built again under its object, its references out of it found again.
void replayDeferred(const Compiled& prog, Scene& scene, std::vector<LoadError>& errors, SceneObject& parent);

}  // namespace load
}  // namespace eng
