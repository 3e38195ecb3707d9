/*
 * Builds live objects and components from JSON scene descriptions, and records the same build as a
 * program of tables that can be replayed when nothing ties it to this one run. A file is read and
 * checked, then the object, include and component builders call one another down the tree: they
 * create the hierarchy at once but only queue each component's settings. Overrides beside an
 * include edit that queue, so they must come before the settings are applied. The settings pass
 * runs last, when the tree stands and paths can find objects listed later; it compiles each value,
 * writes it to its member and stores it in the program. Problems go to a shared error list and the
 * build goes on where it can, so one load can tell of several.
 */
#include "platform/scene/SceneBuilder.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace eng {

using json = nlohmann::json;
using namespace load;

namespace {
// Walks the parser's events keeping only the path to the current value (and each open object's keys, as
// hashes: two keys of one object that hash alike are equal for any file a person writes), so a too deep or
// repeated value is named where it is. Stops at the first problem. Frames are reused as the walk goes up
// and down: a large scene allocates next to nothing.
class ShapeCheck final : public nlohmann::json_sax<json> {
 public:
  // Both stay empty until a problem is found; checkJsonShape takes an empty what as success.
  std::string where, what;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(false); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    // A key event comes only inside an open object, so depth_ is at least 1 here. The key is
    // stored before the search for a repeat, so that pointer() names the repeated key itself:
    // {"a": 1, "a": 2} is reported at "/a".
    Frame& f = frames_[depth_ - 1];
    f.key = k;
    const size_t h = std::hash<std::string>{}(k);
    for (size_t seen : f.keys)
      if (seen == h) {
        where = pointer();
        what = "a key given twice in one object (only one of them would hold)";
        return false;
      }
    f.keys.push_back(h);
    return true;
  }
  // Stops the walk but leaves what empty, so malformed text passes the shape check; readFile's
  // full parse then reports the syntax error with the parser's own message.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  struct Frame {
    bool array = false;
    size_t next = 0;  // an array's count of elements so far: the next one's index
    std::string key;  // an object's current key
    std::vector<size_t> keys;
  };
  // Only the first depth_ frames are live. Those beyond keep their strings and key lists, with the
  // memory these hold, for the next value opened at that level.
  std::vector<Frame> frames_;
  size_t depth_ = 0;

  // A value begins: in an array, it takes the next index.
  void enter() {
    // next has moved past the current element by the time anything inside it is looked at, which
    // is why pointer() subtracts 1.
    if (depth_ > 0 && frames_[depth_ - 1].array) ++frames_[depth_ - 1].next;
  }
  bool value() {
    enter();
    return true;
  }
  bool open(bool array) {
    // Counted in the parent before a frame is added for the new value: a list or object is itself
    // an element of the array around it.
    enter();
    // Tested before the frame is added, so exactly kMaxJsonNesting open levels are accepted and
    // the reported place is the value that would have been one level too many.
    if (depth_ >= size_t(kMaxJsonNesting)) {
      where = pointer();
      what = "values nested deeper than " + std::to_string(kMaxJsonNesting) + " levels";
      return false;
    }
    // Growing the vector may move the frames, so the reference is taken only afterwards.
    if (depth_ == frames_.size()) frames_.emplace_back();
    Frame& f = frames_[depth_++];
    f.array = array;
    // The old key may stay: an object's key event replaces it before a value inside can ask for
    // the path, and arrays do not read it.
    f.next = 0;
    f.keys.clear();
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  std::string pointer() const {
    // Joins one step per open frame: inside the second element of "children", at its key
    // "position", the frames give "/children/1/position", the array's next being 2 by then.
    std::string p;
    for (size_t i = 0; i < depth_; ++i)
      p += "/" + (frames_[i].array ? std::to_string(frames_[i].next - 1) : escapePointer(frames_[i].key));
    return p;
  }
};
}  // namespace

bool checkJsonShape(const std::string& text, std::string& where, std::string& what) {
  ShapeCheck check;
  // The returned flag is ignored because it is also false for a syntax error; what alone tells
  // whether the shape is at fault.
  json::sax_parse(text, &check);
  where = check.where;
  what = check.what;
  return what.empty();
}

