#include "support/solution_builder.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/os/errors.h"
#include "platform/scene/picking.h"
#include "shell/form1.h"
#include "shell/key_value_lines.h"

namespace {

constexpr float GridPlaneZ = 0.4f;

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

int Rounded(float pixel) {
  return static_cast<int>(std::lround(pixel));
}

}  // namespace

std::vector<SolutionBeam> ParseSolution(const std::string& text, const std::string& sourceName) {
  std::vector<SolutionBeam> beams;
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t index = 0; index < lines.size(); ++index) {
    const int lineNumber = static_cast<int>(index) + 1;
    auto fail = [&](const std::string& what) {
      throw EConvertError(sourceName + ":" + std::to_string(lineNumber) + ": " + what);
    };
    const std::vector<std::string> words = Words(lines[index]);
    if (words.empty()) continue;
    if (words[0] != "beam") fail("unknown keyword \"" + words[0] + "\"");
    if (words.size() != 7 && words.size() != 8)
      fail("\"beam\" takes x1 y1 x2 y2, wood, iron or steel, deck or pair, and optionally fine");

    SolutionBeam beam;
    beam.Line = lineNumber;
    float* coordinates[] = {&beam.X1, &beam.Y1, &beam.X2, &beam.Y2};
    for (int i = 0; i < 4; ++i) {
      const std::string& word = words[1 + i];
      char* end = nullptr;
      const double value = std::strtod(word.c_str(), &end);
      if (end != word.c_str() + word.size() || !std::isfinite(value))
        fail("\"" + word + "\" is not a number");
      *coordinates[i] = static_cast<float>(value);
    }
    if (words[5] == "wood") {
      beam.Material = 0;
    } else if (words[5] == "iron") {
      beam.Material = 1;
    } else if (words[5] == "steel") {
      beam.Material = 2;
    } else {
      fail("\"" + words[5] + "\" is not a material (wood, iron or steel)");
    }
    if (words[6] == "deck") {
      beam.Deck = true;
    } else if (words[6] == "pair") {
      beam.Deck = false;
    } else {
      fail("\"" + words[6] + "\" is neither deck nor pair");
    }
    if (words.size() == 8) {
      if (words[7] != "fine") fail("\"" + words[7] + "\" is not \"fine\"");
      beam.Fine = true;
    }
    beams.push_back(beam);
  }
  return beams;
}

glm::vec2 GridPointOnScreen(const TForm1& form, float x, float y) {
  return ScreenPoint(*form.GLCamera1, form.GLFullScreenViewer1.Width, form.GLFullScreenViewer1.Height,
                     {x, y, GridPlaneZ});
}

std::string GridPointReachProblem(const TForm1& form, float x, float y) {
  const glm::vec2 p = GridPointOnScreen(form, x, y);
  const int px = Rounded(p.x), py = Rounded(p.y);
  const std::string where = "grid point (" + std::to_string(x) + ", " + std::to_string(y) + ") at pixel (" +
                            std::to_string(px) + ", " + std::to_string(py) + ")";
  if (px < 0 || py < 0 || px >= form.GLFullScreenViewer1.Width || py >= form.GLFullScreenViewer1.Height)
    return where + " is off the screen";
  const TGLForm& panel = *form.GLForm1;
  if (panel.Visible && px >= panel.Position.X && px <= panel.Position.X + panel.Width &&
      py >= panel.Position.Y && py <= panel.Position.Y + panel.Height)
    return where + " lies under the panel";
  return "";
}

void BuildBeam(TForm1& form, const SolutionBeam& beam) {
  TGLCheckBox* materials[] = {form.GLCheckBox1, form.GLCheckBox2, form.GLCheckBox3};
  materials[beam.Material]->SetChecked(true);
  form.GLCheckBox4->SetChecked(beam.Deck);
  form.GLCheckBox6->SetChecked(beam.Fine);

  const glm::vec2 from = GridPointOnScreen(form, beam.X1, beam.Y1);
  const glm::vec2 to = GridPointOnScreen(form, beam.X2, beam.Y2);
  TShiftState none, left;
  left.Left = true;
  form.GLFullScreenViewer1MouseMove(none, Rounded(from.x), Rounded(from.y));
  form.GLFullScreenViewer1MouseDown(TMouseButton::mbLeft, left, Rounded(from.x), Rounded(from.y));
  form.GLFullScreenViewer1MouseMove(left, Rounded(to.x), Rounded(to.y));
  form.GLFullScreenViewer1MouseUp(TMouseButton::mbLeft, none, Rounded(to.x), Rounded(to.y));
}
