/*
 * Tessellates a sphere of unit directions and draws it as the sky, with colours worked out at the
 * vertices and blended across the triangles. Draw takes the axes from the dome's placement and the
 * haze and sun height from its settings, then rebuilds the mesh through Build when the clamped
 * Slices or Stacks differ from those last built. The vertex shader pushes every point to the far
 * plane, so the objects' depth must already be in the frame for them to cover the sky.
 */
#include "platform/render/sky_dome.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "platform/scene/scene_object.h"

namespace {

// Above the horizon the exponent sets how fast the horizon colour gives way: at h = 0.5 without
// haze, pow(0.5, 0.45) is about 0.73, so the sky is already mostly zenith blue. Below it the blend
// is complete at h = -0.2. The narrow pow(c, 40.0) glow is sampled only at vertices, so a coarse
// dome blurs it.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aDirection;
uniform mat3 uDome;
uniform mat4 uViewRotationProjection;
uniform vec3 uZenith;
uniform vec3 uSun;
uniform float uHaze;
out vec3 vColour;
void main() {
  vec3 dir = uDome * aDirection;
  float h = dot(dir, uZenith);
  vec3 zenith = mix(vec3(0.12, 0.30, 0.72), vec3(0.33, 0.50, 0.78), uHaze);
  vec3 horizon = mix(vec3(0.66, 0.80, 0.95), vec3(0.86, 0.88, 0.90), uHaze);
  vec3 below = mix(vec3(0.38, 0.45, 0.56), vec3(0.55, 0.58, 0.62), uHaze);
  vec3 sky = h >= 0.0 ? mix(horizon, zenith, pow(clamp(h, 0.0, 1.0), mix(0.45, 0.75, uHaze)))
                      : mix(horizon, below, clamp(-h * 5.0, 0.0, 1.0));
  float c = max(dot(dir, uSun), 0.0);
  sky += vec3(1.0, 0.93, 0.78) * (pow(c, 6.0) * (0.18 + 0.25 * uHaze) + pow(c, 40.0) * 0.6);
  vColour = min(sky, vec3(1.0));
  // On the far plane: with the depth test it fills only what no object covers.
  gl_Position = (uViewRotationProjection * vec4(dir, 1.0)).xyww;
}
)";

const char* kFragment = R"(#version 330 core
in vec3 vColour;
out vec4 fragColour;
void main() { fragColour = vec4(vColour, 1.0); }
)";

}  // namespace

SkyDome::SkyDome() {
  program_.Build(kVertex, kFragment);
}

SkyDome::~SkyDome() {
  if (ebo_) glDeleteBuffers(1, &ebo_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

void SkyDome::Build(int slices, int stacks) {
  // A whole sphere of directions, local Z to the zenith: the part below the horizon shows when the camera
  // looks down past the level.
  std::vector<float> directions;
  std::vector<GLuint> indices;
  const float pi = 3.14159265f;
  // Both loops run one past the count: the last slice repeats the first one's directions to close
  // the seam, and the first and last stacks collapse to the poles.
  for (int stack = 0; stack <= stacks; ++stack) {
    const float elevation = pi / 2 - pi * stack / stacks;
    for (int slice = 0; slice <= slices; ++slice) {
      const float azimuth = 2 * pi * slice / slices;
      directions.insert(directions.end(), {std::cos(elevation) * std::cos(azimuth),
                                           std::cos(elevation) * std::sin(azimuth), std::sin(elevation)});
    }
  }
  // With 8 slices a row holds 9 vertices, so stack 1, slice 0 gives a = 9 and b = 18. Half of the
  // triangles at each pole have no area and draw nothing.
  const GLuint row = GLuint(slices + 1);
  for (GLuint stack = 0; stack < GLuint(stacks); ++stack)
    for (GLuint slice = 0; slice < GLuint(slices); ++slice) {
      GLuint a = stack * row + slice, b = a + row;
      indices.insert(indices.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
  // The names are made once; a later change of tessellation only replaces the contents of the
  // buffers.
  if (!vao_) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
  }
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, directions.size() * sizeof(float), directions.data(), GL_STATIC_DRAW);
  // The vertex array remembers this binding, so it must be bound before the index buffer is.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(GLuint), indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
  glBindVertexArray(0);
  indexCount_ = GLsizei(indices.size());
  slices_ = slices;
  stacks_ = stacks;
}

void SkyDome::Draw(const TGLEarthSkyDome& dome, const glm::mat4& absolute, const glm::mat4& view,
                   const glm::mat4& projection) {
  if (!program_.Ok()) return;
  const int slices = std::clamp(dome.Slices, 8, 256), stacks = std::clamp(dome.Stacks, 4, 128);
  // The stored counts start at 0, below the clamped minimums, so the first Draw always builds the
  // mesh.
  if (slices != slices_ || stacks != stacks_) Build(slices, stacks);

  const glm::mat3 rotation(absolute);
  const glm::vec3 zenith = glm::normalize(rotation[2]);
  const glm::vec3 towardSun = glm::normalize(rotation[1]);
  const float elevation = glm::radians(dome.SunElevation);
  // An elevation of 0 puts the sun on the local Y axis and 90 at the zenith; 30 gives about 0.87
  // of the first and 0.5 of the second.
  const glm::vec3 sun = glm::normalize(std::cos(elevation) * towardSun + std::sin(elevation) * zenith);
  // Turbidity 2 or less gives no haze, 11 gives 0.5, and 20 or more gives 1.
  const float haze = glm::clamp((dome.Turbidity - 2.0f) / 18.0f, 0.0f, 1.0f);
  // Directions only: the dome is infinitely far, wherever the camera stands.
  const glm::mat4 viewRotationProjection = projection * glm::mat4(glm::mat3(view));
  const glm::mat3 domeAxes(glm::normalize(rotation[0]), glm::normalize(rotation[1]),
                           glm::normalize(rotation[2]));

  glEnable(GL_DEPTH_TEST);
  // The shader writes z = w, which is depth 1.0, the usual cleared value; GL_LESS would reject the
  // sky there.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  program_.Use();
  glUniformMatrix3fv(program_.Uniform("uDome"), 1, GL_FALSE, glm::value_ptr(domeAxes));
  glUniformMatrix4fv(program_.Uniform("uViewRotationProjection"), 1, GL_FALSE,
                     glm::value_ptr(viewRotationProjection));
  glUniform3f(program_.Uniform("uZenith"), zenith.x, zenith.y, zenith.z);
  glUniform3f(program_.Uniform("uSun"), sun.x, sun.y, sun.z);
  glUniform1f(program_.Uniform("uHaze"), haze);
  glBindVertexArray(vao_);
  glDrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr);
  glBindVertexArray(0);
  // Depth writing and GL_LESS are put back for later passes; blending and culling stay off.
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
}
