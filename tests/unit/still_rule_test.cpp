// When an unfinished run can end: a table of paths a barrel may take, step by step, and the step at which the
// rule lets the run end (never within a minute of steps for a barrel on its way).
#include "sim/still_rule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr double Step = 0.025;
constexpr int Minute = 2400;

struct Place {
  double X, Y;
};

// The first step after which the path counts as settled, -1 if not within a minute.
int SettledAt(const std::function<Place(double)>& path) {
  sim::StillWatch watch;
  for (int step = 1; step <= Minute; ++step) {
    const Place p = path(step * Step);
    sim::WatchStill(watch, p.X, p.Y);
    if (sim::Settled(watch)) return step;
  }
  return -1;
}

TEST(StillRule, EndsWhatGoesNowhereAndNeverWhatIsOnItsWay) {
  struct Case {
    const char* what;
    std::function<Place(double)> path;
    int earliest, latest;  // settled within these steps; -1, -1: never
  } cases[] = {
      {"lying still",
       [](double) {
         return Place{1, 2};
       },
       120, 121},
      {"creeping at 0.02 per second",
       [](double t) {
         return Place{0.02 * t, 0};
       },
       120, 300},
      {"creeping down a sag at 0.03 per second",
       [](double t) {
         return Place{0.03 * t, -0.01 * t};
       },
       120, 400},
      {"two barrels' jitter: 0.03 either way at 20 Hz",
       [](double t) {
         return Place{0.03 * std::sin(t * 40 * M_PI), 0.01 * std::cos(t * 40 * M_PI)};
       },
       120, 160},
      {"settling after a swing that dies away",
       [](double t) {
         return Place{0.5 * std::exp(-t) * std::sin(t * 2 * M_PI), 0};
       },
       120, 400},
      {"rolling on at 0.05 per second",
       [](double t) {
         return Place{0.05 * t, 0};
       },
       -1, -1},
      {"rolling on at 2 per second",
       [](double t) {
         return Place{2 * t, 0};
       },
       -1, -1},
      {"falling",
       [](double t) {
         return Place{0, -4.9 * t * t};
       },
       -1, -1},
      {"swinging 0.3 either way in a trough",
       [](double t) {
         return Place{0.3 * std::sin(t * M_PI), 0};
       },
       -1, -1},
      {"resting 2 s, then rolling away",
       [](double t) {
         return Place{t < 2 ? 0 : 0.5 * (t - 2), 0};
       },
       -1, -1},
      {"rolling 5 s, then resting",
       [](double t) {
         return Place{t < 5 ? t : 5, 0};
       },
       200, 321},
  };
  for (const Case& c : cases) {
    const int at = SettledAt(c.path);
    if (c.earliest < 0) {
      EXPECT_EQ(at, -1) << c.what;
    } else {
      EXPECT_GE(at, c.earliest) << c.what;
      EXPECT_LE(at, c.latest) << c.what;
    }
  }
}

}  // namespace
