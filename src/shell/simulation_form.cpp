// The level scene's runs as the player meets them: the simulate/reset button, the frame step and what it
// shows, the camera keys, the panel's Menu button and the yes/no dialog over the level.
#include <string>

#include "editor/material_spec.h"
#include "level/progress.h"
#include "platform/forms/application.h"
#include "platform/os/key_state.h"
#include "platform/physics/ode_guard.h"
#include "shell/form1.h"
#include "sim/simulation.h"
#include "sim/stress_pass.h"
#include "sim/stress_rules.h"

namespace {

// The ResetRun of the core, and what the panel shows of it.
void ShowRunEnded(TForm1& f) {
  f.GLLabel7->Caption = f.Text("DEFECTS") + ": 0";
  f.GLButton1->Caption = f.Text("SIMULATE");
  f.pointhlg->Visible = true;
}

// Load colours (green to red by peak load over strength) while the stress box is checked, else the library
// material again. Read every step, so the player can switch between the two during a run.
void ColourByLoad(TForm1& f) {
  TGLMaterialLibrary* const library = f.StressColoursShown() ? nullptr : &f.GLMaterialLibrary1;
  const editor::PieceTable& pieces = f.Core.Construction.Pieces;
  for (const editor::PieceHandle handle : pieces.InOrder()) {
    const editor::Piece& piece = *pieces.Find(handle);
    if (!piece.IsBeam()) continue;
    const sim::LoadColour colour = sim::LoadColourOf(piece.PeakLoad / sim::StrengthOf(piece));
    TGLMaterial& material = piece.Cube->Material;
    material.FrontProperties.Diffuse.R = colour.Red;
    material.FrontProperties.Diffuse.G = colour.Green;
    material.MaterialLibrary = library;
  }
}

// Moves the main camera with the arrow and keypad plus/minus keys, within the level's box.
void RunCameraKeys(TForm1& f) {
  TAsyncKeyState& keys = os::AsyncKeyState();
  TGLCoordinates& at = f.GLCamera1->Position;
  const long double halfWidth = f.Core.Level.CurrentLevel.Width / 2;
  const long double halfHeight = f.Core.Level.CurrentLevel.Height / 2;
  // Every key is asked every call, so a press since the last call is never left pending.
  if (keys.GetAsyncKeyState(vk::Right) && at.X < halfWidth) at.X += 0.1f;
  if (keys.GetAsyncKeyState(vk::Left) && at.X > -halfWidth) at.X -= 0.1f;
  if (keys.GetAsyncKeyState(vk::Up) && at.Y < halfHeight) at.Y += 0.1f;
  if (keys.GetAsyncKeyState(vk::Down) && at.Y > -halfHeight) at.Y -= 0.1f;
  if (keys.GetAsyncKeyState(vk::Add) && at.Z > 2) at.Z -= 0.25f;
  if (keys.GetAsyncKeyState(vk::Subtract) && at.Z < 25) at.Z += 0.25f;
}

// What a step sounds like: barrels home, the level won, breaks by material, the creak of the most loaded
// piece, and each barrel's roll and knocks.
void HearStep(TForm1& f, const sim::StepEvents& events) {
  for (size_t i = 0; i < events.Arrived.size(); ++i) f.Sound.Hear(sound::TEvent::BarrelInGoal);
  if (events.LevelWon) f.Sound.Hear(sound::TEvent::LevelWon);
  for (const int material : events.PiecesBroken) f.Sound.PieceBroke(material);
  f.Sound.LoadMeasured(events.HighestLoad);
  const double gravityStep = static_cast<double>(f.Core.Level.CurrentLevel.GravityY) * sim::StepSeconds;
  const std::vector<TBarrelEntry>& barrels = f.Core.Run.Barrels;
  for (size_t i = 0; i < barrels.size(); ++i) {
    const sim::PlaneVelocity v = sim::BarrelVelocity(barrels[i]);
    f.Sound.BarrelStepped(i, {v.X, v.Y, barrels[i].Intact, barrels[i].Arrived, v.Spin}, gravityStep);
  }
}

}  // namespace

void TForm1::BuildPhysics() {
  sim::BuildPhysics(Core.Level, Core.Construction, Core.Run);
}

