#pragma once
// The physics step with its guards: bodies the engine could not carry (non-finite, far outside the box, too
// fast) leave the run, and an engine failure ends the run instead of the program.
class TForm1;

namespace sim {

// One step of GLODEManager1. A barrel taken out breaks ("unable"); a beam piece or connector taken out lets
// go of its joints, each counted as a defect. An engine failure resets the run and raises EPhysicsError for
// the default error report; engine warnings go to the default error report too, each different one once.
void StepPhysics(TForm1& form, double deltaTime);

}  // namespace sim
