/*
 * Splits KEY=VALUE, looks the key up in a table of the profile's keys and writes the value through
 * the store's setter for that type. The table decides type and range, so a new key needs a row
 * here before the option accepts it. A value that does not parse or lies out of range is refused
 * before the store is touched.
 */
#include "app/PrefOption.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "app/Options.h"
#include "core/Profile.h"
#include "platform/services/PrefStore.h"

namespace app {

namespace {
enum class Kind { Int, Float, Text };

// The Text rows leave lo and hi at 0; their values are written without a check.
struct KeyKind {
  const char* key;
  Kind kind;
  const char* what;
  double lo = 0, hi = 0;  // hi > lo: the range the game keeps the value in
};

// Held as double, which represents each 32-bit integer exactly, so the comparisons at both ends of
// the range are exact.
constexpr double kInt32Min = std::numeric_limits<int32_t>::min(), kInt32Max = std::numeric_limits<int32_t>::max();
constexpr KeyKind kKeys[] = {
    {profile::kCurrentLevel, Kind::Int, "a whole number", 0, profile::kMaxLevel},
    {profile::kChestPercentage, Kind::Int, "a whole number", 0, profile::kMaxChestPercentage},
    {profile::kTotalGems, Kind::Float, "a number", 0, profile::kMaxGems},
    {profile::kMusic, Kind::Text, "a text"},
    {profile::kSound, Kind::Text, "a text"},
    {profile::kVibration, Kind::Text, "a text"},
    {profile::kOfflineReward, Kind::Int, "a whole number", kInt32Min, kInt32Max},
    {profile::kPowerPlayer, Kind::Int, "a whole number", kInt32Min, kInt32Max},
    {profile::kOfflineTimer, Kind::Text, "a text"},
};

std::string rangeText(const KeyKind& k) {
  if (k.lo == kInt32Min && k.hi == kInt32Max) return " in the 32-bit range";
  return fmt::format(" from {} to {}", k.lo, k.hi);
}

// strtoll skips leading blanks by itself, so they are refused first. A sign is accepted; "12abc"
// fails because the end pointer stops at the a.
bool toInt32(const std::string& s, int32_t& out) {
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return false;
  out = static_cast<int32_t>(v);
  return true;
}

// strtof also reads "inf" and "nan", which the finite test turns away.
bool toFloat(const std::string& s, float& out) {
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
  char* end = nullptr;
  errno = 0;
  float v = std::strtof(s.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}
}  // namespace

bool writePrefOption(eng::PrefStore& store, const std::string& keyValue, std::string& error) {
  // The first equals sign divides, so a text value may contain more of them: "a=b=c" gives the key
  // a and the value "b=c".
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
      // A value of the wrong type and one out of range share one message, which names both the
      // type and the range.
      if (toInt32(value, v) && v >= found->lo && v <= found->hi) ok = store.setInt(key, v);
      else return error = "--pref " + key + " needs " + found->what + rangeText(*found) + ", not " + shownInput(value), false;
      break;
    }
    case Kind::Float: {
      float v = 0.f;
      if (toFloat(value, v) && v >= found->lo && v <= found->hi) ok = store.setFloat(key, v);
      else return error = "--pref " + key + " needs " + found->what + rangeText(*found) + ", not " + shownInput(value), false;
      break;
    }
    case Kind::Text: ok = store.setText(key, value); break;
  }
  // Reached when the value was sound and the setter returned false; bad values have already
  // returned above.
  if (!ok) error = "--pref " + key + ": the profile store refused the write";
  return ok;
}

}  // namespace app
