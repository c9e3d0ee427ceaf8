#pragma once
// The sky around the level: a dome at infinite distance (it turns with the camera but never comes nearer),
// tessellated by its Slices and Stacks, with its colour worked out at the dome's vertices: a pale, hazy band
// at the horizon (thicker with more turbidity), deepening blue towards the zenith, a grey-blue haze below,
// and a glow around the sun at the sun's elevation. It is drawn after the solid objects on the far plane,
// so it costs nothing where they cover it.
#include <epoxy/gl.h>

#include <glm/glm.hpp>

#include "platform/render/gl_program.h"

class TGLEarthSkyDome;

class SkyDome {
 public:
  SkyDome();
  SkyDome(const SkyDome&) = delete;
  SkyDome& operator=(const SkyDome&) = delete;
  ~SkyDome();
  bool Ok() const { return program_.Ok(); }
  // absolute: the dome's placement; its local Z axis points to the zenith, its local Y towards the sun.
  void Draw(const TGLEarthSkyDome& dome, const glm::mat4& absolute, const glm::mat4& view,
            const glm::mat4& projection);

 private:
  void Build(int slices, int stacks);
  GlProgram program_;
  GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
  GLsizei indexCount_ = 0;
  int slices_ = 0, stacks_ = 0;
};
