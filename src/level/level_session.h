#pragma once
// The level being played, without a screen: its record and file, the physics world it runs in, and the scene
// nodes the level's objects and the player's construction hang from. The game hangs those nodes in the scene
// it draws; a tool, a test or the score server gives them a scene of their own (core/run_design.cpp).
#include <cstdint>
#include <string>

#include "level/level_record.h"
#include "platform/physics/ode_joints.h"
#include "platform/physics/ode_manager.h"
#include "platform/scene/material.h"
#include "platform/scene/scene_object.h"

namespace level {

struct Session {
  // The physics world with the game's settings: normal gravity until a level sets its own, QuickStep with
  // 10 iterations, up to 8 contacts a pair.
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  LevelRecord CurrentLevel{};
  std::string LevelFileName;  // where CurrentLevel was read from; results are saved there
  int32_t LevelIndex = 0;     // in the level name table

  TGLODEManager GLODEManager1;
  TGLODEJointList GLODEJointList1;  // the welds of a run

  // The scene nodes, owned by the scene they hang in.
  TGLDummyCube* world = nullptr;      // everything the level file creates
  TGLDummyCube* userworld = nullptr;  // the player's construction: beams and connectors
  TGLDummyCube* aimdummy = nullptr;   // parent of the goal marker
  TGLCube* AimCube = nullptr;         // the goal marker
  // The material names the level's objects and pieces wear; the game's library also holds their pictures.
  TGLMaterialLibrary* Materials = nullptr;
};

}  // namespace level
