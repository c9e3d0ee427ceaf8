#pragma once
// Reference solutions of the shipped levels (level/solution_text.h): where their grid points show on the
// screen, and building them with the mouse through the editor's own handlers, as a player would.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "level/solution_text.h"

class TForm1;

// The viewer pixel (top left origin, not rounded) that shows grid point (x, y) through the level camera
// GLCamera1 in the form's viewer size.
glm::vec2 GridPointOnScreen(const TForm1& form, float x, float y);

// Empty when a press at the grid point's pixel reaches the grid: on the viewer and outside the panel GLForm1;
// otherwise what is in the way.
std::string GridPointReachProblem(const TForm1& form, float x, float y);

// Sets the material, deck and fine-grid boxes as the beam wants them, then drags it with the left button:
// a move to the start point, a press there, a move to the end point and a release.
void BuildBeam(TForm1& form, const SolutionBeam& beam);
