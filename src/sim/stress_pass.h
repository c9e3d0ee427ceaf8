#pragma once
// The stress pass of a step, and breaking a joint of the construction during a run (the stress pass and
// the engine guard both do).
#include "editor/construction.h"
#include "sim/level_run.h"

namespace sim {

// Where a piece stands in depth now: its body's place while it has one (a run moves it), else where it
// was placed. The load rules judge deck or side pair by it (stress_rules.h).
float PieceDepth(const editor::Piece& piece);
// The load above which a joint of the piece breaks, as it stands now.
long double StrengthOf(const editor::Piece& piece);

// The joint stops holding and is counted: the defect count, the first broken piece of the run, and (when
// given) the step's events.
void BreakJoint(editor::Construction& c, Run& run, TBeamEnd& end, StepEvents* events = nullptr);

// Measures every beam piece's load from its joints, keeps its peak (Piece::PeakLoad) and breaks one
// overloaded joint per piece; the step's highest load and breaks join `events` when given.
void RunStressPass(editor::Construction& c, Run& run, StepEvents* events = nullptr);

}  // namespace sim
