#pragma once
// Physics behaviours of scene objects: a dynamic body with collision elements, or static collision
// elements fixed in the world. Elements take their placement from the owning object when they are added.
#include <ode/ode.h>

#include <memory>
#include <vector>

#include "platform/scene/scene_object.h"

class TGLODEManager;

class TODEElementBase {
 public:
  virtual ~TODEElementBase();
  dGeomID Geom = nullptr;
  dReal Density = 1;
  TGLCoordinates Position;  // offset in the owner's frame
  virtual void AddMass(dMass& total) const = 0;
};

class TODEElementBox : public TODEElementBase {
 public:
  dReal BoxWidth = 1, BoxHeight = 1, BoxDepth = 1;
  void AddMass(dMass& total) const override;
};

// Cylinder along the owner's local Y axis.
class TODEElementCylinder : public TODEElementBase {
 public:
  dReal Radius = 0.5, Length = 1;
  void AddMass(dMass& total) const override;
};

// The plane through the owner's position facing along its local +Z.
class TODEElementPlane : public TODEElementBase {
 public:
  void AddMass(dMass&) const override {}
};

class TGLODEBehaviour : public TGLBehaviour {
 public:
  TGLODEManager* Manager() const { return manager_; }
  const std::vector<std::unique_ptr<TODEElementBase>>& Elements() const { return elements_; }

 protected:
  TGLODEManager* manager_ = nullptr;
  std::vector<std::unique_ptr<TODEElementBase>> elements_;
};

class TGLODEDynamic : public TGLODEBehaviour {
 public:
  ~TGLODEDynamic() override;
  // Creates the body at the owner's current absolute placement (a behaviour without a manager has no body).
  void SetManager(TGLODEManager* manager);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  dBodyID Body() const { return body_; }

  TODEElementBox* AddBox(dReal width, dReal height, dReal depth, dReal density);
  TODEElementCylinder* AddCylinder(dReal radius, dReal length, dReal density);
  // The mass of all elements, and setting it on the body.
  dMass CalculateMass() const;
  void SetMass(const dMass& mass);
  void AddForce(dReal x, dReal y, dReal z);
  // Moves the owner to the body's pose.
  void AlignObject();

  // Destroys the body and its geoms and makes them anew, at rest at the pose the body was first made at, with
  // the same mass and enabled state. ODE steps bodies and collides geoms in the order they were made, so
  // making them again in a chosen order lets that order, not the history of the world, decide a run.
  void RemakeBody();

 private:
  dBodyID body_ = nullptr;
  bool enabled_ = true;
  dVector3 placedPosition_{};
  dQuaternion placedOrientation_{1, 0, 0, 0};
};

class TGLODEStatic : public TGLODEBehaviour {
 public:
  ~TGLODEStatic() override;
  void SetManager(TGLODEManager* manager);
  TODEElementBox* AddBox(dReal width, dReal height, dReal depth);
  TODEElementPlane* AddPlane();
};
