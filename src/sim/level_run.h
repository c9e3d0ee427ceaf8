#pragma once
// A run of the construction: whether one is on, the level's barrels as the run judges them, every body's
// start state, the joints broken, the time controls and what the run found out (run_report.h).
#include <ode/ode.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sim/barrel_entry.h"
#include "sim/body_state.h"
#include "sim/run_report.h"

namespace sim {

struct Run {
  bool Simulating = false;
  std::vector<TBarrelEntry> Barrels;
  std::vector<TBodyState> SavedBodies;  // the construction bodies' start state, as ConstructionBodies
  int32_t DefectCount = 0;              // joints broken in this run
  // Where ODE writes each running joint's load, by beam-end record. A deque never moves what it holds, so
  // the blocks stay where the joints were told they are.
  std::deque<dJointFeedback> JointFeedback;
  TRunReport RunReport;
};

// What one step did, for the caller to show, sound or save: the step itself changes only the world.
struct StepEvents {
  bool Stepped = false;               // the physics advanced (not paused or waiting in slow motion)
  std::vector<size_t> Arrived;        // barrels that came to rest in the goal in this step
  std::vector<size_t> BarrelsBroken;  // knocked too hard, too fast into the goal, or out of the box
  int JointsBroken = 0;
  std::vector<int> PiecesBroken;            // the material of the piece each broken joint held
  double HighestLoad = 0;                   // the most loaded piece's load over its strength in this step
  bool LevelWon = false;                    // every barrel has arrived; the run is over and waits to be reset
  std::vector<std::string> EngineMessages;  // warnings the engine printed, each different one once
};

}  // namespace sim
