#include "platform/physics/ode_joints.h"

#include <algorithm>

#include "platform/physics/ode_behaviours.h"
#include "platform/physics/ode_manager.h"
#include "platform/scene/scene_object.h"

namespace {

// An object holds a joint by its body; without one it stands for the static world.
dBodyID BodyOf(const TGLBaseSceneObject* object) {
  if (!object) return nullptr;
  auto* dynamic = object->GetBehaviour<TGLODEDynamic>();
  return dynamic ? dynamic->Body() : nullptr;
}

}  // namespace

TODEJointBase::~TODEJointBase() {
  if (joint_) dJointDestroy(joint_);
}

void TODEJointBase::SetManager(TGLODEManager* manager) {
  if (manager == manager_) return;
  if (joint_) dJointDestroy(joint_);
  joint_ = nullptr;
  manager_ = manager;
  if (!manager_) return;
  joint_ = Create(manager_->World());
  Attach();
}

void TODEJointBase::SetObject1(TGLBaseSceneObject* object) {
  object1_ = object;
  Attach();
}

void TODEJointBase::SetObject2(TGLBaseSceneObject* object) {
  object2_ = object;
  Attach();
}

void TODEJointBase::SetEnabled(bool value) {
  enabled_ = value;
  Attach();
}

void TODEJointBase::Attach() {
  if (!joint_) return;
  // A disabled joint never looks at its objects: they may be gone already.
  dBodyID b1 = enabled_ ? BodyOf(object1_) : nullptr;
  dBodyID b2 = enabled_ ? BodyOf(object2_) : nullptr;
  // ODE aborts on a joint from a body to itself; such a joint holds nothing.
  if (b1 && b1 == b2) b1 = b2 = nullptr;
  dJointAttach(joint_, b1, b2);
}

dJointID TODEJointFixed::Create(dWorldID world) {
  return dJointCreateFixed(world, nullptr);
}

void TGLODEJointList::Delete(TODEJointBase* joint) {
  auto it = std::find_if(Joints.begin(), Joints.end(), [joint](auto& j) { return j.get() == joint; });
  if (it != Joints.end()) Joints.erase(it);
}
