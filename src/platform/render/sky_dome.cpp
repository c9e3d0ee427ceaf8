#include "platform/render/sky_dome.h"

#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "platform/scene/scene_object.h"

namespace {

const char* kVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  // One triangle covering the frame.
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  // On the far plane: with the depth test it fills only what no object covers.
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uZenith;
uniform vec3 uSun;
uniform float uHaze;
out vec4 fragColour;
void main() {
  vec4 p = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(p.xyz / p.w);
  float h = dot(dir, uZenith);
  vec3 zenith = mix(vec3(0.12, 0.30, 0.72), vec3(0.33, 0.50, 0.78), uHaze);
  vec3 horizon = mix(vec3(0.66, 0.80, 0.95), vec3(0.86, 0.88, 0.90), uHaze);
  vec3 below = mix(vec3(0.38, 0.45, 0.56), vec3(0.55, 0.58, 0.62), uHaze);
  vec3 sky;
  if (h >= 0.0)
    sky = mix(horizon, zenith, pow(clamp(h, 0.0, 1.0), mix(0.45, 0.75, uHaze)));
  else
    sky = mix(horizon, below, clamp(-h * 5.0, 0.0, 1.0));
  float c = max(dot(dir, uSun), 0.0);
  vec3 sunLight = vec3(1.0, 0.93, 0.78);
  sky += sunLight * (pow(c, 6.0) * (0.18 + 0.25 * uHaze) + pow(c, 90.0) * 0.5);
  sky = mix(sky, vec3(1.0, 0.98, 0.92), smoothstep(0.99955, 0.99975, c));
  fragColour = vec4(min(sky, vec3(1.0)), 1.0);
}
)";

}  // namespace

SkyDome::SkyDome() {
  program_.Build(kVertex, kFragment);
  glGenVertexArrays(1, &vao_);
}

SkyDome::~SkyDome() {
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

void SkyDome::Draw(const TGLEarthSkyDome& dome, const glm::mat4& absolute, const glm::mat4& view,
                   const glm::mat4& projection) {
  if (!program_.Ok()) return;
  // Directions only: the dome is infinitely far, wherever the camera stands.
  glm::mat4 rotationOnly = glm::mat4(glm::mat3(view));
  glm::mat4 inverse = glm::inverse(projection * rotationOnly);
  glm::vec3 zenith = glm::normalize(glm::vec3(absolute[2]));
  glm::vec3 towardSun = glm::normalize(glm::vec3(absolute[1]));
  const float elevation = glm::radians(dome.SunElevation);
  glm::vec3 sun = glm::normalize(std::cos(elevation) * towardSun + std::sin(elevation) * zenith);
  const float haze = glm::clamp((dome.Turbidity - 2.0f) / 18.0f, 0.0f, 1.0f);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  program_.Use();
  glUniformMatrix4fv(program_.Uniform("uInverseViewProjection"), 1, GL_FALSE, glm::value_ptr(inverse));
  glUniform3f(program_.Uniform("uZenith"), zenith.x, zenith.y, zenith.z);
  glUniform3f(program_.Uniform("uSun"), sun.x, sun.y, sun.z);
  glUniform1f(program_.Uniform("uHaze"), haze);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
}