// Words for the "got ..." half of an error message. Long texts are cut and lists and objects are
// only summed up, so that a large value put in the wrong place does not flood the message.
std::string describeJson(const json& v) {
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

// Escapes a key as one step of a JSON Pointer, so that a '/' inside it is not read as a separator:
// "a/b~c" becomes "a~1b~0c". Working character by character keeps the '~' it adds from being
// escaped again.
std::string escapePointer(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

// Takes "#rrggbb" or "#rrggbbaa" in either letter case. out is written only on success; without
// the last pair alpha stays 1. "#ff8000" gives (1, 128/255, 0, 1).
bool hexColor(const std::string& s, Vec4& out) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  float c[4] = {0, 0, 0, 1};
  // i steps through 0, 2, 4 and, with nine characters, 6; the pair's digits stand at i + 1 and i +
  // 2, past the '#', and i / 2 is the channel.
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

namespace {

// Why a path finds nothing when it runs into a lazy include's object: its children are not made yet.
std::string lazyHint(const Scene& scene, const SceneObject* base, std::string_view path) {
  // Follows the path step by step as far as it goes, from base when it starts with '.', otherwise
  // from the scene root. If the step that fails is on an object whose children are still deferred,
  // that is the reason given; a failure elsewhere gets an empty hint, so the result can be
  // appended to a message as it is.
  const SceneObject* cur = base;
  if (path.empty() || path[0] != '.') {
    const size_t slash = path.find('/');
    cur = scene.find(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  while (cur && !path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const SceneObject* next = part == ".." ? cur->parent() : (part.empty() || part == ".") ? cur : cur->findChild(part);
    if (!next && cur->childrenDeferred())
      return " ('" + cur->path() + "' is a lazy include: its children are made when it first comes up, so nothing outside it can reach into them)";
    cur = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return "";
}

std::string fieldList(const std::vector<FieldDesc>& fields) {
  if (fields.empty()) return " (it has no fields)";
  std::string s = " (fields: ";
  for (size_t i = 0; i < fields.size(); ++i) s += (i ? ", " : "") + fields[i].name;
  return s + ")";
}

}  // namespace

// Refuses an empty name, a leading '/', a backslash, and ".." wherever it stands, so even
// "a..b.json" is turned down. The error is put at the place that named the file.
bool SceneBuilder::checkRelativeFile(const std::string& name, const std::string& file, const std::string& where) {
  if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos || name.find('\\') != std::string::npos) {
    err(file, where, "expected a file name inside the assets folder, got \"" + name + "\"");
    return false;
  }
  return true;
}

// The returned document is owned by docs, which must outlive the queued settings pointing into it.
// On success it is also docs.back(), which buildInclude relies on to share it. A file that cannot
// be read is an error of the file that named it; bad content is an error of the file itself.
const json* SceneBuilder::readFile(const std::string& name, const std::string& fromFile, const std::string& where) {
  std::string path = L.resolveAsset(name);
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    err(fromFile.empty() ? name : fromFile, where, "cannot read file '" + name + "': " + ec.message());
    return nullptr;
  }
  // Checked from the size on disk, before the contents are read into memory.
  if (size > kMaxFileBytes) {
    err(name, "", "file is larger than 64 MiB");
    return nullptr;
  }
  // A file read before with the same bytes is not parsed again: a level reload reads the same files, and
  // parsing is most of its time.
  ParsedFile& cached = parsedFiles()[path];
  // A path seen for the first time gets an empty entry from the lookup above, so doc is null and
  // the file is read below.
  if (cached.doc && cached.dep.unchanged()) {
    prog.addDep(cached.dep);
    docs.push_back(cached.doc);
    return docs.back().get();
  }
  std::string text;
  FileDep dep;
  if (!dep.read(path, text)) {
    // The entry is emptied on each failure from here on, so an earlier parse of the file does not
    // linger beside contents that no longer match it.
    cached = {};
    err(fromFile.empty() ? name : fromFile, where, "cannot read file '" + name + "'");
    return nullptr;
  }
  std::string shapeWhere, shapeWhat;
  // This has to look at the raw text: once parsed, an object holds one value per key and a repeat
  // can no longer be seen.
  if (!checkJsonShape(text, shapeWhere, shapeWhat)) {
    cached = {};
    err(name, shapeWhere, shapeWhat);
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
  // dep is moved into the cache here, so the next line must read it from there; doc is copied,
  // leaving the cache and docs as joint owners.
  cached = {std::move(dep), doc};
  prog.addDep(cached.dep);
  docs.push_back(std::move(doc));
  return docs.back().get();
}

// Sets only the parts that j gives and leaves the others as they are, which lets an include move
// an element while keeping the rotation from its file. False means that at least one part was bad;
// the good ones are still applied.
bool SceneBuilder::readPlacement(SceneObject& o, const json& j, const std::string& file, const std::string& where) {
  bool ok = true;
  Placement& p = o.placement();
  // True only when the key is present and valid. A missing key also gives false but leaves ok
  // alone, so it is not an error.
  auto vec3 = [&](const char* key, Vec3& out) {
    if (!j.contains(key)) return false;
    const json& v = j[key];
    // The 1e30 bound, tested as a double, lies well within float range, so the narrowing below
    // cannot overflow to infinity.
    auto sane = [](const json& n) { return n.is_number() && std::isfinite(n.get<double>()) && std::fabs(n.get<double>()) <= 1e30; };
    if (!v.is_array() || v.size() != 3 || !sane(v[0]) || !sane(v[1]) || !sane(v[2])) {
      err(file, where + "/" + key, std::string("expected [x, y, z] of finite numbers, got ") + describeJson(v));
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
    // The program keeps the angles as written. at() throws for an object that is not in this
    // build's index, so a rotation can be given only to objects made by this builder.
    Program::Object& po = prog.objects[indexOf.at(&o)];
    po.rotated = true;
    po.eulerDeg = v;
  }
  if (vec3("scale", v)) {
    // A mirrored object would turn its faces inside out and its colliders into nonsense: 0 or more.
    if (v.x < 0.f || v.y < 0.f || v.z < 0.f) {
      err(file, where + "/scale", "expected a scale of 0 or more on each axis, got " + j["scale"].dump());
      ok = false;
    } else {
      p.setLocalScale(v);
    }
  }
  return ok;
}

// Makes one object with its components and subtree, and enters it in the tables and the program.
// Null comes back only for nesting that is too deep, a value that is not an object, or a failed
// include; a bad field is reported and skipped. With children false the object is made without its
// subtree, which a lazy include builds later.
SceneObject* SceneBuilder::buildObject(const json& j, SceneObject* parent, const std::string& file, const std::string& where, int depth,
                                       bool children) {
  // Includes add to the same depth, so the limit holds across files and not just within one.
  if (depth > kMaxDepth) {
    err(file, where, "objects nested deeper than " + std::to_string(kMaxDepth));
    return nullptr;
  }
  if (!j.is_object()) {
    err(file, where, "expected an object description, got " + describeJson(j));
    return nullptr;
  }
  // The children flag is not handed on, so a description that is itself an include would build its
  // children regardless; buildInclude therefore does not defer such a file.
  if (j.contains("include")) return buildInclude(j, parent, file, where, depth);
  std::string name = "Object";
  if (j.contains("name")) {
    if (j["name"].is_string()) name = j["name"].get<std::string>();
    else err(file, where + "/name", "expected a text, got " + describeJson(j["name"]));
  }
  if (name.find('/') != std::string::npos) err(file, where + "/name", "an object name cannot hold '/'");
  SceneObject& o = scene.create(name, parent);
  Program::Object po;
  // The object's components are to fill one unbroken run of the table starting here;
  // buildComponent checks that they do.
  po.firstComponent = uint32_t(tables.components.size());
  // Parents are stored as table indexes, so a replay can link new objects in place of these. The
  // first object of a spawned copy may hang under an outside parent without spoiling the replay,
  // and an object without a parent needs no entry in any of these branches.
  if (auto it = parent ? indexOf.find(parent) : indexOf.end(); it != indexOf.end()) {
    po.parent = it->second;
    ++prog.objects[po.parent].childCount;
  } else if (parent && parent == deferredRoot) {
    prog.roots.push_back(uint32_t(tables.objects.size()));  // a deferred child: replayed under its object
  } else if (parent && !(spawning && tables.objects.empty())) {
    prog.replayable = false;  // built under an object from outside the build
  }
  // The index is taken before the push, so it is the slot the object is about to get.
  // tables.objects and prog.objects must grow together, as one index serves both.
  indexOf[&o] = uint32_t(tables.objects.size());
  tables.objects.push_back(&o);
  prog.objects.push_back(std::move(po));
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    // These keys are handled elsewhere in this method or, like "comment", carry nothing to build.
    // A key that is neither here nor handled below is an error, so a misspelt field does not pass
    // unnoticed.
    if (k == "name" || k == "position" || k == "rotation" || k == "scale" || k == "comment" || k == "components" || k == "children") continue;
    if (k == "tag") {
      if (it->is_string()) {
        o.setTag(it->get<std::string>());
        prog.objects[indexOf.at(&o)].tagged = true;
      }
      else err(file, where + "/tag", "expected a text, got " + describeJson(*it));
    } else if (k == "active") {
      if (it->is_boolean()) o.setActive(it->get<bool>());
      else err(file, where + "/active", "expected true or false, got " + describeJson(*it));
    } else {
      err(file, where + "/" + escapePointer(k),
          "unknown field of an object (expected name, tag, active, position, rotation, scale, components, children, include)");
    }
  }
  readPlacement(o, j, file, where);
  if (j.contains("components")) {
    const json& cs = j["components"];
    if (!cs.is_array()) err(file, where + "/components", "expected a list of components, got " + describeJson(cs));
    else
      for (size_t i = 0; i < cs.size(); ++i) buildComponent(o, cs[i], file, where + "/components/" + std::to_string(i));
  }
  if (j.contains("children")) {
    const json& ch = j["children"];
    // A value that is not a list is reported even when the children are left for later, so the
    // mistake shows at load rather than when the object first becomes active.
    if (!ch.is_array()) err(file, where + "/children", "expected a list of objects, got " + describeJson(ch));
    else if (children)
      for (size_t i = 0; i < ch.size(); ++i) buildObject(ch[i], &o, file, where + "/children/" + std::to_string(i), depth + 1);
  }
  return &o;
}

// The included file's root becomes the object itself, with no wrapper around it. The order is the
// file's own content, then "with", "place", extra children, and last the fields beside the
// include, so that these win over the file's.
SceneObject* SceneBuilder::buildInclude(const json& j, SceneObject* parent, const std::string& file, const std::string& where, int depth) {
  const json& inc = j["include"];
  if (!inc.is_string()) {
    err(file, where + "/include", "expected a file name, got " + describeJson(inc));
    return nullptr;
  }
  std::string name = inc.get<std::string>();
  if (!checkRelativeFile(name, file, where + "/include")) return nullptr;
  // Holds only the files being built at this moment, so it catches cycles such as A including B
  // including A, while the same file may stand many times side by side.
  for (auto& f : includeStack)
    if (f == name) {
      err(file, where + "/include", "file '" + name + "' includes itself");
      return nullptr;
    }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k != "include" && k != "name" && k != "active" && k != "tag" && k != "position" && k != "rotation" && k != "scale" && k != "comment" &&
        k != "with" && k != "place" && k != "children" && k != "lazy")
      err(file, where + "/" + escapePointer(k),
          "unknown field beside include (expected name, tag, active, position, rotation, scale, with, place, children, lazy)");
  }
  bool lazy = false;
  if (j.contains("lazy")) {
    if (j["lazy"].is_boolean()) lazy = j["lazy"].get<bool>();
    else err(file, where + "/lazy", "expected true or false, got " + describeJson(j["lazy"]));
  }
  const json* doc = readFile(name, file, where + "/include");
  if (!doc) return nullptr;
  // Taken now because building the object or merging overrides can push further documents, and
  // back() would then be another one.
  const std::shared_ptr<const json> docRef = docs.back();
  // "lazy": the object is made now, its children when it first becomes active (a level: the scene holds
  // every level, a run shows one). Built at once where that cannot make the same scene: while validating, in
  // a template's copy or another deferred build, beside overrides that reach into the children, for a file
  // that is itself an include, or for an object that is active from the start.
  bool overridesChildren = j.contains("place") || j.contains("children");
  // A key with a colon, such as "Door:Lock", names a component of a child, which must exist for
  // the override to find it; a plain "Lock" is on the root and does not prevent deferring.
  if (j.contains("with") && j["with"].is_object())
    for (auto it = j["with"].begin(); it != j["with"].end(); ++it) overridesChildren |= it.key().find(':') != std::string::npos;
  // Only a literal false counts as inactive; a missing or malformed value counts as active. The
  // include's own "active" outranks the file's, so true beside the include makes an element whose
  // file says false active at load, and it is built at once.
  auto activeIn = [](const json& o) { return !o.is_object() || !o.contains("active") || o["active"] != false; };
  const bool activeAtLoad = j.contains("active") ? activeIn(j) : activeIn(*doc);
  const bool deferring = lazy && L.defersLazy_ && !spawning && !deferred && !scene.buildingDeferred() && !overridesChildren &&
                         doc->is_object() && !doc->contains("include") && !activeAtLoad;
  includeStack.push_back(name);
  // Components queued from this position on belong to the included element, which keeps the
  // overrides from reaching those of its neighbours.
  const size_t firstPending = pending.size();
  // Errors inside now carry the included file's name, with pointers that start afresh at its root.
  SceneObject* o = buildObject(*doc, parent, name, "", depth + 1, !deferring);
  // Popped before the null check, so a failed build does not leave the name behind to make a later
  // include look like a cycle.
  includeStack.pop_back();
  if (!o) return nullptr;
  if (deferring) {
    // The record shares ownership of the document, so the JSON stays alive until the children are
    // built, however late. The program gets its copy first because the pointer is moved into the
    // scene afterwards.
    auto children = std::make_shared<LazyChildren>();
    children->doc = docRef;
    children->file = name;
    children->depth = depth + 1;
    prog.objects[indexOf.at(o)].lazy = children;
    scene.defer(*o, std::move(children));
  }
  if (j.contains("with")) applyOverrides(*o, j["with"], firstPending, file, where + "/with");
  if (j.contains("place")) applyPlacements(*o, j["place"], file, where + "/place");
  // Objects of the level's own after the element's children, as if the element had listed them last: a
  // corridor's guarded obstacles, a pool's swimmers. Built after the overrides, which reach only the element.
  if (j.contains("children")) {
    const json& ch = j["children"];
    if (!ch.is_array()) err(file, where + "/children", "expected a list of objects, got " + describeJson(ch));
    else
      for (size_t i = 0; i < ch.size(); ++i) buildObject(ch[i], o, file, where + "/children/" + std::to_string(i), depth + 1);
  }
  // Paths in settings are resolved in applySettings, after this, so they must use the new name: an
  // element renamed from "Door" to "Gate" is found as "Gate".
  if (j.contains("name") && j["name"].is_string()) o->setName(j["name"].get<std::string>());
  if (j.contains("tag") && j["tag"].is_string()) {
    o->setTag(j["tag"].get<std::string>());
    if (auto it = indexOf.find(o); it != indexOf.end()) prog.objects[it->second].tagged = true;
  }
  if (j.contains("active")) {
    if (j["active"].is_boolean()) o->setActive(j["active"].get<bool>());
    else err(file, where + "/active", "expected true or false, got " + describeJson(j["active"]));
  }
  readPlacement(*o, j, file, where);
  return o;
}

// `"with": {"Type": {settings}, "Child/Path:Type": {settings}}` beside an include: the included element's
// components take these settings over their own, so a level can place one element file many times with
// different titles, amounts or answers.
void SceneBuilder::applyOverrides(SceneObject& root, const json& with, size_t firstPending, const std::string& file, const std::string& where) {
  // Nothing has been written to the components yet: an override only swaps the queued settings for
  // a merged copy, and applySettings compiles the result once. An inner include has finished its
  // own overrides by now, so the outer ones are laid over them.
  if (!with.is_object()) {
    err(file, where, "expected {\"Type\" or \"Child/Path:Type\": {settings}}, got " + describeJson(with));
    return;
  }
  for (auto it = with.begin(); it != with.end(); ++it) {
    const std::string& key = it.key();
    const std::string at = where + "/" + escapePointer(key);
    // Split at the last colon: "Door/Panel:Label" means the Label component of the child
    // Door/Panel, while "Label" alone means one on the element's root.
    const size_t colon = key.rfind(':');
    const std::string childPath = colon == std::string::npos ? "" : key.substr(0, colon);
    const std::string typeName = colon == std::string::npos ? key : key.substr(colon + 1);
    if (!it->is_object()) {
      err(file, at, "expected the settings of a " + typeName + " component, got " + describeJson(*it));
      continue;
    }
    SceneObject* target = childPath.empty() ? &root : root.find(childPath);
    if (!target) {
      err(file, at, "the included element has no child '" + childPath + "'" + lazyHint(scene, &root, "./" + childPath));
      continue;
    }
    Pending* hit = nullptr;
    // Where an object has several components of the type, the first one built takes the override.
    for (size_t i = firstPending; i < pending.size() && !hit; ++i)
      if (&pending[i].comp->object() == target && pending[i].comp->type().name == typeName) hit = &pending[i];
    if (!hit) {
      err(file, at, "'" + (childPath.empty() ? std::string(".") : childPath) + "' of the included element has no " + typeName + " component");
      continue;
    }
    // Works on a copy because the document may be shared with the cache and with other includes of
    // the same file. Settings are replaced whole, not merged deeper: {"title": "A", "price": 5}
    // with {"price": 9} becomes {"title": "A", "price": 9}.
    auto merged = std::make_unique<json>(*hit->settings);
    for (auto f = it->begin(); f != it->end(); ++f) {
      if (f.key() == "type") {
        err(file, at + "/type", "the type of an included component cannot be changed");
        continue;
      }
      (*merged)[f.key()] = *f;
    }
    // docs has to own the copy, since the queue holds plain pointers. From here on errors in this
    // component's settings are told at the override, including those in settings it kept from the
    // element.
    docs.push_back(std::shared_ptr<const json>(std::move(merged)));
    hit->settings = docs.back().get();
    hit->file = file;
    hit->where = at;
  }
}

// `"place": {"Child/Path": {"position": [x, y, z], "rotation": [...], "scale": [...]}}` beside an include: the
// included element's children take these placements over their own, so one element file serves every size
// of a set piece (a bridge's length, a tower's height) and every world point of its own (a swim path's start).
void SceneBuilder::applyPlacements(SceneObject& root, const json& place, const std::string& file, const std::string& where) {
  // Unlike the overrides, placements are written to the objects straight away, so the children
  // must already exist; that is why "place" rules out deferring.
  if (!place.is_object()) {
    err(file, where, "expected {\"Child/Path\": {\"position\", \"rotation\" or \"scale\": [x, y, z]}}, got " + describeJson(place));
    return;
  }
  for (auto it = place.begin(); it != place.end(); ++it) {
    const std::string& path = it.key();
    const std::string at = where + "/" + escapePointer(path);
    if (!it->is_object()) {
      err(file, at, "expected the placement of a child {\"position\", \"rotation\" or \"scale\": [x, y, z]}, got " + describeJson(*it));
      continue;
    }
    // The root's own placement stands beside the include itself; here only its children, never outside it.
    SceneObject* target = root.find(path);
    if (!target || target == &root || !target->isDescendantOf(root)) {
      err(file, at, "the included element has no child '" + path + "'" + (target ? "" : lazyHint(scene, &root, "./" + path)));
      continue;
    }
    // One unknown field holds back the child's whole placement, so a half-understood entry does
    // not move it.
    bool fields = true;
    for (auto f = it->begin(); f != it->end(); ++f)
      if (f.key() != "position" && f.key() != "rotation" && f.key() != "scale") {
        err(file, at + "/" + escapePointer(f.key()), "unknown field of a child's placement (expected position, rotation, scale)");
        fields = false;
      }
    if (fields) readPlacement(*target, *it, file, at);
  }
}

void SceneBuilder::buildComponent(SceneObject& o, const json& j, const std::string& file, const std::string& where) {
  // Adds the component and queues its settings without reading them, because a path among them may
  // name an object that is not built yet.
  if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
    err(file, where, "expected a component {\"type\": NAME, settings...}, got " + describeJson(j));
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
  // A component must belong to the newest object and continue its run: with firstComponent 4 and
  // componentCount 2 the next index has to be 6. Otherwise the program could not describe the
  // order in which things were made, and it is marked as not replayable.
  if (&o != tables.objects.back() || po.firstComponent + po.componentCount != tables.components.size()) prog.replayable = false;
  ++po.componentCount;
  Program::Comp pc;
  pc.type = type;
  pc.check = dynamic_cast<LoadCheck*>(&c) != nullptr;
  indexOf[&c] = uint32_t(tables.components.size());
  tables.components.push_back(&c);
  prog.components.push_back(pc);
}

// Returns false so that a compile method can report and leave in one statement.
bool SceneBuilder::bad(const Site& at, const json& v, const std::string& expected) {
  err(at.file, at.where, "expected " + expected + ", got " + describeJson(v));
  return false;
}

// Checks one JSON value against its type and puts the converted form in out. The result tells
// whether the value was valid, while out.write tells whether there is something to apply; the two
// can differ, as for a list with one bad element.
bool SceneBuilder::compileValue(const ValueType& t, const json& v, CValue& out, const Site& at) {
  out.type = &t;
  switch (t.kind) {
    case ValueKind::Bool:
      if (!v.is_boolean()) return bad(at, v, t.label);
      out.put(v.get<bool>());
      out.write = true;
      return true;
    case ValueKind::Int: return compileInt(t, v, out, at);
    case ValueKind::Float: return compileFloat(t, v, out, at);
    case ValueKind::Text: return compileText(t, v, out, at);
    case ValueKind::Vec2:
    case ValueKind::Vec3:
    case ValueKind::Vec4:
    case ValueKind::Euler: return compileVector(t, v, out, at);
    case ValueKind::Object: return compileObject(t, v, out, at);
    case ValueKind::Component: return compileComponent(t, v, out, at);
    case ValueKind::Template: return compileTemplate(t, v, out, at);
    case ValueKind::Json:
      // Kept as it stands and not checked here.
      out.any = v;
      out.write = true;
      return true;
    case ValueKind::List: return compileList(t, v, out, at);
    case ValueKind::Record: return compileRecord(t, v, out, at);
    case ValueKind::Enum: return compileEnum(t, v, out, at);
  }
  return false;
}

bool SceneBuilder::compileInt(const ValueType& t, const json& v, CValue& out, const Site& at) {
  if (!v.is_number_integer()) return bad(at, v, t.label);
  // Unsigned values are compared as unsigned first, since one above the int64 range would turn
  // negative when read as signed and could pass. 2147483647 is accepted and 2147483648 refused;
  // 5.0 has already failed above, being a float to the parser.
  if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())
                             : (v.get<int64_t>() < std::numeric_limits<int32_t>::min() || v.get<int64_t>() > std::numeric_limits<int32_t>::max()))
    return bad(at, v, "a whole number within 32 bits");
  out.put(static_cast<int32_t>(v.get<int64_t>()));
  out.write = true;
  return true;
}

