#pragma once
// Reference solutions of the shipped levels in their readable text form.
//
// A solution file holds one beam per line; "#" starts a comment:
//
//   beam <x1> <y1> <x2> <y2> <wood|iron|steel> <deck|pair> [fine]
//
// a left-button drag from grid point (x1, y1), which must be a level anchor or a connector made by an earlier
// line, to grid point (x2, y2); "fine" switches the 0.2 grid on for that drag (else the 0.4 grid is used).
#include <string>
#include <vector>

struct SolutionBeam {
  float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int Material = 0;  // the construction Tag: 0 wood, 1 iron, 2 steel
  bool Deck = true;  // a deck beam the barrels roll on; else a side pair
  bool Fine = false;
  int Line = 0;  // in the solution text, for messages
};

namespace level {

// Raises EConvertError "<sourceName>:<line>: <what is wrong>".
std::vector<SolutionBeam> ParseSolution(const std::string& text, const std::string& sourceName = "solution");

}  // namespace level
