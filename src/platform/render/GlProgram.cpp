/*
 * Compiles a vertex and a fragment shader, links them and owns the resulting program. build turns
 * driver logs into messages prefixed with the program's name, and may be called again to replace
 * the program. A GL context must be current for building, uniform lookups and destruction.
 */
#include "platform/render/GlProgram.h"

#include <GLES3/gl3.h>

#include <vector>

namespace eng {

namespace {
GLuint compile(GLenum kind, const char* source, std::string& error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The extra zero byte keeps the text terminated even if the driver reports an empty log.
    std::vector<char> text(size_t(len) + 1, '\0');
    glGetShaderInfoLog(s, len, nullptr, text.data());
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + text.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

GlProgram::~GlProgram() {
  if (id_) glDeleteProgram(id_);
}

bool GlProgram::build(const char* name, const char* vertexSource, const char* fragmentSource, std::string& error) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error);
  if (!vs) return error = std::string(name) + ": " + error, false;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fs) {
    glDeleteShader(vs);
    return error = std::string(name) + ": " + error, false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion here; GL frees them along with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> text(size_t(len) + 1, '\0');
    glGetProgramInfoLog(p, len, nullptr, text.data());
    error = std::string(name) + ": link: " + text.data();
    glDeleteProgram(p);
    return false;
  }
  // The old program goes only after the new one has linked, so a failed rebuild leaves the
  // previous one usable.
  if (id_) glDeleteProgram(id_);
  id_ = p;
  return true;
}

int GlProgram::uniform(const char* name) const { return glGetUniformLocation(id_, name); }

}  // namespace eng
