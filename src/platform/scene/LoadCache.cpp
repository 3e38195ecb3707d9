/*
 * Turns a recorded build into flat tables and builds the same objects again from them without
 * reading JSON. compile takes the finished objects and the recorded program and lays out names,
 * placements and setting writes; replay, replaySpawn and replayDeferred lend those tables to
 * build, which creates objects, finds outside references, writes settings and runs the load
 * checks, in that order. Objects and components are referred to by their index in creation order
 * throughout, so both builds must create them in the same order. The file stamps and byte reads
 * here let a caller tell whether a compiled form still matches its files.
 */
#include "platform/scene/LoadCache.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace eng::load {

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
  // The later of the two times counts. A file changed at 10.5 s and stamped at 12.0 s is racy,
  // since 10.5 > 10.0; stamped at 13.0 s it is settled, since 10.5 < 11.0. A time ahead of the
  // clock is racy too.
  racy = std::max(out.mtimeNs, out.ctimeNs) > nowNs - 2000000000;
  return true;
}

bool readBytes(const std::string& path, std::string& out) {
  // A regular file only, opened without blocking and checked on the open file: a folder, a device such as
  // /dev/zero or a pipe named where a file should be would otherwise be read wrongly, for ever or not at all.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Type and size are asked of the open descriptor, so they belong to the file that is read even
  // if the path is replaced meanwhile. The size limit is checked before the buffer is allocated.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= kMaxReadBytes;
  if (ok) {
    out.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
      ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      // Zero means the file was cut short after its size was taken. The count then falls short and
      // the read fails, rather than handing back text padded with zero bytes. A failed read can
      // leave partial content in out.
      if (n <= 0) break;
      got += size_t(n);
    }
    ok = got == out.size();
  }
  ::close(fd);
  return ok;
}

std::map<std::string, ParsedFile>& parsedFiles() {
  static std::map<std::string, ParsedFile> files;
  return files;
}

std::map<std::string, LoadedTemplate>& templateCache() {
  static std::map<std::string, LoadedTemplate> cache;
  return cache;
}

// The size doubles as the test for a plain kind: 0 sends a value to the slower paths in compile
// and build. An Euler setting takes the size of a Quat because its member holds the converted
// rotation, not the three angles.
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

// dst must be the member itself, of the C++ type that v.type describes, as every case casts it
// unchecked. Lists and records recurse, with each part finding its own address inside dst.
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
      // The list gets its full length even when some elements were bad, so the good ones keep
      // their positions; a bad element stays as listResize made it.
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

std::unordered_map<std::string, std::shared_ptr<Compiled>>& programs() {
  static std::unordered_map<std::string, std::shared_ptr<Compiled>> p;
  return p;
}

// Null means nothing was found, or a relative path came without a base. "." is the base itself,
// "./Door" asks the base for "Door", "../Door" goes to the base's find with its dots, and "Door"
// is looked up from the scene.
SceneObject* resolveFrom(Scene& scene, const std::string& path, SceneObject* base) {
  if (path.empty()) return nullptr;
  if (path[0] == '.') {
    if (!base) return nullptr;
    if (path == ".") return base;
    return base->find(path.rfind("./", 0) == 0 ? path.substr(2) : path);
  }
  return scene.find(path);
}

// tables must hold the built objects and components at the same indices as prog. Names, flags and
// placements are read from the live objects, while settings come from the recorded values. Those
// values and the lists are moved out, so prog is spent afterwards.
Compiled compile(Program& prog, const BuildTables& tables) {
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
    // Names are joined without separators: "Lamp" then "Key" gives position 0 with size 4, then
    // position 4 with size 3.
    co.nameAt = uint32_t(c.names.size());
    co.nameSize = uint32_t(o.name().size());
    c.names += o.name();
    if (po.tagged) {
      co.tag = uint32_t(c.tags.size());
      c.tags.push_back(o.tag());
    }
    co.active = o.activeSelf();
    co.rotated = po.rotated;
    // The angles are taken as recorded, not worked back from the placement, so a replay passes
    // setLocalEulerDeg the same numbers.
    co.eulerDeg = po.eulerDeg;
    co.position = o.placement().localPosition();
    co.scale = o.placement().localScale();
    co.lazy = po.lazy;
  }
  c.components.resize(prog.components.size());
  c.ops.reserve(prog.values.size());
  for (size_t i = 0; i < prog.components.size(); ++i) {
    const Program::Comp& pc = prog.components[i];
    Compiled::Comp& cc = c.components[i];
    cc.type = pc.type;
    cc.enabled = tables.components[i]->enabled();
    // LoadCheck is a separate base, so it need not lie at the component's own address. The
    // distance is measured here once with a dynamic_cast, and build then reaches the check by
    // adding it.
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
      // This copy must come before the switch: raw and enumSet share a union, and copying later
      // would overwrite the setter stored for an enumeration.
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
          // The index is taken before the push, so it is the slot the value is about to fill. The
          // op's size stays 0, which is how build knows to look beyond the raw bytes.
          op.index = uint32_t(c.full.size());
          c.full.push_back(std::move(v));
      }
      c.ops.push_back(op);
    }
  }
  c.roots = std::move(prog.roots);
  c.deps = std::move(prog.deps);
  c.externalObjects = std::move(prog.externalObjects);
  c.externalComponents = std::move(prog.externalComponents);
  return c;
}

