// Generation-checked handles. Scene objects and components register a slot; a handle to a destroyed one
// reads as absent instead of dangling. Using an absent handle as required throws ContentFault.
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/ContentFault.h"

namespace eng {

struct HandleId {
  uint32_t index = 0;  // 0 is the null slot
  uint32_t gen = 0;
  bool operator==(const HandleId&) const = default;
  bool null() const { return index == 0; }
};

// Base of everything a handle can point at.
class Handled {
 public:
  Handled();
  Handled(const Handled&) = delete;
  Handled& operator=(const Handled&) = delete;
  virtual ~Handled();
  HandleId handleId() const { return id_; }
  // Ends every handle to this now (the object stays in memory until deleted).
  void revokeHandles();
  // Ends every handle to this and gives it a fresh one: a pooled object handed back reads as gone to whoever
  // still refers to it, and is a new object to whoever takes it next.
  void renewHandle();

 private:
  void registerHandle();
  HandleId id_;
};

namespace handles {
struct Slot {
  Handled* ptr = nullptr;
  uint32_t gen = 1;
};
// The slot table as resolve reads it: kept in step with the table by Handle.cpp. Inline because every
// reference read goes through it, tens of thousands of times a frame.
struct TableView {
  const Slot* slots = nullptr;
  size_t size = 0;
};
extern TableView gView;

inline Handled* resolve(HandleId id) {
  if (id.index == 0 || id.index >= gView.size) return nullptr;
  const Slot& s = gView.slots[id.index];
  return s.gen == id.gen ? s.ptr : nullptr;
}
size_t liveCount();
// Counts every handle ever revoked: while it stands still, every object a handle resolved to is still there,
// so a caller that checked its handles may keep the pointers they gave.
extern uint64_t gRevoked;
inline uint64_t revokedCount() { return gRevoked; }
}  // namespace handles

[[noreturn]] void throwMissing(const char* what);

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : id_(p ? static_cast<const Handled*>(p)->handleId() : HandleId{}) {}
  template <class U>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const {
    Handled* h = handles::resolve(id_);
    return h ? static_cast<T*>(h) : nullptr;
  }
  explicit operator bool() const { return handles::resolve(id_) != nullptr; }
  bool absent() const { return !*this; }
  // A required reference: absent throws ContentFault, which ends the current call.
  T* operator->() const { return &req(); }
  T& operator*() const { return req(); }
  T& req(const char* what = nullptr) const {
    T* p = get();
    if (!p) throwMissing(what);
    return *p;
  }
  HandleId id() const { return id_; }
  void reset() { id_ = {}; }
  bool operator==(const Ref& o) const { return id_ == o.id_; }
  bool operator==(const T* p) const { return get() == p; }

 private:
  HandleId id_;
};

template <class T>
T& req(const Ref<T>& ref, const char* what = nullptr) {
  return ref.req(what);
}
template <class T>
T& req(T* p, const char* what = nullptr) {
  if (!p) throwMissing(what);
  return *p;
}

}  // namespace eng
