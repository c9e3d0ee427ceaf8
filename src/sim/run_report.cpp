// The time controls and the failure notes of a run: the panel's status line, the mark on the piece that broke
// first, the peak-load read-out under the pointer and the notes over broken barrels.
#include "sim/run_report.h"

#include <cmath>
#include <cstdio>

#include "editor/material_spec.h"
#include "platform/scene/picking.h"
#include "shell/form1.h"
#include "shell/text_format.h"
#include "sim/stress_rules.h"

namespace {

constexpr double StepSeconds = 0.025;
constexpr float MarkMargin = 0.08f;         // the mark stands out around the piece
constexpr float BarrelNoteLift = 0.45f;     // scene units above the barrel's centre
constexpr int PickHalfSize = 5;             // the same square as the hover highlight
constexpr int ReadoutOffset = 20;           // pixels right of and above the pointer
const TColor NoteColour{1, 0.9f, 0.3f, 1};  // reads on the sky and on the red walls alike
const TColor ReadoutColour{1, 1, 0.6f, 1};

bool PanelHit(const TGLForm* panel, int x, int y) {
  return panel != nullptr && panel->Visible && x >= panel->Position.X &&
         x <= panel->Position.X + panel->Width && y >= panel->Position.Y &&
         y <= panel->Position.Y + panel->Height;
}

void MakeObjects(TForm1& f) {
  TRunReport& r = f.RunReport;
  if (r.StatusLabel) return;
  // The status line sits in the panel's free row between the clock and the Menu button, dressed as the clock.
  r.StatusLabel = f.GLForm1->AddNewChild<TGLLabel>();
  r.StatusLabel->Name = "RunStatusLabel";
  r.StatusLabel->Position.SetPoint(f.GLLabel13->Position.X, f.GLLabel13->Position.Y + 14, 0);
  r.StatusLabel->Width = f.GLLabel13->Width;
  r.StatusLabel->Height = f.GLLabel13->Height;
  r.StatusLabel->BitmapFont = f.GLLabel13->BitmapFont;
  r.StatusLabel->TextLayout = f.GLLabel13->TextLayout;
  r.StatusLabel->Alignment = f.GLLabel13->Alignment;
  r.StatusLabel->DefaultColor = TColor{1, 0.9f, 0.4f, 1};  // warmer than the other lines: news of the run

  r.BreakMark = f.GLScene1.Objects.AddNewChild<TGLCube>();
  r.BreakMark->Name = "FirstBreakMark";
  r.BreakMark->Tag = -1;  // no construction piece
  r.BreakMark->Visible = false;
  r.BreakMark->Material.BlendingMode = TBlendingMode::bmTransparency;
  r.BreakMark->Material.FrontProperties.Diffuse = TColor{1, 0, 1, 0.6f};

  r.PeakLoadText = f.GLScene1.Objects.AddNewChild<TGLHUDText>();
  r.PeakLoadText->Name = "PeakLoadText";
  r.PeakLoadText->BitmapFont = &f.GLStoredBitmapFont1;
  r.PeakLoadText->Layout = TTextLayout::tlBottom;
  r.PeakLoadText->ModulateColor = ReadoutColour;
  r.PeakLoadText->Visible = false;
}

TGLHUDText* BarrelNote(TForm1& f, size_t i) {
  TRunReport& r = f.RunReport;
  while (r.BarrelNotes.size() <= i) {
    auto* note = f.GLScene1.Objects.AddNewChild<TGLHUDText>();
    note->Name = "BarrelNote" + std::to_string(r.BarrelNotes.size());
    note->BitmapFont = &f.GLStoredBitmapFont1;
    note->Alignment = TAlignment::taCenter;
    note->Layout = TTextLayout::tlBottom;
    note->ModulateColor = NoteColour;
    note->Visible = false;
    r.BarrelNotes.push_back(note);
  }
  return r.BarrelNotes[i];
}

std::string StatusText(const TForm1& f) {
  const TRunReport& r = f.RunReport;
  if (f.Simulating && r.Paused)
    return r.SlowDivisor > 1 ? f.Text("PAUSED") + ", " + sim::SpeedText(r.SlowDivisor) : f.Text("PAUSED");
  if (f.Simulating && r.SlowDivisor > 1)
    return shell::Format(f.Text("SLOWMOTION"), {sim::SpeedText(r.SlowDivisor)});
  if (r.Shown && r.FirstBroken)
    return shell::Format(f.Text("FIRSTBREAK"), {sim::RunTimeText(r.FirstBreakStep, StepSeconds)});
  if (const char* note = f.Sound.MuteNote()) return f.Text(note);  // sound: M's state
  return "";
}

// A pulsing box around the piece that broke first, over it in the scene and easy to see from afar.
void PlaceBreakMark(TForm1& f, double newTime) {
  TRunReport& r = f.RunReport;
  auto* piece = dynamic_cast<TGLCube*>(r.FirstBroken);
  r.BreakMark->Visible = r.Shown && piece != nullptr && !f.InMenu;
  if (!r.BreakMark->Visible) return;
  const glm::mat4 m = piece->AbsoluteMatrix();
  r.BreakMark->Position.SetPoint(m[3].x, m[3].y, m[3].z);
  r.BreakMark->SetRotation(glm::mat3(m));
  r.BreakMark->CubeWidth = piece->CubeWidth + MarkMargin;
  r.BreakMark->CubeHeight = piece->CubeHeight + MarkMargin;
  r.BreakMark->CubeDepth = piece->CubeDepth + MarkMargin;
  const float pulse = static_cast<float>(0.5 + 0.5 * std::sin(newTime * 2 * M_PI * 1.5));
  r.BreakMark->Material.FrontProperties.Diffuse =
      TColor{1, 0.2f * pulse, 1 - 0.4f * pulse, 0.35f + 0.45f * pulse};
}

// The piece of the construction under the pointer, as the hover highlight would pick it.
const TGLCube* PieceUnderPointer(TForm1& f) {
  const TGLCamera* camera = f.GLFullScreenViewer1.Camera;
  if (camera == nullptr) return nullptr;
  const int x = f.LastMouseX, y = f.LastMouseY;
  for (TGLBaseSceneObject* object :
       scene::PickObjects(f.GLScene1, *camera, f.GLFullScreenViewer1.Width, f.GLFullScreenViewer1.Height,
                          x - PickHalfSize, y - PickHalfSize, x + PickHalfSize, y + PickHalfSize)) {
    auto* cube = dynamic_cast<const TGLCube*>(object);
    if (cube && cube->Parent() == f.userworld && editor::IsBeamTag(cube->Tag) && cube != f.DraggedBeam)
      return cube;
  }
  return nullptr;
}

void PlacePeakLoadText(TForm1& f) {
  TGLHUDText* text = f.RunReport.PeakLoadText;
  text->Visible = false;
  if (!f.RunReport.Shown || !f.StressColoursShown() || f.InMenu || !f.LevelDrawn || f.LastMouseY < 0 ||
      PanelHit(f.GLForm1, f.LastMouseX, f.LastMouseY) || PanelHit(f.GLForm2, f.LastMouseX, f.LastMouseY))
    return;
  const TGLCube* piece = PieceUnderPointer(f);
  if (piece == nullptr) return;
  const long double strength = sim::PieceStrength(piece->Tag, piece->Position.Z);
  text->Text =
      shell::Format(f.Text("PEAKLOAD"), {static_cast<long double>(piece->TagFloat) / strength * 100});
  text->Position.SetPoint(static_cast<float>(f.LastMouseX + ReadoutOffset),
                          static_cast<float>(f.LastMouseY - ReadoutOffset), 0);
  text->Visible = true;
}

void PlaceBarrelNotes(TForm1& f) {
  const TRunReport& r = f.RunReport;
  const TGLCamera* camera = f.GLFullScreenViewer1.Camera;
  for (size_t i = 0; i < f.Barrels.size() || i < r.BarrelNotes.size(); ++i) {
    const TBarrelFailure failure = i < r.BarrelFailures.size() ? r.BarrelFailures[i] : TBarrelFailure::None;
    const bool show = f.Simulating && !f.InMenu && camera && i < f.Barrels.size() &&
                      failure != TBarrelFailure::None && f.Barrels[i].Object->Visible;
    if (!show) {
      if (i < r.BarrelNotes.size()) r.BarrelNotes[i]->Visible = false;
      continue;
    }
    TGLHUDText* note = BarrelNote(f, i);
    const glm::vec3 at = f.Barrels[i].Object->AbsolutePosition() + glm::vec3(0, BarrelNoteLift, 0);
    const glm::vec2 p =
        scene::ScreenPoint(*camera, f.GLFullScreenViewer1.Width, f.GLFullScreenViewer1.Height, at);
    note->Position.SetPoint(p.x, p.y, 0);
    note->Text = f.Text(failure == TBarrelFailure::KnockedTooHard ? "KNOCKEDTOOHARD" : "TOOFASTINTOGOAL");
    note->Visible = true;
  }
}

}  // namespace

