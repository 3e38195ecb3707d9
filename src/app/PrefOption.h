// `--pref KEY=VALUE`: a typed value written into the profile before the scene loads (testers, support).
#pragma once
#include <string>

namespace eng {
class PrefStore;
}

namespace app {

// Writes one KEY=VALUE with the type its key is stored with. False with a message for an unknown key,
// a value of the wrong type or a write the store refused.
bool writePrefOption(eng::PrefStore& store, const std::string& keyValue, std::string& error);

}  // namespace app
