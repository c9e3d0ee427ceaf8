#pragma once
// Reference solutions of the shipped levels: their readable text form, where their grid points show on the
// screen, and building them with the mouse through the editor's own handlers, as a player would.
//
// A solution file holds one beam per line; "#" starts a comment:
//
//   beam <x1> <y1> <x2> <y2> <wood|iron|steel> <deck|pair> [fine]
//
// a left-button drag from grid point (x1, y1), which must be a level anchor or a connector made by an earlier
// line, to grid point (x2, y2); "fine" switches the 0.2 grid on for that drag (else the 0.4 grid is used).
#include <glm/glm.hpp>
#include <string>
#include <vector>

class TForm1;

struct SolutionBeam {
  float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int Material = 0;  // the construction Tag: 0 wood, 1 iron, 2 steel
  bool Deck = true;  // a deck beam the barrels roll on; else a side pair
  bool Fine = false;
  int Line = 0;  // in the solution text, for messages
};

// Raises EConvertError "<sourceName>:<line>: <what is wrong>".
std::vector<SolutionBeam> ParseSolution(const std::string& text, const std::string& sourceName = "solution");

// The viewer pixel (top left origin, not rounded) that shows grid point (x, y) through the level camera
// GLCamera1 in the form's viewer size.
glm::vec2 GridPointOnScreen(const TForm1& form, float x, float y);

// Empty when a press at the grid point's pixel reaches the grid: on the viewer and outside the panel GLForm1;
// otherwise what is in the way.
std::string GridPointReachProblem(const TForm1& form, float x, float y);

// Sets the material, deck and fine-grid boxes as the beam wants them, then drags it with the left button:
// a move to the start point, a press there, a move to the end point and a release.
void BuildBeam(TForm1& form, const SolutionBeam& beam);
