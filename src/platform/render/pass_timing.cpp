/*
 * Charges the process's processor time between marks to named passes.
 */
#include "platform/render/pass_timing.h"

#include <epoxy/gl.h>

#include <ctime>

namespace {

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace

void PassTiming::SetOn(bool on) {
  on_ = on;
  totals_.clear();
  if (on_) {
    // Finishes work queued before switching on, so the first pass is not charged for it.
    glFinish();
    last_ = ProcessCpuMs();
  }
}

void PassTiming::Mark(const std::string& pass) {
  if (!on_) return;
  glFinish();
  const double now = ProcessCpuMs();
  totals_[pass] += now - last_;
  last_ = now;
}
