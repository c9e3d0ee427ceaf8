#pragma once
// One damaged or sound level record put through the game as a player would: loaded as the first level, two
// beams dragged from its anchors with the mouse, a run of simulation steps, a reset. Shared by the mutation
// test and the fuzz target.
#include "level/level_record.h"

class TForm1;

// `game` is a started game working in its own game folder. A refused record (EInOutError from loading) is
// fine and returns false; anything raised later propagates. Returns true when the level loaded and ran.
bool ExerciseLevel(TForm1& game, const LevelRecord& record, int steps = 200);
