#pragma once
// Wall textures wall01.bmp .. wall11.bmp (256 x 256), one per level: brick, planks, stone, steel plates,
// cobbles, concrete, blue brick, rock, hull panels, sandstone, tiles. The walls show them sphere-mapped.
#include "canvas.h"

constexpr int kLevelPictureCount = 11;

Canvas DrawWallTexture(int level);  // level 1..11
