#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/scene_object.h"

namespace {

constexpr float kNearPlane = 0.1f;
// The film is the 1024-pixel reference screen at 96 dots per inch; focal lengths are millimetres.
constexpr float kHalfFilmWidthMm = 512.0f * 25.4f / 96.0f;
// The orbit stops this close to straight above or below the target, where "up" stops meaning anything.
constexpr float kPoleMarginDegrees = 1.5f;

glm::vec3 ToParentSpace(const TGLBaseSceneObject& object, glm::vec3 absolute) {
  if (!object.Parent()) return absolute;
  return glm::vec3(glm::inverse(object.Parent()->AbsoluteMatrix()) * glm::vec4(absolute, 1));
}

}  // namespace

glm::mat4 TGLCamera::ViewMatrix() const {
  const glm::mat4 absolute = AbsoluteMatrix();
  if (!TargetObject) return glm::inverse(absolute);
  const glm::vec3 eye(absolute[3]);
  const glm::vec3 target = TargetObject->AbsolutePosition();
  if (glm::length(target - eye) < 1e-6f) return glm::inverse(absolute);
  const glm::vec3 forward = glm::normalize(target - eye);
  glm::vec3 up(0, 1, 0);
  if (std::abs(glm::dot(forward, up)) > 0.9999f) up = glm::vec3(absolute[1]);
  if (std::abs(glm::dot(forward, up)) > 0.9999f) up = glm::vec3(0, 0, -1);
  return glm::lookAt(eye, target, up);
}

glm::mat4 TGLCamera::ProjectionMatrix(int viewportWidth, int viewportHeight) const {
  // SceneScale is viewer width / 1024, which is exactly what keeps the view the same at every resolution, so
  // the visible half-width at unit distance depends on the focal length alone.
  const float halfWidth = kHalfFilmWidthMm / std::max(FocalLength, 1e-3f);
  const float aspect =
      viewportWidth > 0 && viewportHeight > 0 ? float(viewportHeight) / float(viewportWidth) : 0.75f;
  const float halfHeight = halfWidth * aspect;
  const float farPlane = std::max(DepthOfView, kNearPlane * 2);
  return glm::frustum(-halfWidth * kNearPlane, halfWidth * kNearPlane, -halfHeight * kNearPlane,
                      halfHeight * kNearPlane, kNearPlane, farPlane);
}

void TGLCamera::MoveAroundTarget(float pitchDelta, float turnDelta) {
  if (!TargetObject) return;
  const glm::vec3 eye = AbsolutePosition();
  const glm::vec3 target = TargetObject->AbsolutePosition();
  glm::vec3 offset = eye - target;
  const float distance = glm::length(offset);
  if (distance < 1e-6f) return;

  // Turn about the world's vertical.
  offset = glm::vec3(glm::rotate(glm::mat4(1.0f), glm::radians(turnDelta), glm::vec3(0, 1, 0)) *
                     glm::vec4(offset, 0));

  // Pitch about the camera's right axis, keeping clear of the poles.
  const glm::vec3 worldUp(0, 1, 0);
  const glm::vec3 forward = -offset / distance;
  glm::vec3 right = glm::cross(forward, worldUp);
  if (glm::length(right) > 1e-6f) {
    right = glm::normalize(right);
    const float polar =
        glm::degrees(std::acos(std::clamp(glm::dot(offset / distance, worldUp), -1.0f, 1.0f)));
    // Rotating the offset about `right` by +a lowers the camera, i.e. increases its angle from the vertical.
    const float newPolar = std::clamp(polar + pitchDelta, kPoleMarginDegrees, 180.0f - kPoleMarginDegrees);
    const float applied = newPolar - polar;
    offset = glm::vec3(glm::rotate(glm::mat4(1.0f), glm::radians(applied), right) * glm::vec4(offset, 0));
  }
  offset = glm::normalize(offset) * distance;

  const glm::vec3 local = ToParentSpace(*this, target + offset);
  Position.SetPoint(local.x, local.y, local.z);
}

void TGLCamera::MoveTowardTarget(float distance) {
  if (!TargetObject) return;
  const glm::vec3 eye = AbsolutePosition();
  const glm::vec3 toTarget = TargetObject->AbsolutePosition() - eye;
  if (glm::length(toTarget) < 1e-6f) return;
  const glm::vec3 local = ToParentSpace(*this, eye + glm::normalize(toTarget) * distance);
  Position.SetPoint(local.x, local.y, local.z);
}
