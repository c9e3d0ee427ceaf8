#pragma once
// The five phases of the level scene's step, in the order GLCadencer1Progress runs them (the won level is
// WinLevel in level/progress_form.h).
// Each phase checks its own condition (building or running), so a phase may be driven alone.
class TForm1;

namespace sim {

// Building time: counts only while no run is on and the level is not won.
void RunLevelClock(TForm1& form, double deltaTime);
// Spins the goal marker and advances the physics by one step.
void RunPhysicsStep(TForm1& form, double deltaTime, double newTime);
// Judges every barrel (arrival, breaking) and keeps it on the plane of play; may win the level.
void RunBarrelPass(TForm1& form, double deltaTime);
// Measures every beam piece's load from its joints, breaks one overloaded joint per piece and colours it
// (stress_pass.cpp).
void RunStressPass(TForm1& form);
// Moves the main camera with the arrow and keypad plus/minus keys, within the level's box.
void RunCameraKeys(TForm1& form);

}  // namespace sim
