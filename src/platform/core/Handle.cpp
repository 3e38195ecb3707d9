/*
 * Keeps the slot table that handles resolve through. Constructing a Handled takes a slot, freed
 * ones first; revoking clears the slot and raises its generation, so ids given out earlier stop
 * matching even after reuse.
 */
#include "platform/core/Handle.h"

#include <vector>

namespace eng {

namespace handles {
TableView gView;
uint64_t gRevoked = 0;
}  // namespace handles

namespace {
using handles::Slot;
struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 never used
  std::vector<uint32_t> free;
  size_t live = 0;
};
Table& table() {
  static Table t;
  return t;
}
}  // namespace

Handled::Handled() { registerHandle(); }

void Handled::renewHandle() {
  revokeHandles();
  registerHandle();
}

void Handled::registerHandle() {
  Table& t = table();
  uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back({});
    // Growing may move the array, so the view resolve() reads must be refreshed here; reusing a
    // freed slot changes it in place.
    handles::gView = {t.slots.data(), t.slots.size()};
  }
  t.slots[index].ptr = this;
  ++t.live;
  id_ = {index, t.slots[index].gen};
}

void Handled::revokeHandles() {
  // Already revoked: the destructor after an explicit revokeHandles() must not free the slot
  // twice.
  if (id_.null()) return;
  Table& t = table();
  Slot& s = t.slots[id_.index];
  if (s.gen == id_.gen) {
    s.ptr = nullptr;
    // An old id {7, 1} no longer matches once slot 7 holds generation 2.
    ++s.gen;
    ++handles::gRevoked;
    t.free.push_back(id_.index);
    --t.live;
  }
  id_ = {};
}

Handled::~Handled() { revokeHandles(); }

namespace handles {
size_t liveCount() { return table().live; }
}  // namespace handles

void throwMissing(const char* what) {
  throw ContentFault(what ? std::string("missing reference: ") + what : std::string("missing reference"));
}

}  // namespace eng
