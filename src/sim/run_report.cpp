// The time controls of a run and the texts of its report.
#include "sim/run_report.h"

#include <cstdio>

#include "sim/simulation.h"

namespace sim {

int NextSlowDivisor(int divisor) {
  // Goes 1, 2, 4 and back to 1; any other value also falls to 1.
  return divisor == 1 ? 2 : divisor == 2 ? 4 : 1;
}

bool PhysicsStepDue(TRunReport& report) {
  if (report.Paused) return false;
  // With a divisor of 4, three calls return false and the fourth steps. A pause returns before
  // this count, so it resumes where it stood.
  if (++report.CallsWaited < report.SlowDivisor) return false;
  report.CallsWaited = 0;
  return true;
}

std::string RunTimeText(int steps, double stepSeconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", steps * stepSeconds);
  std::string s = text;
  // Drops one zero at most: 14 steps of 0.025 give "0.350", then "0.35", while 48 give "1.20".
  if (s.size() > 1 && s.back() == '0') s.pop_back();
  return s;
}

std::string SpeedText(int divisor) {
  return divisor == 1 ? "1x" : "1/" + std::to_string(divisor) + "x";
}

}  // namespace sim

namespace sim {

void TogglePause(Run& run) {
  if (run.Simulating) run.RunReport.Paused = !run.RunReport.Paused;
}

void CycleSlowMotion(Run& run) {
  if (!run.Simulating) return;
  run.RunReport.SlowDivisor = NextSlowDivisor(run.RunReport.SlowDivisor);
  // Calls already waited under the old divisor would otherwise shorten the first wait under the
  // new one.
  run.RunReport.CallsWaited = 0;
}

void ForgetLastRun(Run& run) {
  run.RunReport.Shown = false;
  run.RunReport.FirstBroken = {};
}

void ForgetRunAtLoad(Run& run) {
  ForgetLastRun(run);
  run.RunReport.Paused = false;
  // StartRun leaves the divisor alone, so a chosen speed carries over between runs until this
  // resets it.
  run.RunReport.SlowDivisor = 1;
  run.RunReport.CallsWaited = 0;
  run.RunReport.BarrelFailures.clear();
}

}  // namespace sim
