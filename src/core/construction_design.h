#pragma once
// The player's construction as a design (level/solution_text.h): what the game keeps of a won level and what
// a score server runs again. The lines come in an order a design file can be built in, each beam starting at
// an anchor or at a connector an earlier line made, so core::RunDesign of the lines runs the same
// construction.
#include <string>
#include <vector>

#include "core/level_core.h"
#include "level/solution_text.h"

namespace core {

struct ConstructionDesign {
  std::vector<SolutionBeam> Beams;
  // Empty when every beam found its place in the order; else why the construction cannot be written as a
  // design (a part that hangs from no anchor: no line could start it).
  std::string Problem;
};

// The placed beams of the construction in `core` (a beam being dragged is not one), in building order as far
// as the order allows. A beam whose end lies off the coarse grid by even a bit is marked "fine", so the
// design places it on the very same point.
ConstructionDesign DesignOfConstruction(const TLevelCore& core);

}  // namespace core