bool SceneBuilder::compileFloat(const ValueType& t, const json& v, CValue& out, const Site& at) {
  if (!v.is_number()) return bad(at, v, t.label);
  double d = v.get<double>();
  // The range is tested as a double because converting a value that float cannot hold is
  // undefined.
  if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return bad(at, v, "a finite number within float range");
  out.put(static_cast<float>(d));
  out.write = true;
  return true;
}

bool SceneBuilder::compileText(const ValueType& t, const json& v, CValue& out, const Site& at) {
  // Null stands for an empty text.
  if (v.is_null()) out.text.clear();
  else if (v.is_string()) out.text = v.get<std::string>();
  else return bad(at, v, t.label);
  out.write = true;
  return true;
}

// [x, y], [x, y, z], [r, g, b(, a)] or "#rrggbb(aa)", and Euler degrees made a rotation.
bool SceneBuilder::compileVector(const ValueType& t, const json& v, CValue& out, const Site& at) {
  size_t n = t.kind == ValueKind::Vec2 ? 2 : t.kind == ValueKind::Vec4 ? 4 : 3;
  if (t.kind == ValueKind::Vec4 && v.is_string()) {
    Vec4 c;
    if (!hexColor(v.get<std::string>(), c)) return bad(at, v, t.label);
    out.put(c);
    out.write = true;
    return true;
  }
  // Also keeps the loop below within f, as no accepted length exceeds 4. A colour of three numbers
  // keeps the 1 already in f[3] as its alpha.
  bool okLen = v.is_array() && (v.size() == n || (t.kind == ValueKind::Vec4 && v.size() == 3));
  if (!okLen) return bad(at, v, t.label);
  float f[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) return bad(at, v, t.label);
    double d = v[i].get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 1e30) return bad(at, v, "finite numbers");
    f[i] = float(d);
  }
  if (t.kind == ValueKind::Vec2) out.put(Vec2(f[0], f[1]));
  else if (t.kind == ValueKind::Vec3) out.put(Vec3(f[0], f[1], f[2]));
  else if (t.kind == ValueKind::Vec4) out.put(Vec4(f[0], f[1], f[2], f[3]));
  else out.put(fromEulerDeg(Vec3(f[0], f[1], f[2])));
  out.write = true;
  return true;
}

