#include "platform/scene/cadencer.h"

#include <algorithm>

namespace {
// Clock readings are sums of floating-point steps; a step that is short of whole by less than this counts.
constexpr double kStepTolerance = 1e-9;
}  // namespace

void TGLCadencer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  // Either way the next reading of the clock starts afresh: time spent disabled is never made up.
  haveLast_ = false;
  pending_ = 0;
  ++generation_;
}

void TGLCadencer::Progress(double now) {
  if (!enabled_) return;
  if (!haveLast_) {
    haveLast_ = true;
    last_ = now;
    return;
  }
  const double elapsed = std::max(0.0, now - last_);

  if (FixedDeltaTime > 0) {
    last_ = now;
    pending_ += elapsed;
    // A handler may switch the cadencer off (or off and on again, as a reset does): the steps still owed
    // from before that are dropped.
    const unsigned generation = generation_;
    while (enabled_ && generation == generation_ && pending_ + kStepTolerance >= FixedDeltaTime) {
      pending_ = std::max(0.0, pending_ - FixedDeltaTime);
      current_ += FixedDeltaTime;
      if (OnProgress) OnProgress(FixedDeltaTime, current_);
    }
    return;
  }

  // Free-running: wait until at least MinDeltaTime has passed, and never hand out more than MaxDeltaTime.
  if (MinDeltaTime > 0 && elapsed < MinDeltaTime) return;
  last_ = now;
  double delta = elapsed;
  if (MaxDeltaTime > 0) delta = std::min(delta, MaxDeltaTime);
  current_ += delta;
  if (OnProgress) OnProgress(delta, current_);
}
