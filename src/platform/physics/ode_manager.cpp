#include "platform/physics/ode_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "platform/physics/ode_behaviours.h"
#include "platform/physics/ode_cylinder_box.h"
#include "platform/physics/ode_guard.h"

namespace {

// QuickStep reorders its constraints with ODE's generator; every run starts from this seed. It is ODE's
// own initial seed, so a run after a reset plays out like the very first run of the program.
constexpr unsigned long kRandomSeed = 0;

constexpr dReal kFriction = 1000;

std::string EngineText(const char* kind, int number, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format ? format : "", args);
  return std::string("Physics engine ") + kind + " " + std::to_string(number) + ": " + text;
}

std::mutex& MessagesLock() {
  static std::mutex lock;
  return lock;
}
std::vector<std::string>& EngineMessages() {
  static std::vector<std::string> messages;
  return messages;
}

// Set once the engine has failed: a step it left half done may leave its bookkeeping untidy, and its
// clean-up at exit would complain about that.
bool engineFailed = false;

// The engine calls abort() when an error or debug handler returns, so these never return: the exception
// leaves the engine call and ends the operation in progress like any other failure.
[[noreturn]] void EngineError(int number, const char* format, va_list args) {
  engineFailed = true;
  throw EPhysicsError(EngineText("error", number, format, args));
}
[[noreturn]] void EngineDebug(int number, const char* format, va_list args) {
  engineFailed = true;
  throw EPhysicsError(EngineText("internal error", number, format, args));
}

// Managers alive now. One held by a static object is destroyed after the exit handlers have run, and its
// world must not outlive the engine's own tables.
int liveManagers = 0;

void CloseOde() {
  // After a failure, or with a world still to come down, the process is ending anyway: its memory goes
  // with it.
  if (!engineFailed && liveManagers == 0) dCloseODE();
}
// A warning: the engine goes on by itself.
void EngineMessage(int number, const char* format, va_list args) {
  const std::string text = EngineText("message", number, format, args);
  std::fprintf(stderr, "Drumtopple: %s\n", text.c_str());
  std::lock_guard<std::mutex> hold(MessagesLock());
  if (EngineMessages().size() < 100) EngineMessages().push_back(text);
}

// ODE must be initialised once per process before any world exists (QuickStep crashes otherwise) and
// closed after the last one is gone.
void InitOdeOnce() {
  static const bool initialised = [] {
    dSetErrorHandler(EngineError);
    dSetDebugHandler(EngineDebug);
    dSetMessageHandler(EngineMessage);
    dInitODE2(0);
    std::atexit(CloseOde);
    return true;
  }();
  (void)initialised;
}

bool Finite(const dReal* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

dReal Length(const dReal* v) {
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The hash space turns every bounding box into whole cells of down to 1/8 unit and aborts past the int range:
// nothing collides beyond this.
constexpr dReal kMaxCoordinate = 1e7;

// An engine failure inside the collision callback must not unwind through the space's collide, which would
// leave the space locked for good; it waits here until the collide is over.
thread_local std::string pendingCollideFailure;

struct StrayGuard {
  dReal Reach[3] = {1e6, 1e6, 1e6};
  dReal MaxSpeed = 1e5;
  std::vector<TGLODEDynamic*> Taken;
};

// Kept beside each manager, so the manager's layout stays as every user of it knows it. Never destroyed:
// a manager owned by a static object (a test harness's game) is destroyed after function statics are, and
// its destructor still erases its entry here.
std::map<const TGLODEManager*, StrayGuard>& Guards() {
  static auto* guards = new std::map<const TGLODEManager*, StrayGuard>;
  return *guards;
}

bool IsStray(dBodyID body, const StrayGuard& guard) {
  const dReal* position = dBodyGetPosition(body);
  const dReal* linear = dBodyGetLinearVel(body);
  const dReal* angular = dBodyGetAngularVel(body);
  if (!Finite(position, 3) || !Finite(dBodyGetQuaternion(body), 4) || !Finite(linear, 3) ||
      !Finite(angular, 3) || !Finite(dBodyGetForce(body), 3) || !Finite(dBodyGetTorque(body), 3))
    return true;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(position[i]) > guard.Reach[i]) return true;
  return Length(linear) > guard.MaxSpeed || Length(angular) > guard.MaxSpeed;
}

void TakeOutStrays(const TGLODEManager& manager, const std::vector<TGLODEDynamic*>& dynamics) {
  StrayGuard& guard = Guards()[&manager];
  for (TGLODEDynamic* d : dynamics) {
    const dBodyID body = d->Body();
    if (!body || !dBodyIsEnabled(body) || !IsStray(body, guard)) continue;
    physics::TakeOutBody(*d);
    guard.Taken.push_back(d);
  }
}

void DisableUncollidableGeoms(dSpaceID space) {
  const int count = dSpaceGetNumGeoms(space);
  for (int i = 0; i < count; ++i) {
    const dGeomID geom = dSpaceGetGeom(space, i);
    if (!dGeomIsEnabled(geom) || dGeomGetClass(geom) == dPlaneClass) continue;
    dReal bounds[6];
    dGeomGetAABB(geom, bounds);
    for (const dReal b : bounds)
      if (!std::isfinite(b) || std::fabs(b) > kMaxCoordinate) {
        dGeomDisable(geom);
        break;
      }
  }
}

}  // namespace

