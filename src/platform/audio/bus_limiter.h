#pragma once
// The mix's last stage: the player's volume and a true-peak limiter. The channels are mixed with headroom
// (SDL_mixer clips at full scale while it adds them up); this stage gives the headroom back and holds every
// peak, also those between samples that a card's resampler to 44.1 or 48 kHz makes (4x oversampled), under
// the ceiling. It looks a little ahead, so the gain is down before a peak arrives and comes back over a
// release: no clipping, no click. Pure arithmetic, without SDL, so the worst case can be tested.
#include <array>
#include <cstddef>
#include <cstdint>

class BusLimiter {
 public:
  // ceiling: linear full scale, for the oversampled peaks; rate: frames a second.
  BusLimiter(double ceiling, int rate);
  // Interleaved stereo frames in place, each sample times `gain` and limited. The output lags the input by
  // Latency() frames (the first ones are silence).
  void Process(int16_t* frames, size_t count, double gain);
  static constexpr size_t Latency() { return LookAhead + Half; }

 private:
  static constexpr size_t LookAhead = 33;  // 1.5 ms at 22050 Hz
  static constexpr int Half = 8;           // taps each side of the interpolation
  static constexpr size_t Ring = 128;      // more than the look-ahead and the taps together
  void Push(double left, double right);

  double ceiling_;
  double recover_;  // the release's share of the way back to full gain, per frame
  std::array<std::array<double, 2 * Half>, 3> taps_{};  // quarter, half, three quarters
  std::array<std::array<double, 2>, Ring> input_{};
  std::array<double, Ring> allowed_{}, held_{};
  size_t pushed_ = 0;
  double gain_ = 1, heldSum_ = 0;
  std::array<double, 2> out_{};
};