SceneObject* SceneBuilder::pathTarget(const json& v, const Site& at) {
  // v must be a text, which both callers check beforehand.
  SceneObject* o = resolveFrom(scene, v.get<std::string>(), at.base);
  // A copy's path from the scene root may find another copy, or this one, depending on what is in play.
  if (spawning && v.get<std::string>()[0] != '.') prog.replayable = false;
  if (!o) err(at.file, at.where, "no object at path \"" + v.get<std::string>() + "\"" + lazyHint(scene, at.base, v.get<std::string>()));
  return o;
}

bool SceneBuilder::compileObject(const ValueType& t, const json& v, CValue& out, const Site& at) {
  if (v.is_null()) {
    // Null is a valid reference to nothing and is still written, so it can clear a reference the
    // component set for itself.
    out.index = kNone;
    out.write = true;
    return true;
  }
  if (!v.is_string()) return bad(at, v, t.label);
  SceneObject* o = pathTarget(v, at);
  if (!o) return false;
  // A deferred build may refer to objects that existed before it. These are not in its tables, so
  // they are recorded as externals, and the rest by their table index.
  out.index = deferredRoot && !indexOf.count(o) ? external(prog.externalObjects, tables.objects, o, v, nullptr, at)
                                                : tableIndex(o, tables.objects);
  out.write = true;
  return true;
}

