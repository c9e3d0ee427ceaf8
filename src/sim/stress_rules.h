#pragma once
// The load rules of a run: how strong a beam piece is, which of its joints gives way, and the colour that
// shows its load. Pure: the stress pass (stress_pass.cpp) measures and applies them.
#include "editor/material_spec.h"

namespace sim {

// A deck beam is one piece placed at Z = 0, twice as strong as each piece of a side pair (Z = +-0.4). The
// welds let a loaded piece wobble a little in depth (a hundredth or so); that must not halve a deck beam's
// strength, so anything nearer the middle plane than the side planes counts as deck. A piece knocked loose
// may drift further in depth, and then counts as what it lies nearest to.
inline bool IsDeckPiece(float z) {
  return z > -0.2f && z < 0.2f;
}

// The load above which a beam piece of material `tag` (WoodTag..SteelTag) at depth z breaks a joint.
inline long double PieceStrength(int tag, float z) {
  long double strength = MaterialSpec[tag].Strength;
  if (IsDeckPiece(z)) strength *= 2;
  return strength;
}

// The forces on a beam piece's joints in the last step, in record order: the first two that still hold.
struct PieceLoads {
  double Force[2] = {0, 0};
  int Ends = 0;  // how many of Force are measured: 0, 1 or 2
};

// The piece's load: the mean of its two ends, an end that no longer holds counting none.
inline double AverageLoad(const PieceLoads& loads) {
  return (loads.Force[0] + loads.Force[1]) / 2;
}

// Which joint of the piece gives way in this step: -1 none, while the average load is within the strength;
// else 0 or 1, the more loaded end (the second on a tie), or the only one left.
inline int BreakingEnd(const PieceLoads& loads, long double strength) {
  if (loads.Ends == 0 || !(AverageLoad(loads) > strength)) return -1;
  const double* force = loads.Force;
  return (force[0] > force[1] || loads.Ends < 2) ? 0 : 1;
}

struct LoadColour {
  float Red, Green;
};

// Green through yellow up to half the strength, then to red at full strength; ratio = highest load /
// strength.
inline LoadColour LoadColourOf(long double ratio) {
  if (ratio <= 0.5L) return {static_cast<float>(2 * ratio), 1};
  if (ratio <= 1) return {1, static_cast<float>(1 - ratio)};
  return {1, 0};
}

}  // namespace sim