namespace sim {

int NextSlowDivisor(int divisor) {
  return divisor == 1 ? 2 : divisor == 2 ? 4 : 1;
}

bool PhysicsStepDue(TRunReport& report) {
  if (report.Paused) return false;
  if (++report.CallsWaited < report.SlowDivisor) return false;
  report.CallsWaited = 0;
  return true;
}

std::string RunTimeText(int steps, double stepSeconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", steps * stepSeconds);
  std::string s = text;
  if (s.size() > 1 && s.back() == '0') s.pop_back();
  return s;
}

std::string SpeedText(int divisor) {
  return divisor == 1 ? "1x" : "1/" + std::to_string(divisor) + "x";
}

}  // namespace sim

void TForm1::TogglePause() {
  if (Simulating) RunReport.Paused = !RunReport.Paused;
}

void TForm1::CycleSlowMotion() {
  if (!Simulating) return;
  RunReport.SlowDivisor = sim::NextSlowDivisor(RunReport.SlowDivisor);
  RunReport.CallsWaited = 0;
}

void TForm1::StartRunReport() {
  RunReport.Paused = false;
  RunReport.CallsWaited = 0;
  RunReport.Shown = true;
  RunReport.StepsRun = 0;
  RunReport.FirstBroken = nullptr;
  RunReport.FirstBreakStep = 0;
  RunReport.BarrelFailures.assign(Barrels.size(), TBarrelFailure::None);
}

