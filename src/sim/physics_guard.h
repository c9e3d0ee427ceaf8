#pragma once
// The physics step with its guards: bodies the engine could not carry (non-finite, far outside the box, too
// fast) leave the run, and an engine failure ends the run instead of the program.
#include "editor/construction.h"
#include "level/level_session.h"
#include "sim/level_run.h"

namespace sim {

// One step of the physics world. A barrel taken out breaks ("unable"); a beam piece or connector taken out
// lets go of its joints, each counted as a defect. An engine failure resets the run and raises
// EPhysicsError; engine warnings join `events`, each different one once.
void StepPhysics(level::Session& level, editor::Construction& c, Run& run, double deltaTime,
                 StepEvents& events);

}  // namespace sim
