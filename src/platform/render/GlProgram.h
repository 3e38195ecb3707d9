// A linked GL ES 3 shader program. GL headers stay out of this header so callers need no GL include.
#pragma once
#include <string>

namespace eng {

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // Compiles and links; on failure returns false with the driver's message.
  bool build(const char* name, const char* vertexSource, const char* fragmentSource, std::string& error);
  unsigned id() const { return id_; }
  int uniform(const char* name) const;

 private:
  unsigned id_ = 0;
};

}  // namespace eng
