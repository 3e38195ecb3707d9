/*
 * Lists the file names of both enums in enumerator order; the tween set also range-checks eases by
 * list size.
 */
#include "platform/tween/Ease.h"

namespace eng {

const std::vector<std::string>& enumNames(Ease*) {
  static const std::vector<std::string> names{"linear", "inSine", "outSine", "inOutSine", "inQuad", "outQuad", "inOutQuad"};
  return names;
}

const std::vector<std::string>& enumNames(LoopType*) {
  static const std::vector<std::string> names{"restart", "yoyo"};
  return names;
}

}  // namespace eng
