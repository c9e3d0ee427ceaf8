// Loading a level file into the level scene: the core builds the level, the shell dresses it (pictures,
// cameras, labels).
#include "editor/beam_placement.h"
#include "level/level_loading.h"
#include "platform/os/game_paths.h"
#include "shell/form1.h"

namespace {

void LoadPicture(TForm1& f, const char* materialName, const std::string& fileName) {
  if (TGLLibMaterial* material = f.GLMaterialLibrary1.LibMaterialByName(materialName)) {
    material->Material.Texture.LoadImage(fileName);
    material->Material.Texture.Disabled = false;
  }
}

// The editable area, from the grid step in force now; the grid keeps it when its step changes later.
void FitBuildingGrid(TForm1& f) {
  TGLSamplingScale& xs = f.grid->XSamplingScale;
  TGLSamplingScale& ys = f.grid->YSamplingScale;
  const editor::GridArea area = editor::BuildingGrid(f.Core.Level.CurrentLevel, xs.Step);
  xs.Min = area.MinX;
  xs.Max = area.MaxX;
  ys.Min = area.MinY;
  ys.Max = area.MaxY;
  f.grid->Position.Z = editor::GridPlaneZ;
}

// The goal camera looks at the first barrel from above the goal; the barrel camera rides above the first
// barrel and looks at the goal.
void AimCameras(TForm1& f) {
  const level::Session& level = f.Core.Level;
  if (!f.Core.Run.Barrels.empty()) {
    const TGLCylinder* barrel = f.Core.Run.Barrels.front().Object;
    f.GLCamera4->Position.SetPoint(barrel->Position.X, barrel->Position.Y + 0.75f, 1);
    f.GLCamera2->TargetObject = f.Core.Run.Barrels.front().Object;
  }
  f.GLCamera2->Position.SetPoint(level.AimCube->Position.X, level.AimCube->Position.Y, 2);
  f.GLCamera4->TargetObject = level.AimCube;
}

}  // namespace

void TForm1::LoadLevel(const std::string& path) {
  // A record that cannot be read is refused before anything of the level on show is touched: the scene, the
  // game state and LevelFileName stay.
  if (!os::FileExists(path)) return;
  const LevelRecord record = level::ReadCheckedLevel(path);
  Core.Level.LevelFileName = path;

  // The cameras let go of the barrel and goal they watched first: a level without barrels sets no new
  // target for GLCamera2, which must not keep looking at a freed barrel.
  GLCamera2->TargetObject = nullptr;
  GLCamera4->TargetObject = nullptr;
  core::LoadLevel(Core, record);
  LoadPicture(*this, "spacebg", record.BackgroundPicture.Str());
  LoadPicture(*this, "walls", record.WallPicture.Str());
  FitBuildingGrid(*this);
  AimCameras(*this);
  WriteMaterialLabels();
  WriteCashLabel();
}
