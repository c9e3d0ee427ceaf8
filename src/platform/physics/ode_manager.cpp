#include "platform/physics/ode_manager.h"

#include <algorithm>
#include <cstdlib>

#include "platform/physics/ode_behaviours.h"

namespace {

// QuickStep reorders its constraints with ODE's generator; every run starts from this seed. It is ODE's
// own initial seed, so a run after a reset plays out like the very first run of the program.
constexpr unsigned long kRandomSeed = 0;

constexpr dReal kFriction = 1000;

// ODE must be initialised once per process before any world exists (QuickStep crashes otherwise) and
// closed after the last one is gone.
void InitOdeOnce() {
  static const bool initialised = [] {
    dInitODE2(0);
    std::atexit(dCloseODE);
    return true;
  }();
  (void)initialised;
}

}  // namespace

// The manager must outlive the behaviours and joints made with it: destroying the world and space frees
// their bodies, geoms and joints. The main form declares it before the scenes and the joint list.
TGLODEManager::TGLODEManager() {
  InitOdeOnce();
  world_ = dWorldCreate();
  dWorldSetGravity(world_, gravity_[0], gravity_[1], gravity_[2]);
  dWorldSetQuickStepNumIterations(world_, Iterations);
  space_ = dHashSpaceCreate(nullptr);
  contacts_ = dJointGroupCreate(0);
}

TGLODEManager::~TGLODEManager() {
  dJointGroupDestroy(contacts_);
  dSpaceDestroy(space_);
  dWorldDestroy(world_);
}

void TGLODEManager::SetGravity(dReal x, dReal y, dReal z) {
  gravity_[0] = x;
  gravity_[1] = y;
  gravity_[2] = z;
  dWorldSetGravity(world_, x, y, z);
}

void TGLODEManager::SeedRandom() {
  dRandSetSeed(kRandomSeed);
}

void TGLODEManager::RegisterDynamic(TGLODEDynamic* body) {
  if (std::find(dynamics_.begin(), dynamics_.end(), body) == dynamics_.end()) dynamics_.push_back(body);
}

void TGLODEManager::UnregisterDynamic(TGLODEDynamic* body) {
  std::erase(dynamics_, body);
}

void TGLODEManager::NearCallback(void* data, dGeomID a, dGeomID b) {
  auto* self = static_cast<TGLODEManager*>(data);
  dBodyID b1 = dGeomGetBody(a);
  dBodyID b2 = dGeomGetBody(b);
  // Fixed geometry never needs contacts with itself, and welded bodies are held by their joint alone.
  if (!b1 && !b2) return;
  if (b1 && b2 && dAreConnected(b1, b2)) return;

  auto& buffer = self->contactBuffer_;
  int n = dCollide(a, b, static_cast<int>(buffer.size()), &buffer[0].geom, sizeof(dContact));
  for (int i = 0; i < n; ++i) {
    dContact& c = buffer[i];
    c.surface = dSurfaceParameters{};  // mode 0: plain friction, no bounce, no softening
    c.surface.mu = kFriction;
    dJointID joint = dJointCreateContact(self->world_, self->contacts_, &c);
    dJointAttach(joint, b1, b2);
  }
}

void TGLODEManager::Step(double deltaTime) {
  if (deltaTime > 0) {
    contactBuffer_.resize(static_cast<size_t>(std::max(MaxContacts, 1)));
    dSpaceCollide(space_, this, &NearCallback);
    if (Solver == TODESolverMethod::osmDefault) {
      dWorldStep(world_, deltaTime);
    } else {
      // The iterative stepper: StepFast1 is gone from ODE, QuickStep is its successor.
      dWorldSetQuickStepNumIterations(world_, Iterations);
      dWorldQuickStep(world_, deltaTime);
    }
    dJointGroupEmpty(contacts_);
  }
  for (TGLODEDynamic* d : dynamics_) d->AlignObject();
}
