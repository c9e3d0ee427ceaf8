#pragma once
// When a run can end unfinished: nothing in it can change any more. Each barrel still under way and each
// piece of the construction is watched from a place: it counts as settled once it has stayed within
// StillReach of that place for StillSteps steps; leaving the reach starts the watch again from where it is.
// So a barrel lying still, one creeping along a sagging deck slower than the reach per watch and one
// jittering in place all settle within a few seconds, while one rolling on, falling or swinging wider than
// the reach never does. Pure functions: the run that uses them owns one StillWatch per body.

namespace sim {

// A quarter of a barrel's width, and 3 s of 0.025 s steps: a creep below 1/30 unit per second goes nowhere.
inline constexpr double StillReach = 0.1;
inline constexpr int StillSteps = 120;

struct StillWatch {
  double FromX = 0, FromY = 0;  // where the current quiet spell began
  int QuietSteps = -1;          // steps since then; -1 before the first place
};

// After a step, with the body's place in the level plane.
inline void WatchStill(StillWatch& watch, double x, double y) {
  const double dx = x - watch.FromX, dy = y - watch.FromY;
  if (watch.QuietSteps < 0 || dx * dx + dy * dy > StillReach * StillReach) {
    watch.FromX = x;
    watch.FromY = y;
    watch.QuietSteps = 0;
    return;
  }
  watch.QuietSteps += 1;
}

inline bool Settled(const StillWatch& watch) {
  return watch.QuietSteps >= StillSteps;
}

}  // namespace sim
