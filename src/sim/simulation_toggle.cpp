// The simulate/reset button: starts a run from the construction, or puts everything back.
#include "level/progress.h"
#include "shell/form1.h"

void TForm1::GLButton1ButtonClick(TGLButton* /*sender*/) {
  if (DraggedBeam) return;  // a beam being dragged is neither built nor thrown away by a run
  if (!Simulating) {
    GLCheckBox7->SetChecked(true);
    level::SaveLevel(LevelFileName, CurrentLevel);
    BuildPhysics();
    StartRunReport();
    Sound.RunStarted();  // sound
    Simulating = true;
    pointhlg->Visible = false;
    GLButton1->Caption = Text("RESET");
  } else {
    ResetPhysics();
    EndRunReport();
    Sound.RunEnded();  // sound: the run's sounds stop; a won level's keep ringing
    Simulating = false;
    GLButton1->Caption = Text("SIMULATE");
    pointhlg->Visible = true;
  }
}