void TForm1::ResetPhysics() {
  // The cadencer waits while the bodies are put back.
  GLCadencer1.SetEnabled(false);
  sim::ResetPhysics(Core.Level, Core.Construction, Core.Run);
  GLLabel7->Caption = Text("DEFECTS") + ": 0";
  GLCadencer1.SetEnabled(true);
}

void TForm1::GLButton1ButtonClick(TGLButton* /*sender*/) {
  if (Core.Construction.DraggedBeam)
    return;  // a beam being dragged is neither built nor thrown away by a run
  if (!Core.Run.Simulating) {
    GLCheckBox7->SetChecked(true);
    // A watched design's level is not the player's: its file keeps the player's result as it was.
    if (!Watch.Active) level::SaveLevel(Core.Level.LevelFileName, Core.Level.CurrentLevel);
    sim::StartRun(Core.Level, Core.Construction, Core.Run);
    Sound.RunStarted();
    pointhlg->Visible = false;
    GLButton1->Caption = Text("RESET");
  } else {
    GLCadencer1.SetEnabled(false);
    sim::ResetRun(Core.Level, Core.Construction, Core.Run);
    GLCadencer1.SetEnabled(true);
    Sound.RunEnded();  // the run's sounds stop; a won level's keep ringing
    ShowRunEnded(*this);
  }
}

void TForm1::ShowStep(const sim::StepEvents& events, double newTime) {
  if (Core.Level.AimCube) Core.Level.AimCube->SetTurnAngle(static_cast<float>(newTime * 100));
  // The barrel camera rides just above the first barrel, whatever its state.
  if (!Core.Run.Barrels.empty()) {
    const TGLCoordinates& at = Core.Run.Barrels.front().Object->Position;
    GLCamera4->Position.SetPoint(at.X, at.Y + 0.75f, 1);
  }
  for (const std::string& message : events.EngineMessages) forms::Application().ShowException(message);
  HearStep(*this, events);
  if (events.LevelWon) {
    WinLevel();
    return;
  }
  if (events.JointsBroken > 0)
    GLLabel7->Caption = Text("DEFECTS") + ": " + std::to_string(Core.Run.DefectCount);
  ColourByLoad(*this);
}

void TForm1::GLCadencer1Progress(double deltaTime, double newTime) {
  // Watching someone's design is not building: the clock stands.
  if (!Watch.Active && sim::RunLevelClock(Core.Level, Core.Run, deltaTime)) {
    LevelTimeText = level::LevelTimeText(Core.Level.CurrentLevel.Time);
    GLLabel13->Caption = Text("TIME") + ": " + LevelTimeText;
  }
  try {
    const sim::StepEvents events = sim::StepRun(Core.Level, Core.Construction, Core.Run, deltaTime);
    if (events.Stepped) ShowStep(events, newTime);
  } catch (const EPhysicsError&) {
    // The core has put every body back; the panel follows, and the default error report tells why.
    ShowRunEnded(*this);
    Sound.RunEnded();
    throw;
  }
  RunCameraKeys(*this);
  Sound.LevelFrame(Core.Run.RunReport.Paused, Core.Run.RunReport.SlowDivisor);
  ShowRunReport(newTime);
}

void TForm1::CentreDialog() {
  const float left = (GLFullScreenViewer1.Width - GLForm2->Width) / 2;
  const float top = (GLFullScreenViewer1.Height - GLForm2->Height) / 2;
  GLForm2->MoveGUI(left - GLForm2->Position.X, top - GLForm2->Position.Y);
}

void TForm1::GLButton2ButtonClick(TGLButton* /*sender*/) {
  GLLabel11->Caption = Text(Watch.Active ? "WATCHQUIT1" : "MENUQUITWARNING1");
  GLLabel12->Caption = Text(Watch.Active ? "WATCHQUIT2" : "MENUQUITWARNING2");
  CentreDialog();
  GLForm1->Visible = false;
  GLForm2->Visible = true;
}

void TForm1::GLButton3ButtonClick(TGLButton* /*sender*/) {
  if (Core.Run.Simulating) GLButton1ButtonClick(GLButton1);
  if (Watch.Active) {
    EndWatch();
    return;
  }
  GoToMenu();
}

void TForm1::GoToMenu() {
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
