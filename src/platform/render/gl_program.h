#pragma once
// A linked GLSL program. Compilation failures are reported, not thrown: the renderer draws without the
// effect that needs it (the cel-shading test asks whether its program linked).
#include <epoxy/gl.h>

#include <string>

class GlProgram {
 public:
  GlProgram() = default;
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;
  ~GlProgram();

  // Compiles and links; on failure Ok() is false and Log() says why.
  bool Build(const char* vertexSource, const char* fragmentSource);
  bool Ok() const { return id_ != 0; }
  const std::string& Log() const { return log_; }
  void Use() const { glUseProgram(id_); }
  GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }
  GLuint Id() const { return id_; }

 private:
  GLuint id_ = 0;
  std::string log_;
};
