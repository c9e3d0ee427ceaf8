// The panel's Menu button and the yes/no dialog over the level.
#include "shell/form1.h"

void TForm1::CentreDialog() {
  // MoveGUI is given a distance, not a place, hence the current position is subtracted: a dialog
  // at 100 with its target at 250 moves by 150.
  const float left = (GLFullScreenViewer1.Width - GLForm2->Width) / 2;
  const float top = (GLFullScreenViewer1.Height - GLForm2->Height) / 2;
  GLForm2->MoveGUI(left - GLForm2->Position.X, top - GLForm2->Position.Y);
}

void TForm1::GLButton2ButtonClick(TGLButton* /*sender*/) {
  GLLabel11->Caption = Text("MENUQUITWARNING1");
  GLLabel12->Caption = Text("MENUQUITWARNING2");
  CentreDialog();
  GLForm1->Visible = false;
  GLForm2->Visible = true;
}

void TForm1::GLButton3ButtonClick(TGLButton* /*sender*/) {
  // While a run is on, the toggle's handler takes its reset branch, so the run ends before the
  // menu opens.
  if (Simulating) GLButton1ButtonClick(GLButton1);
  InMenu = true;
  LastMouseY = -1;
  ShowProgress();
  GLFullScreenViewer1.Camera = GLCamera6;
  GLCadencer1.SetEnabled(false);
  GLCadencer2.SetEnabled(true);
}

void TForm1::GLButton4ButtonClick(TGLButton* /*sender*/) {
  GLForm2->Visible = false;
  GLForm1->Visible = true;
}
