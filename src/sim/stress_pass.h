#pragma once
// The stress pass of a step, and breaking a joint of the construction during a run (the stress pass and
// the engine guard both do).
#include "editor/construction.h"
#include "level/level_session.h"
#include "sim/level_run.h"

namespace sim {

// The joint stops holding and is counted: the defect count, the first broken piece of the run, and (when
// given) the step's events.
void BreakJoint(Run& run, TBeamEnd& end, StepEvents* events = nullptr);

// Measures every beam piece's load from its joints, keeps its peak (TagFloat) and breaks one overloaded
// joint per piece; the step's highest load and breaks join `events` when given.
void RunStressPass(const level::Session& level, editor::Construction& c, Run& run,
                   StepEvents* events = nullptr);

}  // namespace sim
