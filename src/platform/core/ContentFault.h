// Bad content met at run time (a missing reference, an index outside scene data). The engine's fault
// boundary ends the one call that met it, logs one line, and the game goes on.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace eng {

class ContentFault : public std::runtime_error {
 public:
  explicit ContentFault(const std::string& what) : std::runtime_error(what) {}
};

[[noreturn]] void throwIndexFault(long long index, size_t size);

// Checked indexing for arrays that come from scene data.
template <class T>
T& at(std::vector<T>& v, long long i) {
  if (i < 0 || static_cast<size_t>(i) >= v.size()) throwIndexFault(i, v.size());
  return v[static_cast<size_t>(i)];
}
template <class T>
const T& at(const std::vector<T>& v, long long i) {
  if (i < 0 || static_cast<size_t>(i) >= v.size()) throwIndexFault(i, v.size());
  return v[static_cast<size_t>(i)];
}

}  // namespace eng
