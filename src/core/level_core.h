#pragma once
// The core of the game: a level, the player's construction on it and a run of that construction, with no
// screen, no widgets and no form. The game's shell drives it from the mouse, the keys and the frame clock;
// tools, tests and the score server drive it from a design file (core/run_design.h).
//
// The level's objects and the construction's pieces are scene objects of the headless platform layer (a
// box's size, place and tag are what the physics and the placement rules read); nothing here draws them.
#include <string>

#include "editor/construction.h"
#include "level/level_record.h"
#include "level/level_session.h"
#include "sim/level_run.h"

struct TLevelCore {
  level::Session Level;
  editor::Construction Construction;
  sim::Run Run;
};

namespace core {

// Empties the construction's and the run's tables and lets go of the goal marker (start-up and every load).
void ForgetLevel(TLevelCore& core);

// Builds the level of `record` in the core's nodes, in the order the physics world must hold its objects
// (walls, anchors, barrels, goal, boards). The record must have passed level::CheckLevelRecord. Pictures,
// cameras and labels are the caller's.
void LoadLevel(TLevelCore& core, const LevelRecord& record);

}  // namespace core
