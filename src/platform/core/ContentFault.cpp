/*
 * Turns a failed at() check into a ContentFault, such as "index 5 outside a list of 3".
 */
#include "platform/core/ContentFault.h"

#include <string>

namespace eng {

void throwIndexFault(long long index, size_t size) {
  throw ContentFault("index " + std::to_string(index) + " outside a list of " + std::to_string(size));
}

}  // namespace eng
