// assetgen <outdir>: draws every picture and font the game loads into the game's data folder, and
// synthesises its sounds into <outdir>/sounds.
// assetgen --icons <outdir>: the desktop icons, drumtopple-<size>.png for the icon theme's sizes.
// Everything is procedural and seeded, so the same build writes the same bytes every time.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "backgrounds.h"
#include "flags.h"
#include "fonts.h"
#include "icon.h"
#include "level_props.h"
#include "logo.h"
#include "pages.h"
#include "skin.h"
#include "sounds.h"
#include "wall_textures.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--icons") {
    try {
      std::filesystem::create_directories(argv[2]);
      for (int size : {48, 128, 256})
        SavePng(DrawIcon(size), std::string(argv[2]) + "/drumtopple-" + std::to_string(size) + ".png");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "assetgen: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: assetgen [--icons] <output folder>\n");
    return 2;
  }
  const std::string out = argv[1];
  try {
    std::filesystem::create_directories(out);
    WriteFonts(out);
    WriteGuiSkin(out);
    Typeface regular(kDejaVuSans), bold(kDejaVuSansBold);
    DrawLogo(bold).SaveBmp(out + "/logo.bmp", false, true);
    DrawCornerTitle(bold, regular).SaveBmp(out + "/kroll.bmp", false, true);
    DrawBarrelTexture().SaveBmp(out + "/barrel.bmp", false, true);
    DrawGoalMarker().SaveBmp(out + "/aim.bmp", false, true);
    for (int level = 1; level <= kLevelPictureCount; ++level) {
      char name[32];
      std::snprintf(name, sizeof name, "/wall%02d.bmp", level);
      DrawWallTexture(level).SaveBmp(out + name, false, true);
      std::snprintf(name, sizeof name, "/back%02d.bmp", level);
      DrawBackground(level, regular).SaveBmp(out + name, false, true);
    }
    DrawHelpPage(CzechHelp(), regular, bold).SaveBmp(out + "/help_cz.bmp", false, true);
    DrawHelpPage(EnglishHelp(), regular, bold).SaveBmp(out + "/help_en.bmp", false, true);
    DrawCreditsPage(CzechCredits(), regular, bold).SaveBmp(out + "/credits_cz.bmp", false, true);
    DrawCreditsPage(EnglishCredits(), regular, bold).SaveBmp(out + "/credits_en.bmp", false, true);
    DrawCzechFlag().SaveBmp(out + "/flag_cz.bmp", false, false);
    DrawUnionFlag().SaveBmp(out + "/flag_en.bmp", false, false);
    WriteSounds(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "assetgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
