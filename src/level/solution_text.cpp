#include "level/solution_text.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/os/errors.h"
#include "text/key_value_lines.h"

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

namespace level {

std::vector<SolutionBeam> ParseSolution(const std::string& text, const std::string& sourceName) {
  std::vector<SolutionBeam> beams;
  const std::vector<std::string> lines = text::SplitLines(text);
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

}  // namespace level
