#pragma once
// The game's things drawn flat with dark cartoon outlines, as the cel-shaded scene shows them: beams of the
// three materials, connectors, anchors, the barrel seen end-on and the glowing goal square. The title
// pictures and the help pages are made of them.
#include "canvas.h"
#include "lettering.h"

enum class BeamMaterial { Wood, Iron, Steel };
Rgba BeamColour(BeamMaterial material);

void DrawBeam(Canvas& c, float ax, float ay, float bx, float by, float width, BeamMaterial material);
void DrawConnector(Canvas& c, float x, float y, float size);
void DrawAnchor(Canvas& c, float x, float y, float size);
// Barrel head: boards across the disc turned by angle (radians) inside an iron hoop.
void DrawBarrelEnd(Canvas& c, float cx, float cy, float r, float angle);
// Goal square: a glowing checkered frame, added as light.
void DrawGoalSquare(Canvas& c, float cx, float cy, float size, float strength);

// The game's title lettering: warm gold fill, a dark outline and a soft drop shadow.
TextStyle TitleLettering(Typeface& bold, int size, float outline);
