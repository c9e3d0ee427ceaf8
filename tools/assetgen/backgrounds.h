#pragma once
// Level backgrounds back01.bmp .. back11.bmp (512 x 384), the picture on the plane behind each level: dusk
// hills, a workshop wall, a bright day, a factory hall, a sea sunset, a blueprint, a night city, mountains at
// dawn, space over a moon (the low-gravity level), desert dunes, northern lights.
#include "canvas.h"
#include "typeface.h"

Canvas DrawBackground(int level, Typeface& regular);  // level 1..11
