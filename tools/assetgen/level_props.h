#pragma once
// Textures of the level's props: barrel.bmp (256 x 256, wrapped around the barrel's cylinder: u around,
// v along the axis) and aim.bmp (128 x 128, the goal marker, drawn with additive blending: black adds
// nothing).
#include "canvas.h"

Canvas DrawBarrelTexture();
Canvas DrawGoalMarker();
