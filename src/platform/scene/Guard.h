// The fault boundary around every entry into component code: a fault ends that one call with one
// error line naming the component type, the object path and what went wrong; the frame goes on.
#pragma once
#include <exception>

#include "platform/core/ContentFault.h"

namespace eng {

class Component;
class DiagLog;

void reportFault(DiagLog& log, const Component* c, const char* entry, const char* what);

template <class F>
bool guarded(DiagLog& log, const Component* c, const char* entry, F&& f) {
  try {
    f();
    return true;
  } catch (const ContentFault& e) {
    reportFault(log, c, entry, e.what());
  } catch (const std::exception& e) {
    reportFault(log, c, entry, e.what());
  } catch (...) {
    reportFault(log, c, entry, "unknown failure");
  }
  return false;
}

}  // namespace eng
