// Building a level's objects in the core: walls and background, anchors, barrels, the goal and the boards,
// each with its static or dynamic body, in the order the physics world must hold them.
#include "core/level_core.h"

#include <algorithm>

#include "level/level_limits.h"
#include "platform/physics/ode_guard.h"
#include "sim/simulation.h"

namespace {

void UseLibraryMaterial(const level::Session& l, TGLBaseSceneObject* object, const char* name) {
  object->Material.MaterialLibrary = l.Materials;
  object->Material.LibMaterialName = name;
}

// A fixed cube of the level with a static box the size of the cube (walls, boards).
void AddSolidBox(level::Session& l, TGLCube* cube) {
  auto* solid = cube->AddNewBehaviour<TGLODEStatic>();
  solid->SetManager(&l.GLODEManager1);
  solid->AddBox(cube->CubeWidth, cube->CubeHeight, cube->CubeDepth);
}

void AddWall(level::Session& l, float x, float y, float width, float height) {
  auto* wall = l.world->AddNewChild<TGLCube>();
  wall->Position.SetPoint(x, y, 0);
  wall->CubeWidth = width;
  wall->CubeHeight = height;
  wall->CubeDepth = 2;
  UseLibraryMaterial(l, wall, "walls");
  AddSolidBox(l, wall);
}

template <size_t N>
void CopyVector(dReal (&to)[N], const dReal* from, size_t count) {
  std::copy(from, from + std::min(count, N), to);
}

// Throws the previous level away: its objects (with their bodies), joints and tables.
void ClearLevel(TLevelCore& core) {
  level::Session& l = core.Level;
  l.world->DeleteChildren();
  l.userworld->DeleteChildren();
  l.aimdummy->DeleteChildren();
  while (!l.GLODEJointList1.Joints.empty()) l.GLODEJointList1.Delete(l.GLODEJointList1.Joints.front().get());
  core::ForgetLevel(core);
}

// Gravity, and the box: bodies that leave it by far are taken out of a run before the engine sees them. The
// whole stock is left.
void SetUpWorld(TLevelCore& core) {
  level::Session& l = core.Level;
  l.GLODEManager1.SetGravityY(l.CurrentLevel.GravityY);
  physics::SetStrayLimits(l.GLODEManager1,
                          static_cast<dReal>(l.CurrentLevel.Width / 2) + LevelLimits::StrayMargin,
                          static_cast<dReal>(l.CurrentLevel.Height / 2) + LevelLimits::StrayMargin,
                          LevelLimits::StrayMargin, LevelLimits::MaxBodySpeed);
  core.Construction.MaterialUsed = {0, 0, 0};
}

// Floor, ceiling, left and right wall, and the background behind them.
void AddWalls(level::Session& l) {
  const long double w = l.CurrentLevel.Width, h = l.CurrentLevel.Height, t = l.CurrentLevel.WallThickness;
  AddWall(l, 0, static_cast<float>(-h / 2), static_cast<float>(w + t), static_cast<float>(t));
  AddWall(l, 0, static_cast<float>(h / 2), static_cast<float>(w + t), static_cast<float>(t));
  AddWall(l, static_cast<float>(-w / 2), 0, static_cast<float>(t), static_cast<float>(h + t));
  AddWall(l, static_cast<float>(w / 2), 0, static_cast<float>(t), static_cast<float>(h + t));

  auto* background = l.world->AddNewChild<TGLPlane>();
  background->Position.SetPoint(0, 0, -0.99f);
  background->Width = static_cast<float>(w + t / 2);
  background->Height = static_cast<float>(h + t / 2);
  UseLibraryMaterial(l, background, "spacebg");
  auto* backgroundSolid = background->AddNewBehaviour<TGLODEStatic>();
  backgroundSolid->SetManager(&l.GLODEManager1);
  backgroundSolid->AddPlane();
}

// Anchors are the first construction points.
void AddAnchors(TLevelCore& core) {
  level::Session& l = core.Level;
  editor::Construction& c = core.Construction;
  c.PointCount = l.CurrentLevel.AnchorsUsed();
  while (static_cast<int>(c.Points.size()) <= c.PointCount) c.Points.resize(c.Points.size() + 64);
  for (int i = 0; i < c.PointCount; ++i) {
    const AnchorSpec& spec = l.CurrentLevel.Anchors[i];
    auto* anchor = l.world->AddNewChild<TGLCube>();
    anchor->Position.SetPoint(static_cast<float>(spec.X), static_cast<float>(spec.Y), 0);
    c.Points[i] = TPointEntry{spec.X, spec.Y, anchor, {}};
    anchor->CubeWidth = 0.15f;
    anchor->CubeHeight = 0.15f;
    anchor->CubeDepth = 0.8f;
    UseLibraryMaterial(l, anchor, "statics");
    auto* solid = anchor->AddNewBehaviour<TGLODEStatic>();
    solid->SetManager(&l.GLODEManager1);
    solid->AddBox(anchor->CubeWidth / 3 * 2, anchor->CubeHeight / 3 * 2, anchor->CubeDepth / 3 * 2);
  }
}

// Barrels: disabled bodies that carry their push into the first step after they are switched on. Each one's
// start state is kept for the reset.
void AddBarrels(TLevelCore& core) {
  level::Session& l = core.Level;
  std::vector<TBarrelEntry>& barrels = core.Run.Barrels;
  barrels.resize(l.CurrentLevel.BarrelsUsed());
  for (size_t i = 0; i < barrels.size(); ++i) {
    const BarrelSpec& spec = l.CurrentLevel.Barrels[i];
    auto* barrel = l.world->AddNewChild<TGLCylinder>();
    barrel->BottomRadius = 0.2f;
    barrel->TopRadius = barrel->BottomRadius;
    barrel->Height = 0.5f;
    barrel->SetPitchAngle(90);  // axis along z: it rolls in the level plane
    barrel->Position.SetPoint(static_cast<float>(spec.X), static_cast<float>(spec.Y), 0);
    UseLibraryMaterial(l, barrel, "barrel");
    auto* body = barrel->AddNewBehaviour<TGLODEDynamic>();
    body->SetEnabled(false);
    body->SetManager(&l.GLODEManager1);
    body->AddCylinder(0.2, 0.5, 7);
    body->SetMass(body->CalculateMass());
    body->AddForce(static_cast<dReal>(spec.PushX), static_cast<dReal>(spec.PushY), 0);

    TBarrelEntry& entry = barrels[i];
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

// The goal marker.
void AddGoal(level::Session& l) {
  l.AimCube = l.aimdummy->AddNewChild<TGLCube>();
  l.AimCube->Position.SetPoint(static_cast<float>(l.CurrentLevel.AimX),
                               static_cast<float>(l.CurrentLevel.AimY), 0);
  l.AimCube->CubeWidth = 0.5f;
  l.AimCube->CubeHeight = 0.5f;
  l.AimCube->CubeDepth = 0.5f;
  UseLibraryMaterial(l, l.AimCube, "aim");
}

// The level's fixed boards, each a static box.
void AddBoards(level::Session& l) {
  for (int i = 0; i < l.CurrentLevel.BoardsUsed(); ++i) {
    const BoardSpec& spec = l.CurrentLevel.Boards[i];
    auto* board = l.world->AddNewChild<TGLCube>();
    board->Position.SetPoint(static_cast<float>(spec.X), static_cast<float>(spec.Y), 0);
    board->CubeWidth = 0.05f;
    board->CubeHeight = static_cast<float>(spec.Length);
    board->CubeDepth = 0.8f;
    board->SetRollAngle(static_cast<float>(spec.Angle));
    UseLibraryMaterial(l, board, "statics");
    AddSolidBox(l, board);
  }
}

}  // namespace

namespace core {

void ForgetLevel(TLevelCore& core) {
  core.Construction.Forget();
  core.Run.Barrels.clear();
  core.Run.SavedBodies.clear();
  core.Level.AimCube = nullptr;
  sim::ForgetRunAtLoad(core.Run);
}

void LoadLevel(TLevelCore& core, const LevelRecord& record) {
  core.Level.CurrentLevel = record;
  // The new level is built in a fixed order (walls, anchors, barrels, goal, boards): the physics world holds
  // its objects in that order, and a run depends on it.
  ClearLevel(core);
  SetUpWorld(core);
  AddWalls(core.Level);
  AddAnchors(core);
  AddBarrels(core);
  AddGoal(core.Level);
  core.Run.Simulating = false;
  AddBoards(core.Level);
}

}  // namespace core
