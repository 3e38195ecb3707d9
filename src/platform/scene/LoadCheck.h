// What the loader tells a component that checks more than its settings once references resolve, and the
// errors it reports: kept apart from the loader so such components need not see how it reads files.
#pragma once
#include <string>

namespace eng {

class SceneObject;

struct LoadError {
  std::string file;
  std::string where;  // JSON pointer into the file
  std::string message;
  std::string text() const;
};

// What a component needing more than its settings can check once references resolve (bindings).
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  virtual void error(const std::string& message) = 0;
  // A path from the component's object: absolute from the scene root, or relative when it starts with ".".
  virtual SceneObject* resolve(const std::string& path) = 0;
};

class LoadCheck {
 public:
  virtual ~LoadCheck() = default;
  virtual void checkLoaded(LoadContext& ctx) = 0;
};

}  // namespace eng
