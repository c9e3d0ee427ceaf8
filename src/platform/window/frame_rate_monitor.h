#pragma once
// The viewer's performance counter: frames drawn since the last reset, over the time since then.
#include <cstdint>

class FrameRateMonitor {
 public:
  // now: seconds on any steady clock.
  void Reset(double now);
  void FrameDrawn() { ++frames_; }
  double FramesPerSecond(double now) const;

 private:
  double since_ = 0;
  int64_t frames_ = 0;
};