// The manager must outlive the behaviours and joints made with it: destroying the world and space frees
// their bodies, geoms and joints. The main form declares it before the scenes and the joint list.
TGLODEManager::TGLODEManager() {
  InitOdeOnce();
  ++liveManagers;
  world_ = dWorldCreate();
  dWorldSetGravity(world_, gravity_[0], gravity_[1], gravity_[2]);
  dWorldSetQuickStepNumIterations(world_, Iterations);
  space_ = dHashSpaceCreate(nullptr);
  contacts_ = dJointGroupCreate(0);
}

TGLODEManager::~TGLODEManager() {
  Guards().erase(this);
  dJointGroupDestroy(contacts_);
  dSpaceDestroy(space_);
  dWorldDestroy(world_);
  --liveManagers;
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

namespace physics {

void SetStrayLimits(TGLODEManager& manager, dReal reachX, dReal reachY, dReal reachZ, dReal maxSpeed) {
  StrayGuard& guard = Guards()[&manager];
  guard.Reach[0] = reachX;
  guard.Reach[1] = reachY;
  guard.Reach[2] = reachZ;
  guard.MaxSpeed = maxSpeed;
}

std::vector<TGLODEDynamic*> TakeStrayBodies(TGLODEManager& manager) {
  return std::exchange(Guards()[&manager].Taken, {});
}

std::vector<std::string> TakeEngineMessages() {
  std::lock_guard<std::mutex> hold(MessagesLock());
  return std::exchange(EngineMessages(), {});
}

}  // namespace physics

void TGLODEManager::RegisterDynamic(TGLODEDynamic* body) {
  if (std::find(dynamics_.begin(), dynamics_.end(), body) == dynamics_.end()) dynamics_.push_back(body);
}

void TGLODEManager::UnregisterDynamic(TGLODEDynamic* body) {
  std::erase(dynamics_, body);
  if (auto guard = Guards().find(this); guard != Guards().end()) std::erase(guard->second.Taken, body);
}

void TGLODEManager::NearCallback(void* data, dGeomID a, dGeomID b) {
  auto* self = static_cast<TGLODEManager*>(data);
  dBodyID b1 = dGeomGetBody(a);
  dBodyID b2 = dGeomGetBody(b);
  // Fixed geometry never needs contacts with itself, and welded bodies are held by their joint alone.
  if (!b1 && !b2) return;
  if (b1 && b2 && dAreConnected(b1, b2)) return;

  auto& buffer = self->contactBuffer_;
  int n = 0;
  try {
    n = physics::CollideGeoms(a, b, static_cast<int>(buffer.size()), &buffer[0].geom, sizeof(dContact));
  } catch (const EPhysicsError& e) {
    if (pendingCollideFailure.empty()) pendingCollideFailure = e.what();
    return;
  }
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
    TakeOutStrays(*this, dynamics_);
    DisableUncollidableGeoms(space_);
    contactBuffer_.resize(static_cast<size_t>(std::max(MaxContacts, 1)));
    try {
      pendingCollideFailure.clear();
      dSpaceCollide(space_, this, &NearCallback);
      if (!pendingCollideFailure.empty()) throw EPhysicsError(std::exchange(pendingCollideFailure, {}));
      if (Solver == TODESolverMethod::osmDefault) {
        dWorldStep(world_, deltaTime);
      } else {
        // The iterative stepper: StepFast1 is gone from ODE, QuickStep is its successor.
        dWorldSetQuickStepNumIterations(world_, Iterations);
        dWorldQuickStep(world_, deltaTime);
      }
    } catch (const EPhysicsError&) {
      // The contacts of a step that did not finish must not act in the next one.
      dJointGroupEmpty(contacts_);
      throw;
    }
    dJointGroupEmpty(contacts_);
    // Before any object follows its body: a shown object never gets a non-finite place.
    TakeOutStrays(*this, dynamics_);
  }
  for (TGLODEDynamic* d : dynamics_) d->AlignObject();
}
