#pragma once
// The sky around the level: a dome at infinite distance, drawn after the solid objects on the far plane, so
// only the pixels no object covers are shaded. Its colour depends on the height of each viewing direction above the dome's horizon: a pale, hazy
// band at the horizon (thicker with more turbidity), deepening blue towards the zenith, a grey-blue haze
// below, and the sun with its glow at the sun's elevation.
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
  GlProgram program_;
  GLuint vao_ = 0;
};
