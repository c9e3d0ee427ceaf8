#pragma once
// Joints between two objects' bodies; an object without a dynamic behaviour (or none) stands for the world.
#include <ode/ode.h>

#include <memory>
#include <vector>

class TGLBaseSceneObject;
class TGLODEManager;

class TODEJointBase {
 public:
  virtual ~TODEJointBase();  // destroys the ODE joint
  // Creates the ODE joint in the manager's world.
  void SetManager(TGLODEManager* manager);
  void SetObject1(TGLBaseSceneObject* object);
  void SetObject2(TGLBaseSceneObject* object);
  dJointID JointID() const { return joint_; }
  bool Enabled() const { return enabled_; }
  // Disabling detaches the joint from both bodies, so it no longer holds either.
  void SetEnabled(bool value);

 protected:
  virtual dJointID Create(dWorldID world) = 0;
  void Attach();
  TGLODEManager* manager_ = nullptr;
  TGLBaseSceneObject* object1_ = nullptr;
  TGLBaseSceneObject* object2_ = nullptr;
  dJointID joint_ = nullptr;
  bool enabled_ = true;
};

class TODEJointFixed : public TODEJointBase {
 protected:
  dJointID Create(dWorldID world) override;
};

class TGLODEJointList {
 public:
  std::vector<std::unique_ptr<TODEJointBase>> Joints;
  template <class T>
  T* Add() {
    Joints.push_back(std::make_unique<T>());
    return static_cast<T*>(Joints.back().get());
  }
  // Frees one joint (destroying its ODE joint) and removes it from the list.
  void Delete(TODEJointBase* joint);
  void Clear() { Joints.clear(); }
};