namespace {

// Builds a compiled build into a staging scene, its roots under parent: the same calls as the first build
// made, in the same order, with every value already read. The build's objects and components are left in t.
void build(const Compiled& prog, Scene& scene, std::vector<LoadError>& errors, BuildTables& t, SceneObject* parent) {
  t.objects.resize(prog.objects.size());
  t.components.resize(prog.components.size());
  // Parents come before their children in creation order, so a parent's entry in t.objects is
  // filled by the time a child asks for it. An object with no recorded parent goes under the
  // caller's parent, which is null for a whole scene.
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
    if (po.lazy) scene.defer(o, po.lazy);  // right after its own components, as the first build did
  }
  // References out of the build, found again from the objects that make them.
  const size_t ownObjects = prog.objects.size(), ownComponents = prog.components.size();
  if (!prog.externalObjects.empty() || !prog.externalComponents.empty()) {
    // Outside references take the indices after the build's own. With 3 own objects and 2 outside
    // ones, indices 3 and 4 are the outside ones, and putRef treats them like any other. One that
    // is not found leaves null in its slot and adds an error.
    t.objects.resize(ownObjects + prog.externalObjects.size());
    t.components.resize(ownComponents + prog.externalComponents.size());
    auto find = [&](const External& e) {
      SceneObject* o = resolveFrom(scene, e.path, t.objects[e.base]);
      if (!o) errors.push_back({e.file, e.where, "no object at path \"" + e.path + "\""});
      return o;
    };
    for (size_t k = 0; k < prog.externalObjects.size(); ++k) t.objects[ownObjects + k] = find(prog.externalObjects[k]);
    for (size_t k = 0; k < prog.externalComponents.size(); ++k) {
      const External& e = prog.externalComponents[k];
      SceneObject* o = find(e);
      Component* c = o ? o->get(*e.type) : nullptr;
      if (o && !c) errors.push_back({e.file, e.where, "object \"" + e.path + "\" has no " + e.type->name});
      t.components[ownComponents + k] = c;
    }
  }
  // Values are written after every object and component exists, because a reference may point to
  // one created later than the component holding it.
  for (size_t c = 0; c < prog.components.size(); ++c) {
    const Compiled::Comp& pc = prog.components[c];
    auto* base = reinterpret_cast<char*>(t.components[c]);
    if (!pc.enabled) t.components[c]->setEnabled(false);
    for (uint32_t k = pc.firstOp, end = pc.firstOp + pc.opCount; k < end; ++k) {
      const Compiled::Op& op = prog.ops[k];
      char* dst = base + op.offset;
      // A plain value ends here, as continue moves on to the next op. Size 0 breaks out to the
      // switch on kind below.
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
  // Checks wait for a pass of their own, so that each sees the settings of the whole build in
  // place, including those of components made after its own.
  for (size_t c = 0; c < prog.components.size(); ++c)
    if (const uint32_t k = prog.components[c].check; k != kNone) {
      const Compiled::Check& pc = prog.checks[k];
      auto* check = reinterpret_cast<LoadCheck*>(reinterpret_cast<char*>(t.components[c]) + pc.offset);
      CheckContext ctx(errors, scene, *t.components[c], pc.file, pc.where);
      check->checkLoaded(ctx);
    }
}

}  // namespace

// A compiled load built again into an empty, staging scene.
void replay(const Compiled& prog, Scene& scene, std::vector<LoadError>& errors, std::vector<SceneObject*>& roots) {
  // A check may start another build of the same program. The lists are lent for this build's
  // duration, so the inner one cannot disturb the indices in use here.
  LentTables t(prog);
  build(prog, scene, errors, *t, nullptr);
  for (uint32_t r : prog.roots) roots.push_back((*t).objects[r]);
}

// A template's copy built again from its compiled first copy, under the spawn's parent, with the build's
// lists kept from copy to copy.
SceneObject* replaySpawn(SpawnProgram& sp, Scene& scene, std::vector<LoadError>& errors, SceneObject* parent) {
  LentTables t(sp.prog);
  build(sp.prog, scene, errors, *t, parent);
  // The first object created is the copy's root. A program without objects gives null.
  return (*t).objects.empty() ? nullptr : (*t).objects[0];
}

void replayDeferred(const Compiled& prog, Scene& scene, std::vector<LoadError>& errors, SceneObject& parent) {
  LentTables t(prog);
  build(prog, scene, errors, *t, &parent);
}

}  // namespace eng::load
