#pragma once
// The game's title pictures: logo.bmp (300 x 115: launcher, menu title, high-score dialog) and kroll.bmp
// (512 x 196: the menu's corner picture).
#include "canvas.h"
#include "typeface.h"

Canvas DrawLogo(Typeface& bold);
Canvas DrawCornerTitle(Typeface& bold, Typeface& regular);
