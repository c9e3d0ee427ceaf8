#pragma once
// Reference solutions of the shipped levels in their readable text form.
//
// A solution file holds one beam per line; "#" starts a comment:
//
//   beam <x1> <y1> <x2> <y2> <wood|iron|steel> <deck|pair> [fine]
//
// a left-button drag from grid point (x1, y1), which must be a level anchor or a connector made by an earlier
// line, to grid point (x2, y2); "fine" switches the 0.2 grid on for that drag (else the 0.4 grid is used).
#include <optional>
#include <string>
#include <vector>

struct SolutionBeam {
  float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int Material = 0;  // the construction Tag: 0 wood, 1 iron, 2 steel
  bool Deck = true;  // a deck beam the barrels roll on; else a side pair
  bool Fine = false;
  int Line = 0;  // in the solution text, for messages
};

// A design the game kept from a won level starts with one comment line naming where it came from:
//
//   # drumtopple design level=3 level-design=0123456789abcdef building-time=312.50 version=1.0.0
//
// level is the level's number (1 = the first), level-design the level's DesignHash, building-time the
// player's building time for the level in seconds and version the game's. ParseSolution reads it as a
// comment.
struct SolutionHeader {
  int Level = 0;
  std::string LevelDesign;
  double BuildingTime = 0;
  std::string Version;
};

namespace level {

std::string FormatSolutionHeader(const SolutionHeader& header);
// The header on the text's first line; nothing when that line is not one (a design written by hand) or one of
// its values is not well formed.
std::optional<SolutionHeader> ParseSolutionHeader(const std::string& text);
// One "beam" line per beam, in order, each ending with a newline; coordinates as the shortest decimals that
// read back as the same floats.
std::string FormatSolutionBeams(const std::vector<SolutionBeam>& beams);

// Raises EConvertError "<sourceName>:<line>: <what is wrong>".
std::vector<SolutionBeam> ParseSolution(const std::string& text, const std::string& sourceName = "solution");

}  // namespace level