bool SceneBuilder::compileComponent(const ValueType& t, const json& v, CValue& out, const Site& at) {
  if (v.is_null()) {
    out.index = kNone;
    out.write = true;
    return true;
  }
  if (!v.is_string()) return bad(at, v, t.label);
  // Stays null when the field's component type is not registered; the lookup below is then skipped
  // and the setting ends in the error about an unregistered type.
  const ComponentType* want = t.componentType ? t.componentType() : nullptr;
  SceneObject* o = pathTarget(v, at);
  if (!o) return false;
  Component* c = want ? o->get(*want) : nullptr;
  if (!c) {
    err(at.file, at.where, "object \"" + v.get<std::string>() + "\" has no " + (want ? want->name : std::string("component of an unregistered type")));
    return false;
  }
  out.index = deferredRoot && !indexOf.count(c) ? external(prog.externalComponents, tables.components, c, v, want, at)
                                                : tableIndex(c, tables.components);
  out.write = true;
  return true;
}

bool SceneBuilder::compileTemplate(const ValueType& t, const json& v, CValue& out, const Site& at) {
  if (v.is_null()) {
    out.templ.reset();
    out.write = true;
    return true;
  }
  if (!v.is_string()) return bad(at, v, t.label);
  std::string name = v.get<std::string>();
  if (!checkRelativeFile(name, at.file, at.where)) return false;
  // Marks where the error list stands, so that errors added by loading the template can be cut off
  // again and told as one error of this setting.
  size_t before = L.errors_.size();
  out.templ = L.loadTemplate(name);
  out.write = true;
  // A template that cannot be had is this setting's error, told where it is named: a level or template
  // checked on its own reports only its own file's errors.
  if (!out.templ && L.errors_.size() > before) {
    // Copied before the resize, which destroys the entry.
    const LoadError first = L.errors_[before];
    L.errors_.resize(before);
    err(at.file, at.where, "cannot load template '" + name + "': " + (first.where.empty() ? "" : first.where + ": ") + first.message);
    return false;
  }
  // A copy asks the template cache again each time; a compiled one would hold on to what it got.
  if (spawning) prog.replayable = false;
  // The program must depend on the template's file as well, or a change there would go unnoticed.
  // If the cache has no entry to take the dependency from, the program is not replayed.
  if (out.templ) {
    auto it = templateCache().find(L.resolveAsset(name));
    if (it != templateCache().end()) prog.addDep(it->second.dep);
    else prog.replayable = false;
  }
  // Covers a load that failed without adding an error, so the setting does not fail in silence.
  if (!out.templ && L.errors_.size() == before) err(at.file, at.where, "cannot load template '" + name + "'");
  return out.templ != nullptr;
}