void TForm1::EndRunReport() {
  RunReport.Paused = false;
  RunReport.BarrelFailures.assign(Barrels.size(), TBarrelFailure::None);  // the barrels stand whole again
}

void TForm1::ForgetLastRun() {
  RunReport.Shown = false;
  RunReport.FirstBroken = nullptr;
}

void TForm1::ForgetRunReportAtLoad() {
  ForgetLastRun();
  RunReport.Paused = false;
  RunReport.SlowDivisor = 1;
  RunReport.CallsWaited = 0;
  RunReport.BarrelFailures.clear();
}

void TForm1::ShowRunReport(double newTime) {
  MakeObjects(*this);
  const std::string status = StatusText(*this);
  if (RunReport.StatusLabel->Caption != status) RunReport.StatusLabel->Caption = status;
  // A paused run still follows the stress view switch.
  if (Simulating && RunReport.Paused) {
    TGLMaterialLibrary* const library = StressColoursShown() ? nullptr : &GLMaterialLibrary1;
    for (int i = 0; i < userworld->Count(); ++i)
      if (editor::IsBeamTag(userworld->Children(i)->Tag))
        userworld->Children(i)->Material.MaterialLibrary = library;
  }
  PlaceBreakMark(*this, newTime);
  PlacePeakLoadText(*this);
  PlaceBarrelNotes(*this);
}
