#include <gtest/gtest.h>

#include <vector>

#include "platform/scene/cadencer.h"

namespace {

// A script of clock readings; a negative reading switches the cadencer: -1 off, -2 on.
constexpr double kOff = -1, kOn = -2;

struct CadencerCase {
  const char* name;
  double fixed, min, max;
  std::vector<double> script;
  std::vector<double> deltas;  // the deltas handed out, in order
};

class CadencerTable : public testing::TestWithParam<CadencerCase> {};

TEST_P(CadencerTable, HandsOutTheExpectedSteps) {
  const CadencerCase& c = GetParam();
  TGLCadencer cadencer;
  cadencer.FixedDeltaTime = c.fixed;
  cadencer.MinDeltaTime = c.min;
  cadencer.MaxDeltaTime = c.max;
  std::vector<double> deltas, times;
  cadencer.OnProgress = [&](double dt, double t) {
    deltas.push_back(dt);
    times.push_back(t);
  };
  cadencer.SetEnabled(true);
  for (double reading : c.script) {
    if (reading == kOff)
      cadencer.SetEnabled(false);
    else if (reading == kOn)
      cadencer.SetEnabled(true);
    else
      cadencer.Progress(reading);
  }
  ASSERT_EQ(deltas.size(), c.deltas.size());
  double sum = 0;
  for (size_t i = 0; i < deltas.size(); ++i) {
    EXPECT_NEAR(deltas[i], c.deltas[i], 1e-12) << "call " << i;
    sum += deltas[i];
    EXPECT_NEAR(times[i], sum, 1e-9) << "newTime is the cadencer's own time";
  }
  EXPECT_NEAR(cadencer.CurrentTime(), sum, 1e-9);
}

const double S = 0.025;
INSTANTIATE_TEST_SUITE_P(
    Clocks, CadencerTable,
    testing::Values(
        CadencerCase{"CatchUpInARow", S, 0, 0, {0, 0.1}, {S, S, S, S}},
        CadencerCase{"LessThanAStepMakesNone", S, 0, 0, {0, 0.024}, {}},
        CadencerCase{"PartStepsAddUp", S, 0, 0, {0, 0.01, 0.02, 0.03, 0.049, 0.051}, {S, S}},
        CadencerCase{"NothingWhileDisabled", S, 0, 0, {kOff, 0, 1, 2}, {}},
        CadencerCase{"NoBurstAfterReEnabling", S, 0, 0, {0, 0.05, kOff, 10, kOn, 10, 10.03}, {S, S, S}},
        CadencerCase{"RemainderDroppedBySwitching", S, 0, 0, {0, 0.04, kOff, kOn, 0.05, 0.06}, {S}},
        CadencerCase{"ClockGoingBackCountsNothing", S, 0, 0, {0, 0.03, 0.01, 0.04}, {S, S}},
        CadencerCase{"FreeRunningWaitsForMin", 0, 0.01, 0.1, {0, 0.004, 0.008, 0.012}, {0.012}},
        CadencerCase{"FreeRunningClampsToMax", 0, 0.01, 0.1, {0, 0.5, 0.52}, {0.1, 0.02}}),
    [](const testing::TestParamInfo<CadencerCase>& info) { return info.param.name; });

// A reset switches the cadencer off and on again from inside its own step: the steps still owed are dropped,
// and a handler that switches it off gets no further call.
TEST(Cadencer, HandlerSwitchingStopsTheCatchUp) {
  TGLCadencer cadencer;
  cadencer.FixedDeltaTime = S;
  int calls = 0;
  cadencer.OnProgress = [&](double, double) {
    ++calls;
    cadencer.SetEnabled(false);
    cadencer.SetEnabled(true);
  };
  cadencer.SetEnabled(true);
  cadencer.Progress(0);
  cadencer.Progress(0.1);
  EXPECT_EQ(calls, 1);
  cadencer.Progress(0.2);  // the first reading after the switch only starts the clock again
  EXPECT_EQ(calls, 1);
  cadencer.Progress(0.225);
  EXPECT_EQ(calls, 2);

  cadencer.OnProgress = [&](double, double) {
    ++calls;
    cadencer.SetEnabled(false);
  };
  cadencer.Progress(0.5);
  cadencer.Progress(0.6);
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(cadencer.Enabled());
}

}  // namespace
