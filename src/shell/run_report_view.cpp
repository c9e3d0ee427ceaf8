// What a run tells the player beyond the defect count, on the screen: the panel's status line (pause, slow
// motion, the first break), the mark on the piece that broke first, the peak-load read-out under the pointer
// and the notes over broken barrels.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/material_spec.h"
#include "platform/scene/picking.h"
#include "shell/form1.h"
#include "sim/run_report.h"
#include "sim/screen_note.h"
#include "sim/simulation.h"
#include "sim/stress_pass.h"
#include "sim/stress_rules.h"
#include "text/language_pattern.h"
#include "text/text_format.h"

namespace {

constexpr float MarkMargin = 0.08f;         // the mark stands out around the piece
constexpr float BarrelNoteLift = 0.45f;     // scene units above the barrel's centre
constexpr int PickHalfSize = 5;             // the same square as the hover highlight
constexpr int ReadoutOffset = 20;           // pixels right of and above the pointer
const TColor NoteColour{1, 0.9f, 0.3f, 1};  // reads on the sky and on the red walls alike
const TColor ReadoutColour{1, 1, 0.6f, 1};
constexpr double TickerCharactersPerSecond = 6;  // a status line wider than the panel's row runs through it
constexpr double TickerPause = 1.5;              // seconds it stands still first

bool PanelHit(const TGLForm* panel, int x, int y) {
  return panel != nullptr && panel->Visible && x >= panel->Position.X &&
         x <= panel->Position.X + panel->Width && y >= panel->Position.Y &&
         y <= panel->Position.Y + panel->Height;
}

void MakeObjects(TForm1& f) {
  TForm1::TRunReportView& v = f.RunReportView;
  if (v.StatusLabel) return;
  // The status line sits in the panel's free row between the clock and the Menu button, dressed as the clock.
  v.StatusLabel = f.GLForm1->AddNewChild<TGLLabel>();
  v.StatusLabel->Name = "RunStatusLabel";
  v.StatusLabel->Position.SetPoint(f.GLLabel13->Position.X, f.GLLabel13->Position.Y + 14, 0);
  v.StatusLabel->Width = f.GLLabel13->Width;
  v.StatusLabel->Height = f.GLLabel13->Height;
  v.StatusLabel->BitmapFont = f.GLLabel13->BitmapFont;
  v.StatusLabel->TextLayout = f.GLLabel13->TextLayout;
  v.StatusLabel->Alignment = f.GLLabel13->Alignment;
  v.StatusLabel->DefaultColor = TColor{1, 0.9f, 0.4f, 1};  // warmer than the other lines: news of the run

  v.BreakMark = f.GLScene1.Objects.AddNewChild<TGLCube>();
  v.BreakMark->Name = "FirstBreakMark";
  v.BreakMark->Tag = -1;  // no construction piece
  v.BreakMark->Visible = false;
  v.BreakMark->Material.BlendingMode = TBlendingMode::bmTransparency;
  v.BreakMark->Material.FrontProperties.Diffuse = TColor{1, 0, 1, 0.6f};

  v.PeakLoadText = f.GLScene1.Objects.AddNewChild<TGLHUDText>();
  v.PeakLoadText->Name = "PeakLoadText";
  v.PeakLoadText->BitmapFont = &f.GLStoredBitmapFont1;
  v.PeakLoadText->Layout = TTextLayout::tlBottom;
  v.PeakLoadText->ModulateColor = ReadoutColour;
  v.PeakLoadText->Visible = false;
}

TGLHUDText* BarrelNote(TForm1& f, size_t i) {
  TForm1::TRunReportView& v = f.RunReportView;
  while (v.BarrelNotes.size() <= i) {
    auto* note = f.GLScene1.Objects.AddNewChild<TGLHUDText>();
    note->Name = "BarrelNote" + std::to_string(v.BarrelNotes.size());
    note->BitmapFont = &f.GLStoredBitmapFont1;
    note->Alignment = TAlignment::taCenter;
    note->Layout = TTextLayout::tlBottom;
    note->ModulateColor = NoteColour;
    note->Visible = false;
    v.BarrelNotes.push_back(note);
  }
  return v.BarrelNotes[i];
}

// News of the run first, then a note (a sent design's answer), the first break, the design being watched, M.
std::string StatusText(const TForm1& f, const std::string& note) {
  const TRunReport& r = f.Core.Run.RunReport;
  if (f.Core.Run.Simulating && r.Paused)
    return r.SlowDivisor > 1 ? f.Text("PAUSED") + ", " + sim::SpeedText(r.SlowDivisor) : f.Text("PAUSED");
  if (f.Core.Run.Simulating && r.SlowDivisor > 1)
    return text::Format(f.Text("SLOWMOTION"), {sim::SpeedText(r.SlowDivisor)});
  if (!note.empty()) return note;
  if (r.Shown && r.FirstBroken.Valid())
    return text::Format(f.Text("FIRSTBREAK"), {sim::RunTimeText(r.FirstBreakStep, sim::StepSeconds)});
  if (f.Watch.Active) return text::FormatLanguageText(f.Text("WATCHING"), {f.Watch.Name});
  if (const char* note = f.Sound.MuteNote()) return f.Text(note);  // M's state
  return "";
}

// What fits of `text` in `width` pixels, `seconds` after it first showed: the text itself when it fits, else
// a window that runs along it and starts again after a gap.
std::string FitToRow(const TGLBitmapFont* font, const std::string& text, float width, double seconds) {
  if (font == nullptr || !font->Loaded || font->TextWidth(text) <= width) return text;
  const std::string loop = text + "     ";
  const double moving = std::max(0.0, seconds - TickerPause) * TickerCharactersPerSecond;
  const size_t start = static_cast<size_t>(moving) % loop.size();
  std::string shown;
  for (size_t i = 0; i < loop.size(); ++i) {
    shown += loop[(start + i) % loop.size()];
    if (font->TextWidth(shown) > width) {
      shown.pop_back();
      break;
    }
  }
  return shown;
}

// A pulsing box around the piece that broke first, over it in the scene and easy to see from afar.
void PlaceBreakMark(TForm1& f, double newTime) {
  const TRunReport& r = f.Core.Run.RunReport;
  TForm1::TRunReportView& v = f.RunReportView;
  const TGLCube* piece = f.Core.Construction.CubeOf(r.FirstBroken);
  v.BreakMark->Visible = r.Shown && piece != nullptr && !f.InMenu;
  if (!v.BreakMark->Visible) return;
  const glm::mat4 m = piece->AbsoluteMatrix();
  v.BreakMark->Position.SetPoint(m[3].x, m[3].y, m[3].z);
  v.BreakMark->SetRotation(glm::mat3(m));
  v.BreakMark->CubeWidth = piece->CubeWidth + MarkMargin;
  v.BreakMark->CubeHeight = piece->CubeHeight + MarkMargin;
  v.BreakMark->CubeDepth = piece->CubeDepth + MarkMargin;
  const float pulse = static_cast<float>(0.5 + 0.5 * std::sin(newTime * 2 * M_PI * 1.5));
  v.BreakMark->Material.FrontProperties.Diffuse =
      TColor{1, 0.2f * pulse, 1 - 0.4f * pulse, 0.35f + 0.45f * pulse};
}

// The beam piece of the construction under the pointer, as the hover highlight would pick it.
const editor::Piece* PieceUnderPointer(TForm1& f) {
  const TGLCamera* camera = f.GLFullScreenViewer1.Camera;
  if (camera == nullptr) return nullptr;
  const int x = f.LastMouseX, y = f.LastMouseY;
  const editor::PieceTable& pieces = f.Core.Construction.Pieces;
  for (TGLBaseSceneObject* object :
       scene::PickObjects(f.GLScene1, *camera, f.GLFullScreenViewer1.Width, f.GLFullScreenViewer1.Height,
                          x - PickHalfSize, y - PickHalfSize, x + PickHalfSize, y + PickHalfSize)) {
    const editor::Piece* piece = pieces.Find(pieces.HandleOf(object));
    if (piece != nullptr && piece->IsBeam()) return piece;
  }
  return nullptr;
}

void PlacePeakLoadText(TForm1& f) {
  TGLHUDText* text = f.RunReportView.PeakLoadText;
  text->Visible = false;
  if (!f.Core.Run.RunReport.Shown || !f.StressColoursShown() || f.InMenu || !f.LevelDrawn ||
      f.LastMouseY < 0 || PanelHit(f.GLForm1, f.LastMouseX, f.LastMouseY) ||
      PanelHit(f.GLForm2, f.LastMouseX, f.LastMouseY))
    return;
  const editor::Piece* piece = PieceUnderPointer(f);
  if (piece == nullptr) return;
  const long double strength = sim::StrengthOf(*piece);
  text->Text = text::Format(f.Text("PEAKLOAD"), {static_cast<long double>(piece->PeakLoad) / strength * 100});
  text->Position.SetPoint(static_cast<float>(f.LastMouseX + ReadoutOffset),
                          static_cast<float>(f.LastMouseY - ReadoutOffset), 0);
  text->Visible = true;
}

void PlaceBarrelNotes(TForm1& f) {
  const TRunReport& r = f.Core.Run.RunReport;
  const TForm1::TRunReportView& v = f.RunReportView;
  const std::vector<TBarrelEntry>& barrels = f.Core.Run.Barrels;
  const TGLCamera* camera = f.GLFullScreenViewer1.Camera;
  for (size_t i = 0; i < barrels.size() || i < v.BarrelNotes.size(); ++i) {
    const TBarrelFailure failure = i < r.BarrelFailures.size() ? r.BarrelFailures[i] : TBarrelFailure::None;
    const bool show = f.Core.Run.Simulating && !f.InMenu && camera && i < barrels.size() &&
                      failure != TBarrelFailure::None && barrels[i].Object->Visible;
    if (!show) {
      if (i < v.BarrelNotes.size()) v.BarrelNotes[i]->Visible = false;
      continue;
    }
    TGLHUDText* note = BarrelNote(f, i);
    const glm::vec3 at = barrels[i].Object->AbsolutePosition() + glm::vec3(0, BarrelNoteLift, 0);
    const glm::vec2 p =
        scene::ScreenPoint(*camera, f.GLFullScreenViewer1.Width, f.GLFullScreenViewer1.Height, at);
    note->Text = f.Text(failure == TBarrelFailure::KnockedTooHard ? "KNOCKEDTOOHARD" : "TOOFASTINTOGOAL");
    const glm::vec2 q =
        sim::NoteAnchorOnScreen(*note, p, f.GLFullScreenViewer1.Width, f.GLFullScreenViewer1.Height);
    note->Position.SetPoint(q.x, q.y, 0);
    note->Visible = true;
  }
}

}  // namespace