bool SceneBuilder::compileList(const ValueType& t, const json& v, CValue& out, const Site& at) {
  if (!v.is_array()) return bad(at, v, "a list");
  out.items.resize(v.size());
  out.write = true;
  bool ok = true;
  for (size_t i = 0; i < v.size(); ++i) {
    const std::string where = at.where + "/" + std::to_string(i);
    // With &= the compile call still runs after an earlier failure, so each bad element is
    // reported, at its own index such as ".../2".
    ok &= compileValue(*t.element, v[i], out.items[i], Site{at.base, at.file, where});
  }
  return ok;
}

bool SceneBuilder::compileRecord(const ValueType& t, const json& v, CValue& out, const Site& at) {
  if (!v.is_object()) return bad(at, v, t.label);
  const RecordDesc* rec = t.record();
  out.write = true;
  bool ok = true;
  // Only fields present in the JSON get an item, and each carries its field description, since
  // items follow the JSON's keys and not the record's layout.
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it.key() == "comment") continue;
    const std::string where = at.where + "/" + escapePointer(it.key());
    const FieldDesc* f = rec->find(it.key());
    if (!f) {
      // Records are described without a name of their own: say which record by its fields.
      err(at.file, where, "unknown field of " + (rec->name.empty() ? std::string("a record") : rec->name) + fieldList(rec->fields));
      ok = false;
      continue;
    }
    out.items.emplace_back();
    out.items.back().field = f;
    ok &= compileValue(*f->type, *it, out.items.back(), Site{at.base, at.file, where});
  }
  return ok;
}

