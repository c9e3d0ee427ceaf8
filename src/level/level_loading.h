#pragma once
// Loading a level into the scene is TForm1::LoadLevel (level_loading.cpp); this is the reset it shares with
// start-up.
class TForm1;

namespace level {

// Empties the game's tables of the level and the construction (points, beam ends, barrels, bodies, the
// dragged and highlighted beams, undo history, the last run's notes). They only refer to scene objects, so
// they go before those objects do. Start-up and every level load begin with it.
void ForgetLevelTables(TForm1& f);

}  // namespace level
