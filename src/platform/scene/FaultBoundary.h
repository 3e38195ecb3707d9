// The fault boundary around every entry into component code: a fault ends that one call with one
// error line naming the component type, the object path and what went wrong; the frame goes on.
#pragma once
#include <exception>
#include <utility>

#include "platform/core/ContentFault.h"

namespace eng {

class Component;
class DiagLog;
class SceneObject;

// Without a component, `at` (when given) is the object the call was about, and the line names its path.
void reportFault(DiagLog& log, const Component* c, const char* entry, const char* what, const SceneObject* at = nullptr);

template <class F>
bool guarded(DiagLog& log, const Component* c, const SceneObject* at, const char* entry, F&& f) {
  try {
    f();
    return true;
  } catch (const ContentFault& e) {
    reportFault(log, c, entry, e.what(), at);
  } catch (const std::exception& e) {
    reportFault(log, c, entry, e.what(), at);
  } catch (...) {
    reportFault(log, c, entry, "unknown failure", at);
  }
  return false;
}

template <class F>
bool guarded(DiagLog& log, const Component* c, const char* entry, F&& f) {
  return guarded(log, c, nullptr, entry, std::forward<F>(f));
}

}  // namespace eng
