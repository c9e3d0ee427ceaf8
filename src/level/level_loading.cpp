// Turning a level file into the playable scene.
#include "level/level_loading.h"

#include <algorithm>

#include "level/level_check.h"
#include "level/level_limits.h"
#include "platform/os/game_paths.h"
#include "platform/os/picture_header.h"
#include "platform/physics/ode_guard.h"
#include "shell/form1.h"

namespace {

void UseLibraryMaterial(TForm1& f, TGLBaseSceneObject* object, const char* name) {
  object->Material.MaterialLibrary = &f.GLMaterialLibrary1;
  object->Material.LibMaterialName = name;
}

// A fixed cube of the level with a static box the size of the cube (walls, boards).
void AddSolidBox(TForm1& f, TGLCube* cube) {
  auto* solid = cube->AddNewBehaviour<TGLODEStatic>();
  solid->SetManager(&f.GLODEManager1);
  solid->AddBox(cube->CubeWidth, cube->CubeHeight, cube->CubeDepth);
}

void AddWall(TForm1& f, float x, float y, float width, float height) {
  auto* wall = f.world->AddNewChild<TGLCube>();
  wall->Position.SetPoint(x, y, 0);
  wall->CubeWidth = width;
  wall->CubeHeight = height;
  wall->CubeDepth = 2;
  UseLibraryMaterial(f, wall, "walls");
  AddSolidBox(f, wall);
}

void LoadPicture(TForm1& f, const char* materialName, const std::string& fileName) {
  if (TGLLibMaterial* material = f.GLMaterialLibrary1.LibMaterialByName(materialName)) {
    material->Material.Texture.LoadImage(fileName);
    material->Material.Texture.Disabled = false;
  }
}

template <size_t N>
void CopyVector(dReal (&to)[N], const dReal* from, size_t count) {
  std::copy(from, from + std::min(count, N), to);
}

// The record of the level file, refused (EInOutError) if it cannot be read or holds numbers the physics
// engine cannot take. A missing picture only shows as none; a damaged one is refused before its decoder asks
// for gigabytes.
LevelRecord ReadCheckedLevel(const std::string& path) {
  LevelRecord record = level::ReadLevelFile(path);
  level::CheckLevelRecord(record, os::GamePath(path));
  for (const ShortString* picture : {&record.BackgroundPicture, &record.WallPicture})
    if (os::FileExists(picture->Str())) os::CheckPictureFile(picture->Str());
  return record;
}

// Throws the previous level away: its objects (with their bodies), joints and tables. The cameras let go of
// the barrel and goal they watched first: a level without barrels sets no new target for GLCamera2, which
// must not keep looking at a freed barrel.
void ClearLevel(TForm1& f) {
  f.GLCamera2->TargetObject = nullptr;
  f.GLCamera4->TargetObject = nullptr;
  f.world->DeleteChildren();
  f.userworld->DeleteChildren();
  f.aimdummy->DeleteChildren();
  while (!f.GLODEJointList1.Joints.empty()) f.GLODEJointList1.Delete(f.GLODEJointList1.Joints.front().get());
  level::ForgetLevelTables(f);
}

// Gravity, and the box: bodies that leave it by far are taken out of a run before the engine sees them. The
// whole stock is left.
void SetUpWorld(TForm1& f) {
  f.GLODEManager1.SetGravityY(f.CurrentLevel.GravityY);
  physics::SetStrayLimits(f.GLODEManager1,
                          static_cast<dReal>(f.CurrentLevel.Width / 2) + LevelLimits::StrayMargin,
                          static_cast<dReal>(f.CurrentLevel.Height / 2) + LevelLimits::StrayMargin,
                          LevelLimits::StrayMargin, LevelLimits::MaxBodySpeed);
  f.MaterialUsed = {0, 0, 0};
  f.WriteMaterialLabels();
}

// Floor, ceiling, left and right wall, the background behind them, and the level's two pictures.
void AddWalls(TForm1& f) {
  const long double w = f.CurrentLevel.Width, h = f.CurrentLevel.Height, t = f.CurrentLevel.WallThickness;
  AddWall(f, 0, static_cast<float>(-h / 2), static_cast<float>(w + t), static_cast<float>(t));
  AddWall(f, 0, static_cast<float>(h / 2), static_cast<float>(w + t), static_cast<float>(t));
  AddWall(f, static_cast<float>(-w / 2), 0, static_cast<float>(t), static_cast<float>(h + t));
  AddWall(f, static_cast<float>(w / 2), 0, static_cast<float>(t), static_cast<float>(h + t));

  auto* background = f.world->AddNewChild<TGLPlane>();
  background->Position.SetPoint(0, 0, -0.99f);
  background->Width = static_cast<float>(w + t / 2);
  background->Height = static_cast<float>(h + t / 2);
  UseLibraryMaterial(f, background, "spacebg");
  auto* backgroundSolid = background->AddNewBehaviour<TGLODEStatic>();
  backgroundSolid->SetManager(&f.GLODEManager1);
  backgroundSolid->AddPlane();

  LoadPicture(f, "spacebg", f.CurrentLevel.BackgroundPicture.Str());
  LoadPicture(f, "walls", f.CurrentLevel.WallPicture.Str());
}

// The editable area, from the grid step in force now.
void FitBuildingGrid(TForm1& f) {
  const long double w = f.CurrentLevel.Width, h = f.CurrentLevel.Height;
  TGLSamplingScale& xs = f.grid->XSamplingScale;
  TGLSamplingScale& ys = f.grid->YSamplingScale;
  xs.Min = static_cast<float>(-w / 2 + xs.Step);
  xs.Max = static_cast<float>(w / 2 - xs.Step);
  ys.Min = static_cast<float>(-h / 2 + ys.Step);
  ys.Max = static_cast<float>(h / 2 - ys.Step);
  f.grid->Position.Z = 0.4f;
}

// Anchors are the first construction points.
void AddAnchors(TForm1& f) {
  f.PointCount = f.CurrentLevel.AnchorsUsed();
  while (static_cast<int>(f.Points.size()) <= f.PointCount) f.Points.resize(f.Points.size() + 64);
  for (int i = 0; i < f.PointCount; ++i) {
    const AnchorSpec& spec = f.CurrentLevel.Anchors[i];
    auto* anchor = f.world->AddNewChild<TGLCube>();
    anchor->Position.SetPoint(static_cast<float>(spec.X), static_cast<float>(spec.Y), 0);
    f.Points[i] = TPointEntry{spec.X, spec.Y, anchor};
    anchor->CubeWidth = 0.15f;
    anchor->CubeHeight = 0.15f;
    anchor->CubeDepth = 0.8f;
    UseLibraryMaterial(f, anchor, "statics");
    auto* solid = anchor->AddNewBehaviour<TGLODEStatic>();
    solid->SetManager(&f.GLODEManager1);
    solid->AddBox(anchor->CubeWidth / 3 * 2, anchor->CubeHeight / 3 * 2, anchor->CubeDepth / 3 * 2);
  }
}

// Barrels: disabled bodies that carry their push into the first step after they are switched on. Each one's
// start state is kept for the reset; the barrel camera starts above the first.
void AddBarrels(TForm1& f) {
  f.Barrels.resize(f.CurrentLevel.BarrelsUsed());
  for (size_t i = 0; i < f.Barrels.size(); ++i) {
    const BarrelSpec& spec = f.CurrentLevel.Barrels[i];
    auto* barrel = f.world->AddNewChild<TGLCylinder>();
    barrel->BottomRadius = 0.2f;
    barrel->TopRadius = barrel->BottomRadius;
    barrel->Height = 0.5f;
    barrel->SetPitchAngle(90);  // axis along z: it rolls in the level plane
    barrel->Position.SetPoint(static_cast<float>(spec.X), static_cast<float>(spec.Y), 0);
    UseLibraryMaterial(f, barrel, "barrel");
    if (i == 0) {
      f.GLCamera4->Position.SetPoint(barrel->Position.X, barrel->Position.Y + 0.75f, 1);
      f.GLCamera2->TargetObject = barrel;
    }
    auto* body = barrel->AddNewBehaviour<TGLODEDynamic>();
    body->SetEnabled(false);
    body->SetManager(&f.GLODEManager1);
    body->AddCylinder(0.2, 0.5, 7);
    body->SetMass(body->CalculateMass());
    body->AddForce(static_cast<dReal>(spec.PushX), static_cast<dReal>(spec.PushY), 0);

    TBarrelEntry& entry = f.Barrels[i];
    entry.Object = barrel;
    entry.Body = body;
    entry.LastSpeed = -1;
    entry.Intact = true;
    if (dBodyID id = body->Body()) {
      CopyVector(entry.StartPosition, dBodyGetPosition(id), 3);
      CopyVector(entry.StartRotation, dBodyGetRotation(id), 12);
      CopyVector(entry.StartOrientation, dBodyGetQuaternion(id), 4);
      CopyVector(entry.StartLinearVelocity, dBodyGetLinearVel(id), 3);
      CopyVector(entry.StartAngularVelocity, dBodyGetAngularVel(id), 3);
      CopyVector(entry.StartForce, dBodyGetForce(id), 3);
      CopyVector(entry.StartTorque, dBodyGetTorque(id), 3);
    }
  }
}

// The goal marker, and the two cameras that watch it.
void AddGoal(TForm1& f) {
  f.AimCube = f.aimdummy->AddNewChild<TGLCube>();
  f.AimCube->Position.SetPoint(static_cast<float>(f.CurrentLevel.AimX),
                               static_cast<float>(f.CurrentLevel.AimY), 0);
  f.AimCube->CubeWidth = 0.5f;
  f.AimCube->CubeHeight = 0.5f;
  f.AimCube->CubeDepth = 0.5f;
  UseLibraryMaterial(f, f.AimCube, "aim");
  f.GLCamera2->Position.SetPoint(f.AimCube->Position.X, f.AimCube->Position.Y, 2);
  f.GLCamera4->TargetObject = f.AimCube;
}

// The level's fixed boards, each a static box.
void AddBoards(TForm1& f) {
  for (int i = 0; i < f.CurrentLevel.BoardsUsed(); ++i) {
    const BoardSpec& spec = f.CurrentLevel.Boards[i];
    auto* board = f.world->AddNewChild<TGLCube>();
    board->Position.SetPoint(static_cast<float>(spec.X), static_cast<float>(spec.Y), 0);
    board->CubeWidth = 0.05f;
    board->CubeHeight = static_cast<float>(spec.Length);
    board->CubeDepth = 0.8f;
    board->SetRollAngle(static_cast<float>(spec.Angle));
    UseLibraryMaterial(f, board, "statics");
    AddSolidBox(f, board);
  }
}

}  // namespace