void TForm1::ShowRunReport(double newTime) {
  MakeObjects(*this);
  TRunReportView& v = RunReportView;
  const std::string status = StatusText(*this, PanelNote(newTime));
  if (status != v.Status || newTime < v.StatusSince) {
    v.Status = status;
    v.StatusSince = newTime;
  }
  const float row = GLForm1->Position.X + GLForm1->Width - v.StatusLabel->Position.X - 4;
  const std::string shown = FitToRow(v.StatusLabel->BitmapFont, status, row, newTime - v.StatusSince);
  if (v.StatusLabel->Caption != shown) v.StatusLabel->Caption = shown;
  // A paused run still follows the stress view switch.
  if (Core.Run.Simulating && Core.Run.RunReport.Paused) {
    TGLMaterialLibrary* const library = StressColoursShown() ? nullptr : &GLMaterialLibrary1;
    const editor::PieceTable& pieces = Core.Construction.Pieces;
    for (const editor::PieceHandle handle : pieces.InOrder())
      if (const editor::Piece& piece = *pieces.Find(handle); piece.IsBeam())
        piece.Cube->Material.MaterialLibrary = library;
  }
  PlaceBreakMark(*this, newTime);
  PlacePeakLoadText(*this);
  PlaceBarrelNotes(*this);
}
