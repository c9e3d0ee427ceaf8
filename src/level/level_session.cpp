/*
 * Gives the physics world its starting settings; the scene node pointers stay null until set
 * elsewhere.
 */
#include "level/level_session.h"

namespace level {

Session::Session() {
  GLODEManager1.SetGravity(0, -9.81, 0);
  GLODEManager1.Solver = TODESolverMethod::osmStepFast;
  GLODEManager1.Iterations = 10;
  GLODEManager1.MaxContacts = 8;
  GLODEManager1.Visible = false;
  GLODEManager1.VisibleAtRunTime = true;
}

}  // namespace level