namespace level {

void ForgetLevelTables(TForm1& f) {
  f.BeamEnds.clear();
  f.Barrels.clear();
  f.BeamEndCount = 0;
  f.PointCount = 0;
  f.SavedBodies.clear();
  f.ConstructionBodies.clear();
  f.Points.clear();
  f.AimCube = nullptr;
  if (f.DraggedBeam) f.GLLabel9->DefaultColor = clr::Silver;  // the drag ends with its beam
  f.DraggedBeam = nullptr;
  f.Highlighted.clear();
  f.ConstructionHistory.Clear();
  f.ForgetRunReportAtLoad();
}

}  // namespace level

void TForm1::LoadLevel(const std::string& path) {
  // A record that cannot be read is refused before anything of the level on show is touched: the scene, the
  // game state and LevelFileName stay.
  if (!os::FileExists(path)) return;
  const LevelRecord record = ReadCheckedLevel(path);
  LevelFileName = path;
  CurrentLevel = record;

  // The new level is built in a fixed order (walls, anchors, barrels, goal, boards): the physics world holds
  // its objects in that order, and a run depends on it.
  ClearLevel(*this);
  SetUpWorld(*this);
  AddWalls(*this);
  FitBuildingGrid(*this);
  AddAnchors(*this);
  AddBarrels(*this);
  AddGoal(*this);
  WriteCashLabel();
  Simulating = false;
  AddBoards(*this);
}
