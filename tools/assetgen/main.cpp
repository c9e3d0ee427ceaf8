// assetgen <outdir>: draws every picture and font the game loads into the game's data folder.
// Everything is procedural and seeded, so the same build writes the same bytes every time.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "fonts.h"
#include "skin.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: assetgen <output folder>\n");
    return 2;
  }
  const std::string out = argv[1];
  try {
    std::filesystem::create_directories(out);
    WriteFonts(out);
    WriteGuiSkin(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "assetgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
