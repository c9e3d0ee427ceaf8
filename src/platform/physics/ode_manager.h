#pragma once
// The physics world: one ODE world and collision space. Step(dt) collides (up to MaxContacts contacts per
// pair, friction 1000, no bounce, joined bodies never collide; a barrel meets a box however deep it came in,
// ode_cylinder_box.h), advances one QuickStep of Iterations iterations and moves every object to its body.
// Step(0) only re-aligns the objects.
#include <ode/ode.h>

#include <vector>

#include "platform/scene/scene_types.h"

class TGLODEDynamic;

enum class TODESolverMethod { osmDefault, osmStepFast, osmQuickStep };

class TGLODEManager {
 public:
  TGLODEManager();
  ~TGLODEManager();
  TGLODEManager(const TGLODEManager&) = delete;
  TGLODEManager& operator=(const TGLODEManager&) = delete;

  // Engine gravity; set it with SetGravity so the world follows.
  const dVector3& Gravity() const { return gravity_; }
  void SetGravity(dReal x, dReal y, dReal z);
  void SetGravityY(dReal y) { SetGravity(gravity_[0], y, gravity_[2]); }
  TODESolverMethod Solver = TODESolverMethod::osmStepFast;
  int Iterations = 10;
  int MaxContacts = 8;
  bool Visible = false, VisibleAtRunTime = true;

  dWorldID World() const { return world_; }
  dSpaceID Space() const { return space_; }

  void Step(double deltaTime);
  // QuickStep shuffles its constraints with ODE's random generator: a fixed seed at every run start makes
  // the same construction always play out the same way.
  void SeedRandom();

  // Dynamic behaviours register themselves so Step can move their objects.
  void RegisterDynamic(TGLODEDynamic* body);
  void UnregisterDynamic(TGLODEDynamic* body);

 private:
  static void NearCallback(void* data, dGeomID a, dGeomID b);
  dWorldID world_ = nullptr;
  dSpaceID space_ = nullptr;
  dJointGroupID contacts_ = nullptr;
  dVector3 gravity_ = {0, -9.81, 0, 0};
  std::vector<TGLODEDynamic*> dynamics_;
  std::vector<dContact> contactBuffer_;
};
