#pragma once
// Playing a construction on a level design and measuring how close the run came to every limit: the loads
// on the pieces, the knocks and the arrival speeds of the barrels. Designs run through the core's own entry
// (core::RunDesign); constructions built with the mouse on a form run through its own handlers and are
// measured by the same meter, so both can be compared bit for bit.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/run_design.h"
#include "level/level_record.h"
#include "level/solution_text.h"

class TForm1;

// A level design and a construction for it, read from the text files.
LevelRecord ReadDesign(const std::string& levelTextFile);
std::vector<SolutionBeam> ReadConstruction(const std::string& solutionFile);

// The same beams in another building order in which every beam still starts at an anchor or at a connector
// an earlier beam made; a fresh order for every call of the generator.
std::vector<SolutionBeam> ShuffledBuildingOrder(const std::vector<SolutionBeam>& beams,
                                                const LevelRecord& level, std::mt19937& random);

// The same beams in the same order, each one whose far end is already a point at its turn dragged from that
// end instead.
std::vector<SolutionBeam> ReversedDrags(const std::vector<SolutionBeam>& beams, const LevelRecord& level);

// The beam piece placed last (a side pair's back cube), whose end points are those of the last drag placed.
const editor::Piece& LastBeamPlaced(const TForm1& form);

// Drags every beam with the mouse; empty when all were placed, else what went wrong at which line.
std::string BuildConstruction(TForm1& form, const std::vector<SolutionBeam>& beams);

// Deletes a built beam as the player does, with a right click on its middle; empty when it went, else why
// not.
std::string DeleteBeam(TForm1& form, const SolutionBeam& beam);

struct DesignRun {
  int WinStep = -1;         // the step in which the level was won, -1 if it was not
  double PeakLoad = 0;      // highest load of any piece over its strength
  double WorstKnock = 0;    // highest change of speed per second of any barrel before it arrived, over 90
  double WorstArrival = 0;  // highest arrival speed per step, over 150
  int Defects = 0;          // joints broken
  int BrokenBarrels = 0;    // barrels broken before they arrived
  int ArrivedBarrels = 0;
  uint64_t Fingerprint = 0;  // of every body's bits after every step, construction in canonical order
  std::string Trace;         // a line every half second and at every event
  std::string Refused;       // the beam the core refused to place, and why
  std::string Summary() const;
};

DesignRun FromOutcome(const core::DesignOutcome& outcome);

// The design run by the core without a form, as the rundesign tool and the score server run it.
DesignRun RunDesignInCore(const LevelRecord& level, const std::vector<SolutionBeam>& beams);

// Presses S on the form and steps the run as the frame step does, until the level is won, every barrel has
// broken or arrived, nothing can change any more (sim/still_rule.h), or `maxSteps` have passed.
DesignRun RunConstruction(TForm1& form, int maxSteps = 2400);
