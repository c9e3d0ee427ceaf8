// Temporary empty bodies for the main form's methods whose real definitions have not landed yet, so the core
// library and the tests link while the subsystems are being written.
// When you implement one of these in your own folder, delete its line here in the same commit.
// Keep one function per line so concurrent deletions do not collide. Remove this file when it is empty.
#include "shell/form1.h"

void TForm1::FormCreate(const std::vector<std::string>&) {}
void TForm1::Button1Click(TButton*) {}
void TForm1::FormDestroy() {}
void TForm1::LoadLevel(const std::string&) {}
void TForm1::ShowProgress() {}
void TForm1::ResetProgress() {}
void TForm1::FitBeam(const std::array<float, 4>&, const std::array<float, 4>&, bool) {}
long double TForm1::ConstructionCost() const { return 0; }
void TForm1::WriteCashLabel() {}
void TForm1::WriteMaterialLabels() {}
int TForm1::FindPoint(long double, long double) const { return -1; }
void TForm1::AddPoint(TGLBaseSceneObject*, long double, long double) {}
void TForm1::GLFullScreenViewer1MouseDown(TMouseButton, TShiftState, int, int) {}
void TForm1::GLFullScreenViewer1MouseMove(TShiftState, int, int) {}
void TForm1::GLFullScreenViewer1MouseUp(TMouseButton, TShiftState, int, int) {}
void TForm1::GLFullScreenViewer1MouseWheel(TShiftState, int, int, int, bool&) {}
void TForm1::GLCheckBox1AcceptMouseQuery(TGLCheckBox*, TShiftState, TGUIMouseAction, TMouseButton, int, int, bool&) {}
void TForm1::GLCheckBox5Change(TGLCheckBox*) {}
void TForm1::GLCheckBox6Change(TGLCheckBox*) {}
void TForm1::SubmitScore(int32_t, const std::string&, const std::string&, bool) {}
void TForm1::Button2Click(TButton*) {}
void TForm1::GameComplete() {}
