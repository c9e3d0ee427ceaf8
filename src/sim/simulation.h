#pragma once
// Running the construction: the start of a run, its fixed step and its reset. The step changes the world
// and returns what happened (sim::StepEvents); what the player sees and hears of it is the caller's.
#include "editor/construction.h"
#include "level/level_session.h"
#include "sim/level_run.h"

namespace sim {

// The length of one step of the level scene, in seconds.
inline constexpr double StepSeconds = 0.025;

// Starts a run: bodies made anew, barrels first, then the construction in canonical order; welds at every
// beam end in canonical order; the barrels and the construction switched on.
void StartRun(level::Session& level, editor::Construction& c, Run& run);
// The bodies and welds of a run, and taking them apart again (StartRun and ResetRun do these and keep the
// run's notes).
void BuildPhysics(level::Session& level, editor::Construction& c, Run& run);
void ResetPhysics(level::Session& level, editor::Construction& c, Run& run);
// Ends the run: joints gone, every body back to its start state and switched off, barrels whole again.
void ResetRun(level::Session& level, editor::Construction& c, Run& run);

// The building time counts while no run is on and the level is not won. True when it counted.
bool RunLevelClock(level::Session& level, const Run& run, double deltaTime);

// One step of the level scene while a run is on: nothing while paused or between the steps of slow motion;
// else one physics step, the barrel pass (arrival, knocks; may win the level, which ends the step) and the
// stress pass (loads, breaks). An engine failure resets the run and raises EPhysicsError.
StepEvents StepRun(level::Session& level, editor::Construction& c, Run& run, double deltaTime);

// The phases of StepRun, for tests and benchmarks that time or drive one alone. The barrel pass judges every
// barrel (arrival, knocks) and keeps it on the plane of play; a win ends it (events.LevelWon).
void RunBarrelPass(const level::Session& level, Run& run, double deltaTime, StepEvents& events);

// A barrel's velocity in the plane of play now (the run keeps it there), and its turning about its own axis
// (z), radians per second.
struct PlaneVelocity {
  double X = 0, Y = 0;
  double Spin = 0;
};
PlaneVelocity BarrelVelocity(const TBarrelEntry& barrel);

// The time controls of a run (P, O), and forgetting the last run's notes (an edit, a new level).
void TogglePause(Run& run);
void CycleSlowMotion(Run& run);
void ForgetLastRun(Run& run);
void ForgetRunAtLoad(Run& run);

}  // namespace sim
