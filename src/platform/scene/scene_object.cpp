#include "platform/scene/scene_object.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace {

glm::mat3 AxisRotation(glm::vec3 axis, float degrees) {
  return glm::mat3(glm::rotate(glm::mat4(1.0f), glm::radians(degrees), axis));
}

}  // namespace

TGLBaseSceneObject::~TGLBaseSceneObject() {
  // Children first (deepest objects go before their holders), then the behaviours, which may still look at
  // their owner while they take their physics bodies down.
  DeleteChildren();
  Behaviours.clear();
}

void TGLBaseSceneObject::SetRollAngle(float degrees) {
  roll_ = degrees;
  RebuildRotation();
}

void TGLBaseSceneObject::SetPitchAngle(float degrees) {
  pitch_ = degrees;
  RebuildRotation();
}

void TGLBaseSceneObject::SetTurnAngle(float degrees) {
  turn_ = degrees;
  RebuildRotation();
}

// Turn about Y first, then pitch about the turned X, then roll about the resulting Z. A positive pitch lifts
// the direction (local +Z) toward +Y, so a pitch of 90 looks straight up with its up axis along -Z; a
// positive roll turns the local Y axis counter-clockwise in the x-y plane, to (-sin, cos).
void TGLBaseSceneObject::RebuildRotation() {
  rotation_ =
      AxisRotation({0, 1, 0}, turn_) * AxisRotation({1, 0, 0}, -pitch_) * AxisRotation({0, 0, 1}, roll_);
}

void TGLBaseSceneObject::SetDirectionUp(glm::vec3 direction, glm::vec3 up) {
  if (glm::length(direction) < 1e-12f) return;
  glm::vec3 z = glm::normalize(direction);
  glm::vec3 x = glm::cross(up, z);
  if (glm::length(x) < 1e-6f) {
    // Up along the direction: any perpendicular will do; prefer keeping the old right axis.
    x = glm::cross(rotation_[1], z);
    if (glm::length(x) < 1e-6f) x = glm::cross(glm::vec3(0, 0, 1), z);
    if (glm::length(x) < 1e-6f) x = glm::cross(glm::vec3(1, 0, 0), z);
  }
  x = glm::normalize(x);
  glm::vec3 y = glm::cross(z, x);
  rotation_ = glm::mat3(x, y, z);
}

glm::mat4 TGLBaseSceneObject::LocalMatrix() const {
  glm::mat4 m(rotation_);
  m[3] = glm::vec4(Position.X, Position.Y, Position.Z, 1);
  return m;
}

glm::mat4 TGLBaseSceneObject::AbsoluteMatrix() const {
  glm::mat4 m = LocalMatrix();
  for (const TGLBaseSceneObject* p = parent_; p; p = p->parent_) m = p->LocalMatrix() * m;
  return m;
}

glm::vec3 TGLBaseSceneObject::AbsolutePosition() const {
  return glm::vec3(AbsoluteMatrix()[3]);
}

void TGLBaseSceneObject::AdoptChild(std::unique_ptr<TGLBaseSceneObject> child) {
  if (!child) return;
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void TGLBaseSceneObject::DeleteChildren() {
  // Detach the whole list first, so nothing reached during the destruction sees half-destroyed children.
  std::vector<std::unique_ptr<TGLBaseSceneObject>> doomed;
  doomed.swap(children_);
  while (!doomed.empty()) doomed.pop_back();
}

void TGLBaseSceneObject::Free() {
  // An object without a parent is not owned by a scene (a scene root or a member object): nothing to destroy.
  if (!parent_) return;
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
  if (it == siblings.end()) return;
  std::unique_ptr<TGLBaseSceneObject> self = std::move(*it);
  siblings.erase(it);
  self->parent_ = nullptr;
  // `self` goes out of scope here and destroys this object; nothing may touch it afterwards.
}

TGLBaseSceneObject* TGLBaseSceneObject::FindChild(const std::string& name, bool recursive) {
  for (auto& c : children_)
    if (c->Name == name) return c.get();
  if (recursive)
    for (auto& c : children_)
      if (auto* found = c->FindChild(name, true)) return found;
  return nullptr;
}

void TGLBaseSceneObject::FreeBehaviour(TGLBehaviour* behaviour) {
  auto it = std::find_if(Behaviours.begin(), Behaviours.end(),
                         [behaviour](const auto& b) { return b.get() == behaviour; });
  if (it == Behaviours.end()) return;
  std::unique_ptr<TGLBehaviour> doomed = std::move(*it);
  Behaviours.erase(it);
}
