#pragma once
// Keeping the physics engine away from what it cannot take. It aborts the process on non-finite numbers and
// on coordinates near 2e9, and calls abort() after its error handlers; here its errors become exceptions and
// stray bodies leave the simulation before it sees them.
#include <ode/ode.h>

#include <stdexcept>
#include <string>
#include <vector>

class TGLODEManager;
class TGLODEDynamic;

// The engine reported an error it cannot go on from. Step raises it; the world should not be stepped again
// before its bodies are put back.
struct EPhysicsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace physics {

// Before the engine collides and after it steps, Step takes out every enabled body with a non-finite value,
// a position beyond the reach (per axis, from the origin) or a speed or spin above maxSpeed. Without a call
// the reach is 1e6 and the speed 1e5.
void SetStrayLimits(TGLODEManager& manager, dReal reachX, dReal reachY, dReal reachZ, dReal maxSpeed);
// The bodies Step took out since the last call, in the order they were found.
std::vector<TGLODEDynamic*> TakeStrayBodies(TGLODEManager& manager);

// Takes one body out: back to where its object stands (the origin if that is not a finite place), stopped,
// switched off with its collision elements, every joint let go. SetEnabled(true) brings it back.
void TakeOutBody(TGLODEDynamic& body);

// Warnings the engine printed (its message handler) since the last call.
std::vector<std::string> TakeEngineMessages();

}  // namespace physics
