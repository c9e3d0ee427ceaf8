#pragma once
// Running a design on a level without a screen: the beams built through the same placement rules as the
// mouse, then the same fixed step as the game, until the level is won, every barrel has arrived or broken,
// nothing can change any more (sim/still_rule.h), or the time limit. The game's level tests, the rundesign
// tool and the score server call it; RunMeter also measures runs the game's own form plays.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/level_core.h"
#include "level/level_record.h"
#include "level/solution_text.h"
#include "sim/still_rule.h"

namespace core {

struct DesignOutcome {
  bool Built = false;  // every beam was placed; else Reason says which one was refused and why
  bool Won = false;
  std::string Reason;    // why the run was lost, or why a beam was refused, in words
  int Steps = 0;         // steps run; the win's step when won
  double Time = 0;       // the simulated time at the win or at the end
  long double Cost = 0;  // the price of the construction
  int Pieces = 0;        // beams placed (a side pair counts once)
  std::array<long double, 3> MaterialUsed{};
  double PeakLoad = 0;      // highest load of any piece over its strength
  double WorstKnock = 0;    // highest change of speed per second of a barrel on its way, over its limit (90)
  double WorstArrival = 0;  // highest speed into the goal per step, over its limit (150)
  int Defects = 0;          // joints broken
  int FirstBreakStep = -1;  // the step of the first break, -1 if nothing broke
  int BrokenBarrels = 0;
  int ArrivedBarrels = 0;
  uint64_t Fingerprint = 0;  // of every body's bits after every step, the construction in canonical order
  std::string Trace;         // a line every half second for each barrel on its way, and at every event
};

// Measures a run step by step, whoever steps it: the knocks and arrivals, when it is over, and the
// fingerprint. Made right after the run started.
class RunMeter {
 public:
  explicit RunMeter(const TLevelCore& core);
  // After the step numbered `step` (from 1); `won` when that step won the level. True when the run is over.
  bool AfterStep(const TLevelCore& core, int step, bool won);
  // What the run came to (the construction's price and pieces are the caller's).
  DesignOutcome Outcome(const TLevelCore& core) const;

 private:
  std::vector<size_t> canonical_;
  std::vector<double> lastSpeed_;
  std::vector<bool> done_;  // arrived or broken, as of the step before
  std::vector<sim::StillWatch> barrelWatch_, pieceWatch_;
  int steps_ = 0;
  int winStep_ = -1;
  bool stillEnd_ = false;
  double worstKnock_ = 0, worstArrival_ = 0;
  int brokenBarrels_ = 0, arrivedBarrels_ = 0;
  uint64_t fingerprint_ = 0;
  std::string trace_;
};

// A design's beams placed one by one as drags on the level in `core`; empty when all were placed, else the
// line and why it was refused.
std::string BuildDesign(TLevelCore& core, const std::vector<SolutionBeam>& beams);

// A design put in place whole (a watched design, the player's own construction brought back): built as
// BuildDesign builds it, and no step of it is an edit the player can undo.
std::string PutDesign(TLevelCore& core, const std::vector<SolutionBeam>& beams);

// Builds the design on a fresh copy of the level and runs it for at most `maxSteps` steps (2400: a minute).
DesignOutcome RunDesign(const LevelRecord& level, const std::vector<SolutionBeam>& design,
                        int maxSteps = 2400);

}  // namespace core