bool SceneBuilder::compileEnum(const ValueType& t, const json& v, CValue& out, const Site& at) {
  // The position in this list becomes the enum's value, so the names must stand in value order
  // from 0: of "low" and "high", "high" gives 1. The match is exact, including letter case.
  const auto* names = t.enumNames();
  if (v.is_string()) {
    for (size_t i = 0; i < names->size(); ++i)
      if ((*names)[i] == v.get<std::string>()) {
        out.enumValue = int(i);  // written at the enum's width: a one-byte enum must not overwrite its neighbours
        out.write = true;
        return true;
      }
  }
  // By name only: a number would name whatever value sits at that place in the list today.
  std::string all;
  for (auto& n : *names) all += (all.empty() ? "" : ", ") + n;
  return bad(at, v, "one of " + all);
}

// Call this once the tree is built and its overrides are merged. The first pass sets the queued
// components' settings and the second runs their load checks, so a check can look at another
// queued component and find it already set up.
void SceneBuilder::applySettings() {
  for (auto& p : pending) {
    const ComponentType& type = p.comp->type();
    for (auto it = p.settings->begin(); it != p.settings->end(); ++it) {
      const std::string& k = it.key();
      if (k == "type" || k == "comment") continue;
      std::string where = p.where + "/" + escapePointer(k);
      // Goes through setEnabled instead of a described field, and adds no entry to the program's
      // values.
      if (k == "enabled") {
        if (it->is_boolean()) p.comp->setEnabled(it->get<bool>());
        else err(p.file, where, "expected true or false, got " + describeJson(*it));
        continue;
      }
      const FieldDesc* f = type.findSetting(k);
      if (!f) {
        err(p.file, where, "unknown field of " + type.name + fieldList(type.settings));
        continue;
      }
      void* member = f->address(static_cast<void*>(p.comp));
      CValue v;
      // Stored as a distance from the start of the component and not as an address, so the value
      // is not bound to this one instance.
      v.offset = size_t(static_cast<char*>(member) - reinterpret_cast<char*>(p.comp));
      compileValue(*f->type, *it, v, Site{&p.comp->object(), p.file, where});
      // With nothing to write, the member keeps what the component gave it when it was made.
      if (!v.write) continue;
      // Applied before the value is moved into the program below.
      applyValue(v, member, tables);
      Program::Comp& pc = prog.components[indexOf.at(p.comp)];
      // A component's values are found as one run from firstValue: with firstValue 10 and
      // valueCount 3, the next must land at 13. If others were added in between, the run is broken
      // and the program cannot be replayed.
      if (pc.valueCount == 0) pc.firstValue = uint32_t(prog.values.size());
      else if (pc.firstValue + pc.valueCount != prog.values.size()) prog.replayable = false;
      ++pc.valueCount;
      prog.values.push_back(std::move(v));
    }
  }
  for (auto& p : pending)
    if (auto* check = dynamic_cast<LoadCheck*>(p.comp)) {
      // File and place are stored only for components that have a check, beside the check flag set
      // in buildComponent.
      Program::Comp& pc = prog.components[indexOf.at(p.comp)];
      pc.file = p.file;
      pc.where = p.where;
      CheckContext ctx(L.errors_, scene, *p.comp, p.file, p.where);
      check->checkLoaded(ctx);
    }
  // Drops the plain pointers into the documents and keeps a second call from applying the same
  // settings again.
  pending.clear();
}

}  // namespace eng
