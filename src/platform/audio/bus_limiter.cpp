// The bus limiter: oversampled peak per frame, the lowest gain any peak over the look-ahead allows, a slow
// release and a moving average over the look-ahead (a ramp that is down when the peak passes).
#include "platform/audio/bus_limiter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double ReleaseSeconds = 0.08;
}  // namespace

BusLimiter::BusLimiter(double ceiling, int rate)
    : ceiling_(ceiling * 32768), recover_(1 - std::exp(-1 / (ReleaseSeconds * rate))) {
  // Hann-windowed sinc taps for the points a quarter, a half and three quarters past a frame.
  for (int p = 0; p < 3; ++p)
    for (int k = -Half + 1; k <= Half; ++k) {
      const double x = k - 0.25 * (p + 1);
      const double sinc = std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      taps_[p][static_cast<size_t>(k + Half - 1)] =
          sinc * (0.5 + 0.5 * std::cos(std::numbers::pi * x / Half));
    }
  allowed_.fill(1);
  held_.fill(1);
  heldSum_ = static_cast<double>(LookAhead + 1);
}

void BusLimiter::Push(double left, double right) {
  const size_t n = pushed_++;
  input_[n % Ring] = {left, right};
  // The frame Half behind the newest has every tap it needs: its peak, and the gain it allows.
  const size_t j = n + Ring - Half;
  double peak = 0;
  for (int c = 0; c < 2; ++c) {
    peak = std::max(peak, std::abs(input_[j % Ring][c]));
    for (const auto& taps : taps_) {
      double v = 0;
      for (int k = -Half + 1; k <= Half; ++k)
        v += taps[static_cast<size_t>(k + Half - 1)] * input_[(j + static_cast<size_t>(k + Ring)) % Ring][c];
      peak = std::max(peak, std::abs(v));
    }
  }
  allowed_[j % Ring] = peak > ceiling_ ? ceiling_ / peak : 1;
  // The frame LookAhead behind that: the lowest gain allowed from it to j, recovering no faster than the
  // release; then the mean of the last LookAhead + 1 of those, its gain.
  const size_t k = j - LookAhead;
  double low = 1;
  for (size_t i = k; i <= j; ++i) low = std::min(low, allowed_[i % Ring]);
  gain_ = std::min(low, gain_ + (1 - gain_) * recover_);
  heldSum_ += gain_ - held_[(k + Ring - LookAhead - 1) % Ring];
  held_[k % Ring] = gain_;
  const double g = heldSum_ / static_cast<double>(LookAhead + 1);
  out_ = {input_[k % Ring][0] * g, input_[k % Ring][1] * g};
}

void BusLimiter::Process(int16_t* frames, size_t count, double gain) {
  for (size_t i = 0; i < count; ++i) {
    Push(frames[2 * i] * gain, frames[2 * i + 1] * gain);
    for (int c = 0; c < 2; ++c)
      frames[2 * i + c] = static_cast<int16_t>(std::clamp(std::lround(out_[c]), -32768L, 32767L));
  }
}
