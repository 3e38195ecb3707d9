/*
 * Checks a KEY=VALUE text against a fixed table of profile keys and stores the value through the
 * setter of that key's type. The key picks a table row, and the row's kind picks the reader and
 * the setter. The store is written only after a number has been read whole and found in range.
 */
#include "app/PrefOption.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "app/Options.h"
#include "core/Profile.h"
#include "platform/services/PrefStore.h"

namespace app {

namespace {
enum class Kind { Int, Float, Text };

struct KeyKind {
  const char* key;
  Kind kind;
  const char* what;
};

// A key without a row here cannot be set from the command line. The unknown-key message lists the
// rows in this order.
constexpr KeyKind kKeys[] = {
    {profile::kCurrentLevel, Kind::Int, "a whole number"},
    {profile::kChestPercentage, Kind::Int, "a whole number"},
    {profile::kTotalGems, Kind::Float, "a number"},
    {profile::kMusic, Kind::Text, "a text"},
    {profile::kSound, Kind::Text, "a text"},
    {profile::kVibration, Kind::Text, "a text"},
    {profile::kOfflineReward, Kind::Int, "a whole number"},
    {profile::kPowerPlayer, Kind::Int, "a whole number"},
    {profile::kOfflineTimer, Kind::Text, "a text"},
};

bool toInt32(const std::string& s, int32_t& out) {
  // strtoll skips leading blanks, so " 5" would pass if the first character were not tested.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
  char* end = nullptr;
  errno = 0;
  // Reading into 64 bits lets 3000000000 be recognised as too large for int32_t instead of being
  // cut down to some other number.
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return false;
  out = static_cast<int32_t>(v);
  return true;
}

bool toFloat(const std::string& s, float& out) {
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
  char* end = nullptr;
  errno = 0;
  float v = std::strtof(s.c_str(), &end);
  // The finite test is needed besides errno, because strtof reads "inf" and "nan" without an
  // error.
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}
}  // namespace

bool writePrefOption(eng::PrefStore& store, const std::string& keyValue, std::string& error) {
  // Only the first '=' splits, so a text value may hold more of them: "k=a=b" gives the key "k"
  // and the value "a=b".
  size_t eq = keyValue.find('=');
  std::string key = keyValue.substr(0, eq);
  std::string value = eq == std::string::npos ? std::string() : keyValue.substr(eq + 1);
  const KeyKind* found = nullptr;
  for (const auto& k : kKeys)
    if (key == k.key) found = &k;
  if (!found) {
    error = "--pref: unknown key " + shownInput(key) + " (keys: ";
    for (size_t i = 0; i < std::size(kKeys); ++i) error += std::string(i ? ", " : "") + kKeys[i].key;
    error += ")";
    return false;
  }
  bool ok = false;
  switch (found->kind) {
    case Kind::Int: {
      int32_t v = 0;
      if (toInt32(value, v)) ok = store.setInt(key, v);
      else return error = "--pref " + key + " needs " + found->what + " in the 32-bit range, not " + shownInput(value), false;
      break;
    }
    case Kind::Float: {
      float v = 0.f;
      if (toFloat(value, v)) ok = store.setFloat(key, v);
      else return error = "--pref " + key + " needs " + found->what + ", not " + shownInput(value), false;
      break;
    }
    case Kind::Text: ok = store.setText(key, value); break;
  }
  // A badly formed number has already returned above, so ok can be false here only because the
  // store said no.
  if (!ok) error = "--pref " + key + ": the profile store refused the write";
  return ok;
}

}  // namespace app
