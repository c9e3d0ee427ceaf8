/*
 * Converts designs between text and SolutionBeam lists, and writes and reads the one-line header
 * in front of a kept design. The header starts with "#", so ParseSolution drops it as a comment
 * and header plus beams can be read as one text. The two readers fail differently: ParseSolution
 * throws at the first bad line, while ParseSolutionHeader returns nothing.
 */
#include "level/solution_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/os/errors.h"
#include "text/key_value_lines.h"

namespace {

std::vector<std::string> Words(const std::string& line) {
  // Without a "#", find gives npos and substr keeps the whole line; a line that is only a comment
  // yields no words.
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
    // Throws, so the code after a failed check can rely on it having held.
    auto fail = [&](const std::string& what) {
      throw EConvertError(sourceName + ":" + std::to_string(lineNumber) + ": " + what);
    };
    const std::vector<std::string> words = Words(lines[index]);
    if (words.empty()) continue;
    if (words[0] != "beam") fail("unknown keyword \"" + words[0] + "\"");
    // "beam", four coordinates, material and kind make seven words, "fine" the eighth. Checked
    // before words[1] to words[7] are indexed.
    if (words.size() != 7 && words.size() != 8)
      fail("\"beam\" takes x1 y1 x2 y2, wood, iron or steel, deck or pair, and optionally fine");

    SolutionBeam beam;
    beam.Line = lineNumber;
    float* coordinates[] = {&beam.X1, &beam.Y1, &beam.X2, &beam.Y2};
    for (int i = 0; i < 4; ++i) {
      const std::string& word = words[1 + i];
      char* end = nullptr;
      const double value = std::strtod(word.c_str(), &end);
      // strtod must consume the whole word, so "1.5x" is refused; it also accepts "inf" and "nan",
      // which isfinite turns away.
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

namespace {

// The trailing space ends the word "design", so a line going on with "designs" does not match.
const char HeaderStart[] = "# drumtopple design ";

std::string ShortestFloat(float value) {
  char buffer[32];
  // Without a precision, to_chars picks the shortest digits that read back the same: 0.4f gives
  // "0.4". It writes no terminating zero, so the length comes from result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// One to 64 digits, lowercase only.
bool IsHex(const std::string& word) {
  if (word.empty() || word.size() > 64) return false;
  for (char c : word)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

std::string FormatSolutionHeader(const SolutionHeader& header) {
  char time[48];
  std::snprintf(time, sizeof time, "%.2f", header.BuildingTime);
  return std::string(HeaderStart) + "level=" + std::to_string(header.Level) +
         " level-design=" + header.LevelDesign + " building-time=" + time + " version=" + header.Version +
         "\n";
}

// Keys may come in any order; unknown ones and words without "=" are skipped. A repeated key
// overwrites the earlier value.
std::optional<SolutionHeader> ParseSolutionHeader(const std::string& text) {
  const std::string first = text.substr(0, text.find('\n'));
  if (first.rfind(HeaderStart, 0) != 0) return std::nullopt;
  // sizeof counts the array's terminating zero, hence the minus one.
  std::istringstream in(first.substr(sizeof HeaderStart - 1));
  SolutionHeader header;
  bool level = false, design = false, time = false;
  for (std::string word; in >> word;) {
    if (!word.empty() && word.back() == '\r') word.pop_back();
    const size_t equals = word.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
    if (key == "level") {
      const auto parsed = std::from_chars(value.data(), value.data() + value.size(), header.Level);
      // The end pointer check refuses "3x", where from_chars would succeed with 3.
      level = parsed.ec == std::errc() && parsed.ptr == value.data() + value.size() && header.Level >= 1;
      if (!level) return std::nullopt;
    } else if (key == "level-design") {
      design = IsHex(value);
      if (!design) return std::nullopt;
      header.LevelDesign = value;
    } else if (key == "building-time") {
      char* end = nullptr;
      header.BuildingTime = std::strtod(value.c_str(), &end);
      time = end == value.c_str() + value.size() && std::isfinite(header.BuildingTime) &&
             header.BuildingTime >= 0;
      if (!time) return std::nullopt;
    } else if (key == "version") {
      header.Version = value;
    }
  }
  // The version may be absent and then stays empty; the other three are required.
  if (!level || !design || !time) return std::nullopt;
  return header;
}

std::string FormatSolutionBeams(const std::vector<SolutionBeam>& beams) {
  static const char* const materials[] = {"wood", "iron", "steel"};
  std::string text;
  for (const SolutionBeam& beam : beams) {
    // A Material outside 0 to 2 is written as wood, which keeps the index inside the table.
    text += "beam " + ShortestFloat(beam.X1) + " " + ShortestFloat(beam.Y1) + " " + ShortestFloat(beam.X2) +
            " " + ShortestFloat(beam.Y2) + " " +
            materials[beam.Material >= 0 && beam.Material <= 2 ? beam.Material : 0] +
            (beam.Deck ? " deck" : " pair") + (beam.Fine ? " fine" : "") + "\n";
  }
  return text;
}

}  // namespace level
