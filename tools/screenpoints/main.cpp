// screenpoints: where the grid points of a reference solution show on the screen, so an end-to-end test can
// build the solution with real mouse drags. The pixels come from the level camera GLCamera1 of a main form set
// up for the viewer size as the Start button does, through the same projection the game picks with.
//
//   screenpoints <solution> <width> <height>
//
// A solution holds one beam per line ("#" starts a comment):
//   beam <x1> <y1> <x2> <y2> <wood|iron|steel> <deck|pair> [fine]
// Output, one line per beam: <px1> <py1> <px2> <py2> <material key 1|2|3> <deck 1|0> <fine 1|0>, pixels from
// the top left. A grid point off the screen or under the building panel is an error: no press could reach it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/errors.h"
#include "platform/scene/picking.h"
#include "shell/form1.h"
#include "shell/key_value_lines.h"

namespace {

constexpr float GridPlaneZ = 0.4f;  // the editor picks grid points on this plane

struct Beam {
  float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int MaterialKey = 1;
  bool Deck = true;
  bool Fine = false;
  int Line = 0;
};

std::vector<Beam> ParseBeams(const std::string& text, const std::string& file) {
  std::vector<Beam> beams;
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int lineNumber = static_cast<int>(i) + 1;
    auto fail = [&](const std::string& what) {
      throw EConvertError(file + ":" + std::to_string(lineNumber) + ": " + what);
    };
    std::istringstream in(lines[i].substr(0, lines[i].find('#')));
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) continue;
    if (words[0] != "beam") fail("unknown keyword \"" + words[0] + "\"");
    if (words.size() != 7 && words.size() != 8) fail("\"beam\" takes x1 y1 x2 y2 material deck|pair [fine]");
    Beam beam;
    beam.Line = lineNumber;
    float* coordinates[] = {&beam.X1, &beam.Y1, &beam.X2, &beam.Y2};
    for (int c = 0; c < 4; ++c) {
      const std::string& word = words[1 + c];
      char* end = nullptr;
      const double value = std::strtod(word.c_str(), &end);
      if (word.empty() || end != word.c_str() + word.size() || !std::isfinite(value))
        fail("\"" + word + "\" is not a number");
      *coordinates[c] = static_cast<float>(value);
    }
    if (words[5] == "wood")
      beam.MaterialKey = 1;
    else if (words[5] == "iron")
      beam.MaterialKey = 2;
    else if (words[5] == "steel")
      beam.MaterialKey = 3;
    else
      fail("\"" + words[5] + "\" is not wood, iron or steel");
    if (words[6] == "deck")
      beam.Deck = true;
    else if (words[6] == "pair")
      beam.Deck = false;
    else
      fail("\"" + words[6] + "\" is neither deck nor pair");
    if (words.size() == 8) {
      if (words[7] != "fine") fail("\"" + words[7] + "\" is not \"fine\"");
      beam.Fine = true;
    }
    beams.push_back(beam);
  }
  return beams;
}

int Number(const char* text, const char* what) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value < 1 || value > 10000)
    throw EConvertError(std::string("\"") + text + "\" is not a " + what + " in pixels");
  return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: screenpoints <solution> <width> <height>\n";
    return 2;
  }
  try {
    const std::string file = argv[1];
    const int width = Number(argv[2], "width");
    const int height = Number(argv[3], "height");
    const std::vector<Beam> beams = ParseBeams(ReadWholeFile(file, "Solution"), file);

    // The viewer and the level camera as the Start button leaves them, the panel in its top right corner.
    TForm1 form;
    form.GLFullScreenViewer1.Width = width;
    form.GLFullScreenViewer1.Height = height;
    form.GLCamera1->SceneScale = static_cast<float>(width) / 1024;
    form.GLForm1->MoveGUI(std::nearbyint(width - form.GLForm1->Width - 10), 10);
    const TGLForm& panel = *form.GLForm1;

    auto pixel = [&](const Beam& beam, float x, float y) {
      const glm::vec2 p = ScreenPoint(*form.GLCamera1, width, height, {x, y, GridPlaneZ});
      // The pixel that shows the point: the game picks through pixel centres.
      const int px = static_cast<int>(std::floor(p.x)), py = static_cast<int>(std::floor(p.y));
      std::ostringstream where;
      where << file << ":" << beam.Line << ": grid point (" << x << ", " << y << ") at pixel (" << px << ", "
            << py << ")";
      if (px < 0 || py < 0 || px >= width || py >= height) throw EConvertError(where.str() + " is off the screen");
      if (px >= panel.Position.X && px <= panel.Position.X + panel.Width && py >= panel.Position.Y &&
          py <= panel.Position.Y + panel.Height)
        throw EConvertError(where.str() + " lies under the building panel");
      return std::to_string(px) + " " + std::to_string(py);
    };
    for (const Beam& beam : beams)
      std::cout << pixel(beam, beam.X1, beam.Y1) << " " << pixel(beam, beam.X2, beam.Y2) << " " << beam.MaterialKey
                << " " << (beam.Deck ? 1 : 0) << " " << (beam.Fine ? 1 : 0) << "\n";
  } catch (const std::exception& e) {
    std::cerr << "screenpoints: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
