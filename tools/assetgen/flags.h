#pragma once
// The launcher's language button glyphs.
#include "canvas.h"

Canvas DrawCzechFlag();  // 34 x 24
Canvas DrawUnionFlag();  // 44 x 24
