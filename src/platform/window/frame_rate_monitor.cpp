/*
 * Averages the frames counted since Reset; without elapsed time the rate is 0.
 */
#include "platform/window/frame_rate_monitor.h"

void FrameRateMonitor::Reset(double now) {
  since_ = now;
  frames_ = 0;
}

double FrameRateMonitor::FramesPerSecond(double now) const {
  const double elapsed = now - since_;
  return elapsed > 0 ? double(frames_) / elapsed : 0.0;
}
