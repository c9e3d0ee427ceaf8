#pragma once
// Breaking a joint of the construction during a run (the stress pass and the engine guard both do).
class TForm1;
struct TBeamEnd;

namespace sim {

// The joint stops holding and is counted: the defect label, and the first broken piece of the run.
void BreakJoint(TForm1& form, TBeamEnd& end);

}  // namespace sim
