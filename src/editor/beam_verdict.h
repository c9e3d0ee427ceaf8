#pragma once
// The editor's verdict on the beam being dragged, and the words that tell a player why it cannot be placed.
#include <string>

namespace editor {

// In the order the rules judge a drag: the first one that fails is the verdict.
enum class BeamVerdict {
  Placeable,
  NoLength,      // both ends on one point (also a drag not shaped yet)
  NotABeam,      // the material is no beam material
  TooLong,       // longer than the material allows
  TooShort,      // too short to leave room for the connectors
  OutOfStock,    // more of the material than is left
  OverBudget,    // costs more than the cash left
  AlongAnother,  // lies along a beam already built
};

// Why a beam of `material` with this verdict cannot be placed, to follow "the beam " ("has no length").
// Empty for a placeable beam.
std::string RefusalText(BeamVerdict verdict, int material);

}  // namespace editor
