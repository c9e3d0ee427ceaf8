// Turning a level file into the playable scene.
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

}  // namespace

void TForm1::LoadLevel(const std::string& path) {
  // 1.-2. A record that cannot be read, or that holds numbers the physics engine cannot take, is refused
  // before anything of the level on show is touched: the scene, the game state and LevelFileName stay.
  if (!FileExists(path)) return;
  LevelRecord record = ReadLevelFile(path);
  CheckLevelRecord(record, GamePath(path));
  // A missing picture only shows as none; a damaged one is refused before its decoder asks for gigabytes.
  for (const ShortString* picture : {&record.BackgroundPicture, &record.WallPicture})
    if (FileExists(picture->Str())) CheckPictureFile(picture->Str());
  LevelFileName = path;
  CurrentLevel = record;

  // 3.-5. Throw away the previous level: its objects (with their bodies), joints and tables. The cameras let
  // go of the barrel and goal they watched first: a level without barrels sets no new target for GLCamera2,
  // which must not keep looking at a freed barrel.
  GLCamera2->TargetObject = nullptr;
  GLCamera4->TargetObject = nullptr;
  world->DeleteChildren();
  userworld->DeleteChildren();
  aimdummy->DeleteChildren();
  while (!GLODEJointList1.Joints.empty()) GLODEJointList1.Delete(GLODEJointList1.Joints.front().get());
  BeamEnds.clear();
  Barrels.clear();
  BeamEndCount = 0;
  PointCount = 0;
  SavedBodies.clear();
  ConstructionBodies.clear();
  Points.clear();
  AimCube = nullptr;
  if (DraggedBeam) GLLabel9->DefaultColor = clr::Silver;  // the drag ends with its beam
  DraggedBeam = nullptr;
  Highlighted.clear();
  ConstructionHistory.Clear();
  ForgetRunReportAtLoad();

  // 6.-8. Bodies that leave the box by far are taken out of a run before the engine sees them.
  GLODEManager1.SetGravityY(CurrentLevel.GravityY);
  SetStrayLimits(GLODEManager1, static_cast<dReal>(CurrentLevel.Width / 2) + LevelLimits::StrayMargin,
                 static_cast<dReal>(CurrentLevel.Height / 2) + LevelLimits::StrayMargin,
                 LevelLimits::StrayMargin, LevelLimits::MaxBodySpeed);
  MaterialUsed = {0, 0, 0};
  WriteMaterialLabels();

  const long double w = CurrentLevel.Width, h = CurrentLevel.Height, t = CurrentLevel.WallThickness;
  // 9. Floor, ceiling, left and right wall.
  AddWall(*this, 0, static_cast<float>(-h / 2), static_cast<float>(w + t), static_cast<float>(t));
  AddWall(*this, 0, static_cast<float>(h / 2), static_cast<float>(w + t), static_cast<float>(t));
  AddWall(*this, static_cast<float>(-w / 2), 0, static_cast<float>(t), static_cast<float>(h + t));
  AddWall(*this, static_cast<float>(w / 2), 0, static_cast<float>(t), static_cast<float>(h + t));

  // 10. Background.
  auto* background = world->AddNewChild<TGLPlane>();
  background->Position.SetPoint(0, 0, -0.99f);
  background->Width = static_cast<float>(w + t / 2);
  background->Height = static_cast<float>(h + t / 2);
  UseLibraryMaterial(*this, background, "spacebg");
  auto* backgroundSolid = background->AddNewBehaviour<TGLODEStatic>();
  backgroundSolid->SetManager(&GLODEManager1);
  backgroundSolid->AddPlane();

  // 11.
  LoadPicture(*this, "spacebg", CurrentLevel.BackgroundPicture.Str());
  LoadPicture(*this, "walls", CurrentLevel.WallPicture.Str());

  // 12. The editable area, from the grid step in force now.
  TGLSamplingScale& xs = grid->XSamplingScale;
  TGLSamplingScale& ys = grid->YSamplingScale;
  xs.Min = static_cast<float>(-w / 2 + xs.Step);
  xs.Max = static_cast<float>(w / 2 - xs.Step);
  ys.Min = static_cast<float>(-h / 2 + ys.Step);
  ys.Max = static_cast<float>(h / 2 - ys.Step);
  grid->Position.Z = 0.4f;

  // 13. Anchors are the first construction points.
  PointCount = CurrentLevel.AnchorsUsed();
  while (static_cast<int>(Points.size()) <= PointCount) Points.resize(Points.size() + 64);
  for (int i = 0; i < PointCount; ++i) {
    const AnchorSpec& spec = CurrentLevel.Anchors[i];
    auto* anchor = world->AddNewChild<TGLCube>();
    anchor->Position.SetPoint(static_cast<float>(spec.X), static_cast<float>(spec.Y), 0);
    Points[i] = TPointEntry{spec.X, spec.Y, anchor};
    anchor->CubeWidth = 0.15f;
    anchor->CubeHeight = 0.15f;
    anchor->CubeDepth = 0.8f;
    UseLibraryMaterial(*this, anchor, "statics");
    auto* solid = anchor->AddNewBehaviour<TGLODEStatic>();
    solid->SetManager(&GLODEManager1);
    solid->AddBox(anchor->CubeWidth / 3 * 2, anchor->CubeHeight / 3 * 2, anchor->CubeDepth / 3 * 2);
  }

  // 14.
  ConstructionBodies.clear();

  // 15. Barrels: disabled bodies that carry their push into the first step after they are switched on.
  Barrels.resize(CurrentLevel.BarrelsUsed());
  for (size_t i = 0; i < Barrels.size(); ++i) {
    const BarrelSpec& spec = CurrentLevel.Barrels[i];
    auto* barrel = world->AddNewChild<TGLCylinder>();
    barrel->BottomRadius = 0.2f;
    barrel->TopRadius = barrel->BottomRadius;
    barrel->Height = 0.5f;
    barrel->SetPitchAngle(90);  // axis along z: it rolls in the level plane
    barrel->Position.SetPoint(static_cast<float>(spec.X), static_cast<float>(spec.Y), 0);
    UseLibraryMaterial(*this, barrel, "barrel");
    if (i == 0) {
      GLCamera4->Position.SetPoint(barrel->Position.X, barrel->Position.Y + 0.75f, 1);
      GLCamera2->TargetObject = barrel;
    }
    auto* body = barrel->AddNewBehaviour<TGLODEDynamic>();
    body->SetEnabled(false);
    body->SetManager(&GLODEManager1);
    body->AddCylinder(0.2, 0.5, 7);
    body->SetMass(body->CalculateMass());
    body->AddForce(static_cast<dReal>(spec.PushX), static_cast<dReal>(spec.PushY), 0);

    TBarrelEntry& entry = Barrels[i];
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

  // 16. Goal marker, and the two cameras that watch it.
  AimCube = aimdummy->AddNewChild<TGLCube>();
  AimCube->Position.SetPoint(static_cast<float>(CurrentLevel.AimX), static_cast<float>(CurrentLevel.AimY), 0);
  AimCube->CubeWidth = 0.5f;
  AimCube->CubeHeight = 0.5f;
  AimCube->CubeDepth = 0.5f;
  UseLibraryMaterial(*this, AimCube, "aim");
  GLCamera2->Position.SetPoint(AimCube->Position.X, AimCube->Position.Y, 2);
  GLCamera4->TargetObject = AimCube;

  // 17.-18.
  WriteCashLabel();
  Simulating = false;
  BeamEndCount = 0;

  // 19. Fixed boards.
  for (int i = 0; i < CurrentLevel.BoardsUsed(); ++i) {
    const BoardSpec& spec = CurrentLevel.Boards[i];
    auto* board = world->AddNewChild<TGLCube>();
    board->Position.SetPoint(static_cast<float>(spec.X), static_cast<float>(spec.Y), 0);
    board->CubeWidth = 0.05f;
    board->CubeHeight = static_cast<float>(spec.Length);
    board->CubeDepth = 0.8f;
    board->SetRollAngle(static_cast<float>(spec.Angle));
    UseLibraryMaterial(*this, board, "statics");
    AddSolidBox(*this, board);
  }
}
