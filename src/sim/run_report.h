#pragma once
// What a run tells the player beyond the defect count: the time controls (pause, slow motion) and why it
// failed (the piece that broke first and when, each piece's peak load, why a barrel broke). The shell shows
// it (shell/run_report_view.cpp).
#include <string>
#include <vector>

#include "editor/piece_table.h"

enum class TBarrelFailure { None, KnockedTooHard, TooFastIntoGoal };

struct TRunReport {
  // Time controls. The step stays 0.025 s; slow motion runs one physics step every SlowDivisor calls of the
  // level step, a pause none.
  bool Paused = false;
  int SlowDivisor = 1;
  int CallsWaited = 0;

  // The last run. Its notes stand until the construction changes.
  bool Shown = false;  // a run of the construction as it stands has been made (its peak loads are valid)
  int StepsRun = 0;
  editor::PieceHandle FirstBroken;  // none when nothing broke
  int FirstBreakStep = 0;
  std::vector<TBarrelFailure> BarrelFailures;
};

namespace sim {

// The speeds O cycles through, as divisors of the normal rate.
int NextSlowDivisor(int divisor);
// Whether this call of the level step advances the physics; counts the calls of a slowed run.
bool PhysicsStepDue(TRunReport& report);
// A run time in whole steps as the panel shows it: at least two decimals, three when the step needs them
// ("0.35", "0.375", "1.20").
std::string RunTimeText(int steps, double stepSeconds);
// The speed as the player reads it: "1/2x".
std::string SpeedText(int divisor);

}  // namespace sim
