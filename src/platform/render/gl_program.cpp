/*
 * Compiles a vertex and a fragment shader, links them and keeps the resulting program until it is
 * replaced or the object dies. Errors from the driver are gathered in log_, which each Build
 * starts afresh. A GL context must be current for Build and for the destructor of a built program.
 */
#include "platform/render/gl_program.h"

#include <vector>

namespace {

GLuint CompileStage(GLenum stage, const char* source, std::string& log) {
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // At least one zeroed byte, so the text appended below is a valid empty string when the driver
  // reports no log.
  std::vector<char> text(length > 0 ? length : 1);
  glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
  log += text.data();
  glDeleteShader(shader);
  return 0;
}

}  // namespace

GlProgram::~GlProgram() {
  if (id_) glDeleteProgram(id_);
}

bool GlProgram::Build(const char* vertexSource, const char* fragmentSource) {
  log_.clear();
  GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexSource, log_);
  GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, log_);
  // Both stages are compiled before this test, so one Build reports the errors of both.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // GL only marks attached shaders for deletion; they go together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(length > 0 ? length : 1);
    glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
    log_ += text.data();
    glDeleteProgram(program);
    return false;
  }
  // The earlier program is deleted only once its successor has linked.
  if (id_) glDeleteProgram(id_);
  id_ = program;
  return true;
}
