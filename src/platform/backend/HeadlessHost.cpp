/*
 * Gives the headless host a monotonic clock in seconds, meaningful only as differences.
 */
#include "platform/backend/HeadlessHost.h"

#include <chrono>

namespace eng {

double HeadlessHost::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace eng
