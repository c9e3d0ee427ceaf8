#pragma once
// What the player hears for each thing that happens: which effect, how loud, at which pitch. Pure rules,
// called by the sound board (sound_board.h) and tested as a table.
#include <cstdint>
#include <optional>
#include <vector>

#include "sound/sound_effects.h"

namespace sound {

enum class TEvent {
  BeamPlaced,  // material: the beam's material tag
  BeamDeleted,
  DragRefused,  // a drag released where no beam can go (too long, over stock or budget, on another beam)
  Creak,        // amount: the highest load over strength of any piece in the step
  PieceBroke,   // material: the piece's; amount: pieces broken within the last moment, this one included
  BarrelKnock,  // amount: the change of the barrel's velocity that gravity does not explain, units/s
  BarrelInGoal,
  LevelWon,
  RunLost,
  MenuMove,
  MenuChoose,
  Thunder,  // amount: the clap's strength, 0..1
};

struct TCue {
  TEffect Effect;
  float Volume;  // 0..1, before the player's volume
  float Pitch;   // 1: as recorded
};

// The loudness and pitch of the rolling loop; Volume 0 silences it.
struct TLoop {
  float Volume;
  float Pitch;
};

// The limits the rules work with.
inline constexpr double CreakFromLoad = 0.5;    // a structure below half its strength is quiet
inline constexpr double CreakRise = 0.02;       // a load grown this much since the last creak creaks
inline constexpr double CreakAlways = 0.9;      // this near the limit it creaks even when settled
inline constexpr double KnockFromImpact = 0.6;  // units/s: smaller bumps are part of the roll
inline constexpr double RollFromSpeed = 0.1;    // units/s: slower is resting
inline constexpr int CollapseFromPieces = 4;    // this many pieces breaking together make one crash
inline constexpr double StepSeconds = 0.025;    // the level's fixed step
inline constexpr int BreakMomentSteps = 10;     // breaks this close together count as together
inline constexpr int CollapseQuietSteps = 40;   // after a crash, further breaks are part of it for a second
inline constexpr double StillSpeed = 0.25;      // units/s: a barrel creeping slower than this has stopped
inline constexpr int StillSteps = 60;           // a barrel this long below RollFromSpeed has stopped
inline constexpr int MuteNoteSteps = 80;        // how long "sound on" stays on the panel after M
inline constexpr int KnockGapSteps = 4;         // a barrel knocks at most once in this many steps
// The rolling loop holds one turn of a barrel, a knock for each stave, played at pitch 1 for this many turns
// a second; its pitch follows the barrel's turning between the lowest and highest pitch.
inline constexpr double RollTurnsAtPitch1 = 1.6;
inline constexpr int RollStavesPerTurn = 3;
inline constexpr float RollLowestPitch = 0.5f, RollHighestPitch = 1.8f;

// The cue of an event, or none when it makes no sound (a light load, a soft bump, an unknown material).
std::optional<TCue> CueFor(TEvent event, int material = 0, double amount = 0);

// The rolling loop for the fastest barrel's speed (units/s) and its turning (radians/s, either way): as loud
// as it is fast, its staves knocking as often as it turns.
TLoop RollLoop(double speed, double spin);

// The loudest volume the rules ever give an effect's cue (the roll's at full speed): the files are mastered
// so that each effect, played so, is heard at its class's loudness (sound_effects.h).
float LoudestVolume(TEffect effect);

// Steps between two creaks at a load ratio: the nearer the limit, the more often.
int CreakGapSteps(double loadRatio);

// The pitch of the run's sounds in slow motion (divisor 2 or 4): lower, as a slowed recording is.
float SimulationPitch(int slowDivisor);

// The velocity change of a barrel in one step beyond what gravity did to it (units/s).
double ImpactSpeed(double lastVx, double lastVy, double vx, double vy, double gravityStep);

// The menu's thunder: seconds from one clap to the next (the n-th gap, n from 0) and each clap's strength.
// Fixed sequences, so the menu sounds the same every time.
double ThunderGap(int n);
double ThunderStrength(int n);

// What a menu key did, heard: a move of the highlight, a choice, or nothing.
std::optional<TEvent> MenuKeyEvent(uint16_t key, int menuModeBefore, bool selectionMoved, bool pictureClosed);

// The language key of the mute note on the panel: "SOUNDOFF" while muted, "SOUNDON" for a moment after M
// turned it on again, else nullptr.
const char* MuteNoteKey(bool muted, int stepsSinceToggle);

// A run is lost once no barrel can still arrive: each one is home, broken or has stopped, and not all are
// home.
struct TBarrelFate {
  bool Arrived = false;
  bool Broken = false;
  int StillSteps = 0;
};
bool RunLost(const std::vector<TBarrelFate>& barrels);

}  // namespace sound
