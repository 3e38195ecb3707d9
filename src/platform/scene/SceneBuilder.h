// Builds objects from scene, level and template JSON into a scene (staged: no hooks): objects and their
// placements, includes with their overrides, components and then their settings, each value read by its
// kind. It records what it did (a Program) for the load cache to compile and replay. Every problem becomes
// a LoadError naming the file, the JSON path and what was expected. Used by the loader and the validator.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene/LoadCache.h"
#include "platform/scene/SceneLoader.h"

namespace eng {

// A JSON value as a message shows it: "the number 3", "the text \"abc\"", "a list of 2".
std::string describeJson(const nlohmann::json& v);
// A key as a step of a JSON pointer ("~" and "/" escaped).
std::string escapePointer(const std::string& key);
// "#rrggbb" or "#rrggbbaa".
bool hexColor(const std::string& s, Vec4& out);

// Values may nest this deep in a scene, level or template file (the shipped ones nest 20 at most): deeper
// nesting would only exhaust the stack of whatever walks the value later (copies, comparisons, building).
inline constexpr int kMaxJsonNesting = 64;
// What a JSON parser accepts without a word but a scene file must not hold: values nested deeper than
// kMaxJsonNesting, or a key twice in one object (the parser keeps the last, silently). Checked on the text
// before it is parsed for use; false with the JSON path and what is wrong. Text that is not JSON passes
// here and is left to the parser's own message.
bool checkJsonShape(const std::string& text, std::string& where, std::string& what);

class SceneBuilder {
 public:
  using json = nlohmann::json;
  static constexpr int kMaxDepth = 128;
  static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

  SceneBuilder(SceneLoader& l, Scene& s) : L(l), scene(s) {}

  void err(const std::string& file, const std::string& where, const std::string& msg) { L.errors_.push_back({file, where, msg}); }
  // A file name inside the assets folder (no "..", no absolute path, no backslash).
  bool checkRelativeFile(const std::string& name, const std::string& file, const std::string& where);
  // The parsed file, from the cache while its bytes are unchanged; null (with the error told) when unreadable.
  const json* readFile(const std::string& name, const std::string& fromFile, const std::string& where);

  // First pass: the objects and their components (settings wait for every object to exist).
  SceneObject* buildObject(const json& j, SceneObject* parent, const std::string& file, const std::string& where, int depth,
                           bool children = true);
  // Second pass: every pending component's settings, then the checks of those that check more.
  void applySettings();

  // Where a value is read: the object relative paths start from, and the file and JSON path for errors.
  struct Site {
    SceneObject* base;
    const std::string& file;
    const std::string& where;
  };
  // Reads a value as the setting's type expects it; what it reads goes into out, to be written by applyValue
  // now and again at every replay. A bad value is told and left out (out.write false).
  bool compileValue(const ValueType& t, const json& v, load::CValue& out, const Site& at);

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
  load::Program prog;
  load::BuildTables tables;
  std::unordered_map<const Handled*, uint32_t> indexOf;
  bool spawning = false;  // a template's copy: its root goes under the spawn's parent
  bool deferred = false;  // the deferred children of a lazy include (no lazy include inside them)
  SceneObject* deferredRoot = nullptr;  // their object: what they reach outside it is found again at a replay

 private:
  bool readPlacement(SceneObject& o, const json& j, const std::string& file, const std::string& where);
  SceneObject* buildInclude(const json& j, SceneObject* parent, const std::string& file, const std::string& where, int depth);
  void applyOverrides(SceneObject& root, const json& with, size_t firstPending, const std::string& file, const std::string& where);
  void applyPlacements(SceneObject& root, const json& place, const std::string& file, const std::string& where);
  void buildComponent(SceneObject& o, const json& j, const std::string& file, const std::string& where);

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

  // A reference out of a deferred build: a slot of its own past the build's objects or components, found again
  // at each replay by the path from the referring object (all references are read after the last object is made).
  template <class T>
  uint32_t external(std::vector<load::External>& list, std::vector<T*>& table, T* p, const json& v, const ComponentType* type,
                    const Site& at) {
    auto base = indexOf.find(at.base);
    if (base == indexOf.end()) {
      prog.replayable = false;
      return tableIndex(p, table);
    }
    list.push_back({base->second, v.get<std::string>(), type, at.file, at.where});
    table.push_back(p);
    return uint32_t(table.size() - 1);
  }

  // One reading per kind of value.
  bool bad(const Site& at, const json& v, const std::string& expected);
  bool compileInt(const ValueType& t, const json& v, load::CValue& out, const Site& at);
  bool compileFloat(const ValueType& t, const json& v, load::CValue& out, const Site& at);
  bool compileText(const ValueType& t, const json& v, load::CValue& out, const Site& at);
  bool compileVector(const ValueType& t, const json& v, load::CValue& out, const Site& at);
  bool compileObject(const ValueType& t, const json& v, load::CValue& out, const Site& at);
  bool compileComponent(const ValueType& t, const json& v, load::CValue& out, const Site& at);
  bool compileTemplate(const ValueType& t, const json& v, load::CValue& out, const Site& at);
  bool compileList(const ValueType& t, const json& v, load::CValue& out, const Site& at);
  bool compileRecord(const ValueType& t, const json& v, load::CValue& out, const Site& at);
  bool compileEnum(const ValueType& t, const json& v, load::CValue& out, const Site& at);
  // A path's object, told when there is none; a copy's path from the scene root is not replayed.
  SceneObject* pathTarget(const json& v, const Site& at);
};

}  // namespace eng
