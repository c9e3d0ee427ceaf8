// screenpoints: where the grid points of a reference solution show on the screen, so an end-to-end test can
// build the solution with real mouse drags. The pixels come from the level camera GLCamera1 of a main form
// set up for the viewer size as the Start button does, through the same projection the game picks with.
//
//   screenpoints <solution> <width> <height>
//
// The solution is read as level/solution_text.h describes.
// Output, one line per beam: <px1> <py1> <px2> <py2> <material key 1|2|3> <deck 1|0> <fine 1|0>, pixels from
// the top left. A grid point off the screen or under the building panel is an error: no press could reach it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "level/solution_text.h"
#include "platform/os/errors.h"
#include "platform/scene/picking.h"
#include "shell/form1.h"
#include "text/key_value_lines.h"

namespace {

constexpr float GridPlaneZ = 0.4f;  // the editor picks grid points on this plane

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
    const std::vector<SolutionBeam> beams = level::ParseSolution(text::ReadWholeFile(file, "Solution"), file);

    // The viewer and the level camera as the Start button leaves them, the panel in its top right corner.
    TForm1 form;
    form.GLFullScreenViewer1.Width = width;
    form.GLFullScreenViewer1.Height = height;
    form.GLCamera1->SceneScale = static_cast<float>(width) / 1024;
    form.GLForm1->MoveGUI(std::nearbyint(width - form.GLForm1->Width - 10), 10);
    const TGLForm& panel = *form.GLForm1;

    auto pixel = [&](const SolutionBeam& beam, float x, float y) {
      const glm::vec2 p = scene::ScreenPoint(*form.GLCamera1, width, height, {x, y, GridPlaneZ});
      // The pixel that shows the point: the game picks through pixel centres.
      const int px = static_cast<int>(std::floor(p.x)), py = static_cast<int>(std::floor(p.y));
      std::ostringstream where;
      where << file << ":" << beam.Line << ": grid point (" << x << ", " << y << ") at pixel (" << px << ", "
            << py << ")";
      if (px < 0 || py < 0 || px >= width || py >= height)
        throw EConvertError(where.str() + " is off the screen");
      if (px >= panel.Position.X && px <= panel.Position.X + panel.Width && py >= panel.Position.Y &&
          py <= panel.Position.Y + panel.Height)
        throw EConvertError(where.str() + " lies under the building panel");
      return std::to_string(px) + " " + std::to_string(py);
    };
    for (const SolutionBeam& beam : beams)
      std::cout << pixel(beam, beam.X1, beam.Y1) << " " << pixel(beam, beam.X2, beam.Y2) << " "
                << beam.Material + 1 << " " << (beam.Deck ? 1 : 0) << " " << (beam.Fine ? 1 : 0) << "\n";
  } catch (const std::exception& e) {
    std::cerr << "screenpoints: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
