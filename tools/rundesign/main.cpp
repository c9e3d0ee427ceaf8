// rundesign: runs a design on a level without a screen, through the same placement rules and fixed step as
// the game, and prints what the run came to as one line of key=value pairs:
//
//   rundesign LEVEL.lvl|LEVEL.txt DESIGN.solution [--push-scale F]
//
//   result=won|lost reason="..." time=6.950 cost=301.2 pieces=9 peak=0.47 knock=0.38 arrival=0.48
//   fingerprint=2895e5383f819c16
//
// reason tells, in words, why a run was lost or which beam was refused (empty for a win); time is the win's
// time or the simulated time at which the run ended; peak, knock and arrival are the worst ratios to their
// limits. Exit status 0 when the design ran (won or lost), 2 when an input cannot be read.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "core/run_design.h"
#include "level/level_check.h"
#include "level/level_record.h"
#include "level/level_text.h"
#include "level/solution_text.h"
#include "platform/os/errors.h"
#include "text/key_value_lines.h"

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A compiled level file, or its readable text; either way checked as the game checks what it loads.
LevelRecord ReadLevel(const std::string& file) {
  LevelRecord record = EndsWith(file, ".txt")
                           ? level::ParseLevelText(text::ReadWholeFile(file, "Level design"), file)
                           : level::ReadLevelFile(file);
  level::CheckLevelRecord(record, file);
  return record;
}

double PushScale(const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // Pushes are checked against the engine's limits afterwards; the factor itself must be a plain number.
  if (*text == '\0' || *end != '\0' || !std::isfinite(value) || value < 0 || value > 10)
    throw EConvertError(std::string("--push-scale \"") + text + "\" is not a number from 0 to 10");
  return value;
}

// Quotes and backslashes escaped, so the line stays one line of pairs.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c == '\n' ? ' ' : c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  double pushScale = 1;
  try {
    if (args.size() == 4 && args[2] == "--push-scale") {
      pushScale = PushScale(args[3].c_str());
      args.resize(2);
    }
    if (args.size() != 2) {
      std::cerr << "usage: rundesign LEVEL.lvl|LEVEL.txt DESIGN.solution [--push-scale F]\n";
      return 2;
    }
    LevelRecord record = ReadLevel(args[0]);
    if (pushScale != 1) {
      for (int b = 0; b < record.BarrelsUsed(); ++b) {
        record.Barrels[b].PushX = record.Barrels[b].PushX.Value() * pushScale;
        record.Barrels[b].PushY = record.Barrels[b].PushY.Value() * pushScale;
      }
      level::CheckLevelRecord(record, args[0]);
    }
    const std::vector<SolutionBeam> design =
        level::ParseSolution(text::ReadWholeFile(args[1], "Design"), args[1]);

    const core::DesignOutcome run = core::RunDesign(record, design);
    char line[512];
    std::snprintf(line, sizeof line,
                  "result=%s reason=%s time=%.3f cost=%.1f pieces=%d peak=%.2f knock=%.2f arrival=%.2f "
                  "fingerprint=%016llx",
                  run.Won ? "won" : "lost", Quoted(run.Reason).c_str(), run.Time,
                  static_cast<double>(run.Cost), run.Pieces, run.PeakLoad, run.WorstKnock, run.WorstArrival,
                  static_cast<unsigned long long>(run.Fingerprint));
    std::cout << line << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "rundesign: " << e.what() << "\n";
    return 2;
  }
}
